// The manual's install steps for DOSBox, typed at DOSBox's prompt exactly as the manual
// gives them, from the release files as a reader downloads them: a line that fails as
// typed leaves PIPVOL uninstalled or DOSBox's own commands lost, and the test says which.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/dosbox/dosbox.h"
#include "harness/native/files.h"
#include "tests/docs/doc_examples.h"
#include "tests/fixtures/expected_text.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeading = "At DOSBox's prompt:";
// Bits 5..0 set: no level byte leaves it, so a register that still holds it was not written.
const std::string kMarker = "15";

// The level the steps' own run sets, from their "PIPVOL n" line; -1 when they have none.
int level_of_run(const std::vector<std::string>& steps) {
  int level = -1;
  for (const std::string& step : steps) {
    if (step.size() == 8 && step.compare(0, 7, "PIPVOL ") == 0 && step[7] >= '0' && step[7] <= '3') {
      level = step[7] - '0';
    }
  }
  return level;
}

std::string register_text(int level) {
  static const char* const bytes[] = {"00", "40", "80", "C0"};
  return std::string(bytes[level]) + "\r\n";
}

// HOME pointed at a folder of the test's own for as long as it lives, so that the
// manual's ~/Downloads is the folder the test filled.
class HomeFolder {
 public:
  HomeFolder() {
    path_ = make_temporary_folder("pipvol-home-");
    const char* home = getenv("HOME");
    had_home_ = home != nullptr;
    if (had_home_) old_home_ = home;
    if (!path_.empty()) setenv("HOME", path_.c_str(), 1);
  }
  ~HomeFolder() {
    if (had_home_) {
      setenv("HOME", old_home_.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_home_;
  bool had_home_ = false;
};

TEST(ManualInstallSteps, TypedInDosboxTheyInstallPipvolWhereThePathFindsIt) {
  std::vector<std::vector<std::string>> blocks = read_typed_blocks(read_file(PIPVOL_MANUAL), kHeading);
  ASSERT_EQ(blocks.size(), 1u) << "the manual should hold one block headed \"" << kHeading << "\"";
  const std::vector<std::string>& steps = blocks[0];
  int level = level_of_run(steps);
  ASSERT_NE(level, -1) << "the steps never run PIPVOL with a level";

  HomeFolder home;
  ASSERT_FALSE(home.path().empty());
  const fs::path downloads = fs::path(home.path()) / "Downloads";
  fs::create_directory(downloads);
  int release_files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(PIPVOL_RELEASE_DIR)) {
    fs::copy_file(entry.path(), downloads / entry.path().filename());
    ++release_files;
  }
  ASSERT_GT(release_files, 0) << "no release files in " << PIPVOL_RELEASE_DIR;

  DosboxStart start;
  start.files["MIXREG.COM"] = read_file(MIXREG_COM);
  ASSERT_FALSE(start.files["MIXREG.COM"].empty());
  // MIXREG prints the register after writing it: the marker is there before the steps.
  start.commands.push_back("C:\\MIXREG 220 " + kMarker + " >C:\\MARKER.MIX");
  for (const std::string& step : steps) start.commands.push_back(step);
  // The checks after the steps, in a batch file: DOSBox takes few commands typed at its start.
  start.files["CHECKS.BAT"] =
      // What the steps' own run of PIPVOL left in the register.
      "C:\\MIXREG 220 >C:\\STEPS.MIX\r\n"
      // DOSBox's own commands, on its drive Z:, still found.
      "MEM >C:\\MEM.TXT\r\n"
      // PIPVOL found where the steps put it, from a drive that holds none.
      "Z:\r\n"
      "C:\\MIXREG 220 " + kMarker + "\r\n"
      "PIPVOL 3 >C:\\AGAIN.TXT\r\n"
      "C:\\MIXREG 220 >C:\\AGAIN.MIX\r\n";
  start.commands.push_back("CALL C:\\CHECKS.BAT");
  start.seconds = 30;
  DosboxEnd end = run_dosbox(start);
  ASSERT_TRUE(end.finished) << end.log;

  SCOPED_TRACE("steps typed: " + ::testing::PrintToString(steps));
  EXPECT_EQ(end.files["MARKER.MIX"], kMarker + "\r\n");
  EXPECT_EQ(end.files["STEPS.MIX"], register_text(level)) << "the steps' PIPVOL line did not set level " << level;
  EXPECT_NE(end.files["MEM.TXT"].find("free conventional memory"), std::string::npos)
      << "after the steps DOSBox's MEM is not found: " << end.files["MEM.TXT"];
  EXPECT_EQ(end.files["AGAIN.TXT"], confirmation('3'));
  EXPECT_EQ(end.files["AGAIN.MIX"], register_text(3));
}

}  // namespace
