// One start of DOSBox, headless, in a folder of its own.
// native: may use the C and C++ libraries and start processes.
#include "harness/dosbox/dosbox.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "harness/native/files.h"

namespace {

// A word as the shell takes it literally.
std::string quoted(const std::string& word) {
  // A single quote can't stand inside a single-quoted shell word, so each one closes the string,
  // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// Reads the regular files directly in the folder, keyed by bare name; subfolders fail the S_ISREG
// test and are not entered. A folder that can't be opened gives an empty map.
std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> files;
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return files;
  for (dirent* entry; (entry = readdir(folder)) != nullptr;) {
    std::string path = dir + "/" + entry->d_name;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) files[entry->d_name] = read_file(path);
  }
  closedir(folder);
  return files;
}

}  // namespace

// The remainder test keeps to steps of 0x20: 0x240 passes, while 0x230 leaves 0x10 and is refused.
bool dosbox_can_emulate_card_at(int base) { return base >= 0x220 && base <= 0x2E0 && base % 0x20 == 0; }

std::string dosbox_configuration(const DosboxMachine& machine) {
  // The base is written in hexadecimal without a prefix, so 0x220 becomes "220".
  char card[8];
  std::snprintf(card, sizeof card, "%X", machine.card);
  return "[sdl]\noutput=surface\n[dosbox]\nmachine=" + machine.machine +
         "\nmemsize=16\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
         "[sblaster]\nsbtype=sb16\nsbbase=" +
         card + "\n[autoexec]\n";
}

namespace {

// The end of a DOSBox refused before it starts: too many commands for it to run them all.
DosboxEnd too_many_commands(size_t given, size_t most) {
  DosboxEnd end;
  end.log = std::to_string(given) + " commands to type: DOSBox runs " + std::to_string(most) +
            " besides the start's own; put the rest in a batch file\n";
  return end;
}

// Runs `command` in a shell; true when it ended by itself with status 0.
bool ran(const std::string& command) { return std::system(command.c_str()) == 0; }

// Each command becomes one quoted -c argument, in the order given. The exit comes last so that
// DOSBox closes by itself instead of waiting at its prompt until the timeout.
std::string typed(const std::vector<std::string>& commands) {
  std::string text;
  for (const std::string& command : commands) text += " -c " + quoted(command);
  return text + " -c exit";
}

}  // namespace

DosboxEnd run_dosbox(const DosboxStart& start) {
  if (start.commands.size() > kMostDosboxCommands) return too_many_commands(start.commands.size(), kMostDosboxCommands);
  DosboxEnd end;
  const std::string dir = make_temporary_folder("pipvol-dosbox-");
  if (dir.empty()) {
    end.log = "no temporary folder for drive C\n";
    return end;
  }
  // The configuration and the log live beside drive C, not on it.
  const std::string drive = dir + "/c";
  // The folder has to exist before the start's files are written into it.
  mkdir(drive.c_str(), 0700);
  write_file(dir + "/dosbox.conf", dosbox_configuration(start.machine));
  for (const auto& [name, bytes] : start.files) write_file(drive + "/" + name, bytes);

  // The shell changes to the drive folder first, so "mount c ." makes that folder drive C before
  // the caller's commands run.
  std::vector<std::string> commands = {"mount c .", "c:"};
  commands.insert(commands.end(), start.commands.begin(), start.commands.end());
  // The ../ paths resolve from the drive folder, after the cd. A run that outlasts its seconds is
  // stopped by timeout, with a kill 2 seconds later if needed; the nonzero status then leaves
  // finished false.
  end.finished = ran("cd " + quoted(drive) + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 2 " +
                     std::to_string(start.seconds) + " dosbox -conf ../dosbox.conf" + typed(commands) +
                     " >../dosbox.log 2>&1");
  // Log and files are read back before the folder is removed, also after a run that failed.
  end.log = read_file(dir + "/dosbox.log");
  end.files = files_in(drive);
  std::error_code ignored;
  // With an error code passed, a failed removal is not thrown and the result still reaches the
  // caller.
  std::filesystem::remove_all(dir, ignored);
  return end;
}

DosboxEnd run_users_dosbox(const UserDosboxStart& start) {
  constexpr size_t kMost = kMostTypedCommands - 1;  // the closing exit is the harness's
  if (start.commands.size() > kMost) return too_many_commands(start.commands.size(), kMost);
  DosboxEnd end;
  const char* path = getenv("PATH");
  const std::string log = start.home + "/.pipvol-dosbox.log";
  // env -i drops the harness's own environment, so DOSBox sees just the variables listed here and
  // takes its home from start.home.
  end.finished = ran("cd " + quoted(start.home) + " && env -i HOME=" + quoted(start.home) +
                     " PATH=" + quoted(path != nullptr ? path : "/usr/bin:/bin") +
                     " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 2 " + std::to_string(start.seconds) +
                     " dosbox" + typed(start.commands) + " >" + quoted(log) + " 2>&1");
  end.log = read_file(log);
  std::remove(log.c_str());
  return end;
}

std::string users_dosbox_configuration(const std::string& home) {
  const std::string folder = home + "/.dosbox";
  std::string found;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return found;
  for (dirent* entry; (entry = readdir(listing)) != nullptr;) {
    std::string name = entry->d_name;
    // The size test skips a file named just ".conf". With several matches, the last one readdir
    // returns wins, and that order is not sorted.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0) found = folder + "/" + name;
  }
  closedir(listing);
  return found;
}
