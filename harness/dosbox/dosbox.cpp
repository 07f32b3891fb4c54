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
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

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

bool dosbox_can_emulate_card_at(int base) { return base >= 0x220 && base <= 0x2E0 && base % 0x20 == 0; }

std::string dosbox_configuration(const DosboxMachine& machine) {
  char card[8];
  std::snprintf(card, sizeof card, "%X", machine.card);
  return "[sdl]\noutput=surface\n[dosbox]\nmachine=" + machine.machine +
         "\nmemsize=16\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
         "[sblaster]\nsbtype=sb16\nsbbase=" +
         card + "\n[autoexec]\n";
}

DosboxEnd run_dosbox(const DosboxStart& start) {
  DosboxEnd end;
  if (start.commands.size() > kMostDosboxCommands) {
    end.log = std::to_string(start.commands.size()) + " commands to type: DOSBox runs " +
              std::to_string(kMostDosboxCommands) + " besides the start's own; put the rest in a batch file\n";
    return end;
  }
  const std::string dir = make_temporary_folder("pipvol-dosbox-");
  if (dir.empty()) {
    end.log = "no temporary folder for drive C\n";
    return end;
  }
  // The configuration and the log live beside drive C, not on it.
  const std::string drive = dir + "/c";
  mkdir(drive.c_str(), 0700);
  write_file(dir + "/dosbox.conf", dosbox_configuration(start.machine));
  for (const auto& [name, bytes] : start.files) write_file(drive + "/" + name, bytes);

  std::string command = "cd " + quoted(drive) + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 2 " +
                        std::to_string(start.seconds) + " dosbox -conf ../dosbox.conf -c 'mount c .' -c 'c:'";
  for (const std::string& typed : start.commands) command += " -c " + quoted(typed);
  command += " -c exit >../dosbox.log 2>&1";
  end.finished = std::system(command.c_str()) == 0;
  end.log = read_file(dir + "/dosbox.log");
  end.files = files_in(drive);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return end;
}
