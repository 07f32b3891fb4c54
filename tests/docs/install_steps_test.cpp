// The manual's install steps, typed exactly as the manual gives them, from the release
// files as a reader downloads them and from where a new user starts: a check of the
// downloads, and DOSBox as a fresh install has it, with no drive C and its own default
// configuration. A line that fails as typed leaves PIPVOL uninstalled, DOSBox's own
// commands lost, the level or DOSBox's own beeper unset at the next start, and the test
// says which.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "harness/dosbox/dosbox.h"
#include "harness/native/files.h"
#include "harness/native/native_run.h"
#include "tests/docs/doc_examples.h"
#include "tests/fixtures/expected_text.h"

namespace {

namespace fs = std::filesystem;

const std::string kDownloadHeading = "In the download folder:";
const std::string kHostHeading = "On the computer that runs DOSBox:";
const std::string kPromptHeading = "At DOSBox's prompt:";
const std::string kAutoexecHeading = "In DOSBox's [autoexec] section:";
const std::string kDosAutoexecHeading = "In AUTOEXEC.BAT:";
// Bits 5..0 set: no level byte leaves it, so a register that still holds it was not written.
const std::string kMarker = "15";

// The one block of the manual under `heading`; empty, failing the test, when there is not
// exactly one.
std::vector<std::string> manual_block(const std::string& heading) {
  std::vector<std::vector<std::string>> blocks = read_typed_blocks(read_file(PIPVOL_MANUAL), heading);
  EXPECT_EQ(blocks.size(), 1u) << "the manual should hold one block headed \"" << heading << "\"";
  return blocks.size() == 1 ? blocks[0] : std::vector<std::string>{};
}

// The level a block's own run sets, from its "PIPVOL n" line; -1 when it has none.
int level_of_run(const std::vector<std::string>& steps) {
  int level = -1;
  for (const std::string& step : steps) {
    if (step.size() == 8 && step.compare(0, 7, "PIPVOL ") == 0 && step[7] >= '0' && step[7] <= '3') {
      level = step[7] - '0';
    }
  }
  return level;
}

// The volume MIXER shows for DOSBox's beeper, its SPKR channel ("25:25"); empty when it
// shows none.
std::string beeper_volume(const std::string& mixer_table) {
  std::smatch m;
  return std::regex_search(mixer_table, m, std::regex("(^|\n)SPKR +([0-9]+:[0-9]+) ")) ? std::string(m[2])
                                                                                       : std::string();
}

std::string register_text(int level) {
  static const char* const bytes[] = {"00", "40", "80", "C0"};
  return level < 0 ? std::string("no level") : std::string(bytes[level]) + "\r\n";
}

// What follows `prefix` on the step that starts with it, empty when no step does.
std::string argument_of(const std::vector<std::string>& steps, const std::string& prefix) {
  for (const std::string& step : steps) {
    if (step.compare(0, prefix.size(), prefix) == 0) return step.substr(prefix.size());
  }
  return "";
}

// The first word of `text`.
std::string first_word(const std::string& text) { return text.substr(0, text.find(' ')); }

// The files SHA256SUMS names, each line a sum, two blanks and the name.
std::vector<std::string> summed_files(const std::string& sums) {
  std::vector<std::string> names;
  for (size_t at = 0; at < sums.size();) {
    size_t end = sums.find('\n', at);
    if (end == std::string::npos) end = sums.size();
    size_t name = sums.find("  ", at);
    if (name != std::string::npos && name < end) names.push_back(sums.substr(name + 2, end - name - 2));
    at = end + 1;
  }
  return names;
}

// The command README.md gives beside SHA256SUMS, in backquotes; empty when there is none.
std::string readme_checksum_command() {
  const std::string readme = read_file(PIPVOL_README);
  size_t at = readme.find("`sha256sum ");
  if (at == std::string::npos) return "";
  std::string command = readme.substr(at + 1, readme.find('`', at + 1) - at - 1);
  std::replace(command.begin(), command.end(), '\n', ' ');
  return command;
}

// The first group of `pattern` in the manual's text, its lines flowed into one: a command
// its prose gives, such as "PIPVOL 3>NUL"; empty when the pattern is not there.
std::string manual_command(const std::string& pattern) {
  std::string text = read_file(PIPVOL_MANUAL);
  std::string flowed;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n';
    if (!(blank && !flowed.empty() && flowed.back() == ' ')) flowed += blank ? ' ' : c;
  }
  std::smatch m;
  return std::regex_search(flowed, m, std::regex(pattern)) ? std::string(m[1]) : std::string();
}

// A DOSBox path with ~ as the user writes it, on the host.
std::string host_path(const std::string& home, const std::string& path) {
  return path.compare(0, 2, "~/") == 0 ? home + path.substr(1) : path;
}

// A HOME of the test's own for as long as it lives, holding the release files in its
// Downloads folder, as a reader has them after downloading.
class Home {
 public:
  Home() {
    path_ = make_temporary_folder("pipvol-home-");
    if (path_.empty()) return;
    fs::create_directory(downloads());
    for (const fs::directory_entry& entry : fs::directory_iterator(PIPVOL_RELEASE_DIR)) {
      fs::copy_file(entry.path(), downloads() / entry.path().filename());
      ++files_;
    }
  }
  ~Home() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  fs::path downloads() const { return fs::path(path_) / "Downloads"; }
  int files() const { return files_; }

  // Runs the lines a reader types in a terminal there, as one shell script.
  Outcome type_in_terminal(const std::vector<std::string>& lines, const fs::path& folder) const {
    std::string script = "set -e\ncd '" + folder.string() + "'\n";
    for (const std::string& line : lines) script += line + "\n";
    std::vector<std::string> environment = {"HOME=" + path_, "LC_ALL=C"};
    if (getenv("PATH") != nullptr) environment.push_back(std::string("PATH=") + getenv("PATH"));
    return run_native("/bin/bash", environment, {"-c", script});
  }

 private:
  std::string path_;
  int files_ = 0;
};

TEST(ManualInstallSteps, TheChecksumStepPassesTheReleaseAndFailsADamagedFile) {
  std::vector<std::string> steps = manual_block(kDownloadHeading);
  ASSERT_FALSE(steps.empty());
  Home home;
  ASSERT_GT(home.files(), 0) << "no release files in " << PIPVOL_RELEASE_DIR;
  Outcome checked = home.type_in_terminal(steps, home.downloads());
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  std::vector<std::string> names = summed_files(read_file(home.downloads() / "SHA256SUMS"));
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    EXPECT_NE(checked.out.find(name + ": OK\n"), std::string::npos) << name << " not checked:\n" << checked.out;
  }

  // A reader who took one of the files checks it alone, with the manual's step and with
  // README's command, each of which ignores the files not downloaded.
  const std::vector<std::string> readme_check = {readme_checksum_command()};
  ASSERT_NE(readme_check[0], "") << "README.md gives no sha256sum command";
  for (const std::string& name : names) {
    SCOPED_TRACE("only " + name + " downloaded");
    const fs::path alone = fs::path(home.path()) / ("only-" + name);
    fs::create_directory(alone);
    fs::copy_file(home.downloads() / "SHA256SUMS", alone / "SHA256SUMS");
    fs::copy_file(home.downloads() / name, alone / name);
    for (const std::vector<std::string>& check : {steps, readme_check}) {
      Outcome one = home.type_in_terminal(check, alone);
      EXPECT_EQ(one.status, 0) << check.back() << ":\n" << one.out << one.err;
      EXPECT_NE(one.out.find(name + ": OK\n"), std::string::npos) << check.back() << ":\n" << one.out;
    }
  }

  // One byte changed in a file: the same step says so and fails, and so does README's.
  const fs::path damaged_file = home.downloads() / names.back();
  std::string bytes = read_file(damaged_file);
  ASSERT_FALSE(bytes.empty());
  bytes[bytes.size() / 2] ^= 1;
  ASSERT_TRUE(write_file(damaged_file, bytes));
  for (const std::vector<std::string>& check : {steps, readme_check}) {
    Outcome damaged = home.type_in_terminal(check, home.downloads());
    EXPECT_NE(damaged.status, 0) << check.back();
    EXPECT_NE(damaged.out.find(names.back() + ": FAILED"), std::string::npos) << check.back() << ":\n" << damaged.out;
  }
}

TEST(ManualInstallSteps, InAFreshDosboxTheyInstallPipvolAndEveryStartSetsTheLevel) {
  const std::vector<std::string> host_steps = manual_block(kHostHeading);
  const std::vector<std::string> steps = manual_block(kPromptHeading);
  const std::vector<std::string> autoexec = manual_block(kAutoexecHeading);
  const std::vector<std::string> dos_autoexec = manual_block(kDosAutoexecHeading);
  ASSERT_FALSE(host_steps.empty() || steps.empty() || autoexec.empty() || dos_autoexec.empty());
  // What the manual's prose has a reader type: a redirection without a blank, which every
  // shell hands PIPVOL as a level, and with one, which DOSBox's shell hands it so too; and
  // the PATH line that adds to DOSBox's path rather than replacing it.
  const std::string no_blank = manual_command("Write a redirection with no blank before it: (PIPVOL [0-3]>NUL)\\. ");
  const std::string with_blank = manual_command("(PIPVOL [0-3] >NUL) hands PIPVOL the [0-3] and the blank, two "
                                                "characters, and PIPVOL prints the usage text instead\\. DOSBox's "
                                                "shell drops that blank\\.");
  const std::string adding_path = manual_command("(SET PATH=%PATH%;C:\\\\UTILS), which adds to the path DOSBox has");
  ASSERT_NE(no_blank, "") << "the manual gives no redirection without a blank";
  ASSERT_NE(with_blank, "") << "the manual does not say DOSBox's shell drops a blank before a redirection";
  ASSERT_NE(adding_path, "") << "the manual gives no PATH line that adds to DOSBox's";
  EXPECT_NE(read_file(PIPVOL_README).find("`" + no_blank + "`"), std::string::npos)
      << "README.md does not give the manual's " << no_blank;
  // DOSBox's own beeper, which does not follow the register: the MIXER line the steps type,
  // the per cent the manual says it sets, and README's copy of it. DOSBox starts every
  // channel at 100, so another figure shows that the line took.
  const std::string beeper = argument_of(steps, "MIXER SPKR ");
  ASSERT_NE(beeper, "") << "the steps do not set DOSBox's beeper";
  ASSERT_NE(beeper, "100") << "DOSBox's beeper is at 100 already";
  EXPECT_EQ(manual_command("MIXER SPKR ([0-9]+) sets it to \\1 per cent"), beeper)
      << "the manual does not say what MIXER SPKR " << beeper << " sets";
  EXPECT_EQ(first_word(argument_of(autoexec, "MIXER SPKR ")), beeper)
      << "the [autoexec] lines set DOSBox's beeper otherwise, or not at all";
  // Every MIXER line the documents give elsewhere (README's, the tables of where the beeper
  // follows the level), with the per cent it says it sets.
  for (const char* path : {PIPVOL_README, PIPVOL_MANUAL, PIPVOL_MAN_PAGE}) {
    SCOPED_TRACE(path);
    const std::string text = read_file(path);
    const std::regex mixer("MIXER SPKR ([0-9]+)`?( \\(([0-9]+) per cent\\))?");
    int lines = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), mixer), end; it != end; ++it, ++lines) {
      EXPECT_EQ((*it)[1], beeper) << it->str();
      if ((*it)[3].matched) {
        EXPECT_EQ((*it)[3], beeper) << it->str();
      }
    }
    EXPECT_GT(lines, 0) << "no MIXER SPKR " << beeper << " given";
  }
  const int level = level_of_run(steps);
  ASSERT_NE(level, -1) << "the steps never run PIPVOL with a level";
  ASSERT_NE(level_of_run(autoexec), -1) << "the [autoexec] lines never run PIPVOL with a level";
  SCOPED_TRACE("steps typed: " + ::testing::PrintToString(steps));

  Home home;
  ASSERT_GT(home.files(), 0) << "no release files in " << PIPVOL_RELEASE_DIR;
  ASSERT_TRUE(fs::exists(home.downloads() / "SHA256SUMS"));
  ASSERT_FALSE(fs::exists(fs::path(home.path()) / ".dosbox")) << "DOSBox must start without a configuration";
  Outcome made = home.type_in_terminal(host_steps, home.path());
  ASSERT_EQ(made.status, 0) << made.err;

  // The folder the steps make drive C gets the test's own tools beside what the steps put
  // there: MIXREG reads the register, CHECKS.BAT runs after the steps, and the lines the
  // manual gives a DOS PC's AUTOEXEC.BAT, run last since their PATH drops DOSBox's Z:\.
  const std::string drive_c = host_path(home.path(), argument_of(steps, "MOUNT C "));
  ASSERT_TRUE(fs::is_directory(drive_c)) << "the host steps made no folder for MOUNT C: " << drive_c;
  ASSERT_TRUE(write_file(drive_c + "/MIXREG.COM", read_file(MIXREG_COM)));
  ASSERT_TRUE(write_file(drive_c + "/CHECKS.BAT",
                         // What the steps' own run of PIPVOL left in the register, and
                         // their MIXER line in DOSBox's mixer.
                         "C:\\MIXREG 220 >C:\\STEPS.MIX\r\n"
                         "MIXER >C:\\STEPS.MXR\r\n"
                         // DOSBox's own commands, on its drive Z:, still found.
                         "MEM >C:\\MEM.TXT\r\n"
                         // PIPVOL found where the steps put it, from a drive that holds none.
                         "Z:\r\n"
                         "C:\\MIXREG 220 " + kMarker + " >C:\\MARKER.MIX\r\n"
                         "PIPVOL 3 >C:\\AGAIN.TXT\r\n"
                         "C:\\MIXREG 220 >C:\\AGAIN.MIX\r\n"
                         "C:\\MIXREG 220 " + kMarker + " >NUL\r\n" +
                         // The manual's redirections, each after the marker.
                         no_blank + "\r\n"
                         "C:\\MIXREG 220 >C:\\NOBLANK.MIX\r\n"
                         "C:\\MIXREG 220 " + kMarker + " >NUL\r\n" +
                         with_blank + "\r\n"
                         "C:\\MIXREG 220 >C:\\BLANK.MIX\r\n"
                         // From a drive that holds neither PIPVOL nor MEM, with only DOSBox's
                         // Z:\ on the path, before the manual's line adds C:\UTILS to it.
                         "C:\r\n"
                         "PATH Z:\\\r\n" +
                         adding_path + "\r\n"
                         "PIPVOL 1 >C:\\ADDED.TXT\r\n"
                         "MEM >C:\\MEMADDED.TXT\r\n"
                         "Z:\r\n"
                         "C:\\MIXREG 220 " + kMarker + " >NUL\r\n"
                         "CALL C:\\AUTOEXEC.BAT\r\n"
                         "C:\\MIXREG 220 >C:\\AUTOBAT.MIX\r\n"));
  std::string autoexec_bat;
  for (const std::string& line : dos_autoexec) autoexec_bat += line + "\r\n";
  ASSERT_TRUE(write_file(drive_c + "/AUTOEXEC.BAT", autoexec_bat));

  UserDosboxStart first{.home = home.path(), .commands = steps};
  first.commands.push_back("CALL C:\\CHECKS.BAT");
  DosboxEnd end = run_users_dosbox(first);
  ASSERT_TRUE(end.finished) << end.log;
  EXPECT_EQ(read_file(drive_c + "/STEPS.MIX"), register_text(level)) << "the steps' PIPVOL line did not set level " << level;
  EXPECT_EQ(beeper_volume(read_file(drive_c + "/STEPS.MXR")), beeper + ":" + beeper)
      << "the steps did not set DOSBox's beeper:\n" << read_file(drive_c + "/STEPS.MXR");
  EXPECT_NE(read_file(drive_c + "/MEM.TXT").find("free conventional memory"), std::string::npos)
      << "after the steps DOSBox's MEM is not found";
  EXPECT_EQ(read_file(drive_c + "/MARKER.MIX"), kMarker + "\r\n");
  EXPECT_EQ(read_file(drive_c + "/AGAIN.TXT"), confirmation('3'));
  EXPECT_EQ(read_file(drive_c + "/AGAIN.MIX"), register_text(3));
  EXPECT_EQ(read_file(drive_c + "/NOBLANK.MIX"), register_text(no_blank[7] - '0')) << no_blank << " set no level";
  EXPECT_EQ(read_file(drive_c + "/BLANK.MIX"), register_text(with_blank[7] - '0'))
      << "DOSBox's shell handed PIPVOL the blank of " << with_blank;
  EXPECT_EQ(read_file(drive_c + "/ADDED.TXT"), confirmation('1')) << adding_path << " lost C:\\UTILS";
  EXPECT_NE(read_file(drive_c + "/MEMADDED.TXT").find("free conventional memory"), std::string::npos)
      << adding_path << " lost DOSBox's Z:\\";
  EXPECT_EQ(read_file(drive_c + "/AUTOBAT.MIX"), register_text(level_of_run(dos_autoexec)))
      << "the AUTOEXEC.BAT lines did not set the level";

  // The program the steps copied is the release's: the one on the floppy image.
  const std::string image = (home.downloads() / first_word(argument_of(steps, "IMGMOUNT A D:\\"))).string();
  const std::string released = drive_c + "/RELEASED.COM";
  Outcome extracted = home.type_in_terminal({"mcopy -n -i '" + image + "' ::PIPVOL.COM '" + released + "'"}, home.path());
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  std::string copied = read_file(drive_c + "/UTILS/PIPVOL.COM");
  EXPECT_FALSE(copied.empty()) << "the steps put no PIPVOL.COM in C:\\UTILS";
  EXPECT_EQ(copied, read_file(released));

  // The configuration is the one DOSBox's first start wrote, with [autoexec] last and
  // empty: the steps started from DOSBox as installed. Its lines go at the section's end.
  const std::string configuration = users_dosbox_configuration(home.path());
  ASSERT_FALSE(configuration.empty()) << "DOSBox wrote no configuration in " << home.path();
  // Where the manual says that DOSBox's version keeps it, where this is that version.
  const std::string version = manual_command("with Debian's DOSBox ([0-9][0-9.-]*[0-9]) it is ~/");
  const std::string named = manual_command("with Debian's DOSBox [0-9][0-9.-]*[0-9] it is (~/[^ ]+\\.conf)");
  ASSERT_NE(named, "") << "the manual does not name DOSBox's configuration file";
  if (end.log.find("DOSBox version " + version + "\n") != std::string::npos) {
    EXPECT_EQ(configuration, host_path(home.path(), named));
  } else {
    printf("this DOSBox is not version %s: its configuration is %s\n", version.c_str(), configuration.c_str());
  }
  std::string settings = read_file(configuration);
  size_t section = settings.rfind("\n[");
  ASSERT_NE(section, std::string::npos);
  EXPECT_EQ(settings.compare(section + 1, 10, "[autoexec]"), 0) << "the last section is not [autoexec]";
  std::string own_lines;
  for (size_t at = settings.find('\n', section + 1) + 1; at < settings.size(); at = settings.find('\n', at) + 1) {
    std::string line = settings.substr(at, settings.find('\n', at) - at);
    if (!line.empty() && line[0] != '#') own_lines += line + "\n";
    if (settings.find('\n', at) == std::string::npos) break;
  }
  EXPECT_EQ(own_lines, "") << "DOSBox's own [autoexec] runs something";
  for (const std::string& line : autoexec) settings += line + "\n";
  ASSERT_TRUE(write_file(configuration, settings));

  // The next start sets the level by itself: DOSBox's emulated card starts with 00h, and
  // the harness only reads the register after [autoexec] has run.
  fs::remove(drive_c + "/STEPS.MIX");
  DosboxEnd again = run_users_dosbox(
      {.home = home.path(), .commands = {"C:\\MIXREG 220 >C:\\AUTO.MIX", "MIXER >C:\\AUTO.MXR"}});
  ASSERT_TRUE(again.finished) << again.log;
  EXPECT_EQ(read_file(drive_c + "/AUTO.MIX"), register_text(level_of_run(autoexec)))
      << "the [autoexec] lines did not set the level at DOSBox's next start";
  EXPECT_EQ(beeper_volume(read_file(drive_c + "/AUTO.MXR")), beeper + ":" + beeper)
      << "the [autoexec] lines did not set DOSBox's beeper at its next start:\n" << read_file(drive_c + "/AUTO.MXR");
}

}  // namespace
