// Whole runs of the main sequence: environment and tail in, bytes and port writes out.
#include <gtest/gtest.h>

#include "tests/fixtures/expected_text.h"
#include "harness/recording/recording_host.h"

namespace {

// Runs the program on a recording host and compares its printed text, port writes and exit status
// with expected values. A table of environment entries and command tails covers runs that end
// normally. Separate tests cover the length of the usage text with its notice and the runs that
// end early because the string space is too small.
const std::string& kNoVariable = kNoVariableNotice;
// A240 gives base port 0x240, so rows with this value that set a level expect 0x3B at 0x244, then
// the level byte at 0x245.
const std::string kTypical = "BLASTER=A240 I7 D1 H5 P330 T6";

struct Case {
  const char* name;
  std::vector<std::string> entries;
  // Blanks in front do not count but one at the end does: "   3" sets level 3, while " 2 " gives
  // the usage text.
  std::string tail;
  std::string output;
  // Compared in order: 0x3B must reach base + 4 before the level byte goes to base + 5.
  std::vector<PortWrite> port_writes;
};

TEST(MainSequence, Runs) {
  const std::vector<PortWrite> none;
  // A lone character that is no digit still sets a level by its code: '?' (0x3F) lies above '3'
  // and gives 0xC0, while '-' (0x2D) and tab (0x09) lie below '0' and give 0x00.
  const Case cases[] = {
      {"typical run", {kTypical}, " 2", "PC speaker volume set to 2 \r\n", {{0x244, 0x3B}, {0x245, 0x80}}},
      {"default base", {"BLASTER=A220 I5 D1 T3"}, " 2", "PC speaker volume set to 2 \r\n",
       {{0x224, 0x3B}, {0x225, 0x80}}},
      {"notice then level", {}, " 1", kNoVariable + "PC speaker volume set to 1 \r\n",
       {{0x224, 0x3B}, {0x225, 0x40}}},
      {"no variable, empty tail", {}, "", kNoVariable + kUsage, none},
      {"usable variable, empty tail", {kTypical}, "", kUsage, none},
      {"blanks only", {kTypical}, "    ", kUsage, none},
      {"blanks before a digit", {kTypical}, "   3", "PC speaker volume set to 3 \r\n",
       {{0x244, 0x3B}, {0x245, 0xC0}}},
      {"digit and blank", {kTypical}, " 2 ", kUsage, none},
      {"two digits", {kTypical}, " 12", kUsage, none},
      {"slash question mark", {kTypical}, " /?", kUsage, none},
      {"lone question mark", {kTypical}, " ?", "PC speaker volume set to 3 \r\n",
       {{0x244, 0x3B}, {0x245, 0xC0}}},
      {"lower-case letter", {kTypical}, " q", "PC speaker volume set to 3 \r\n",
       {{0x244, 0x3B}, {0x245, 0xC0}}},
      {"lone hyphen", {kTypical}, " -", "PC speaker volume set to 0 \r\n",
       {{0x244, 0x3B}, {0x245, 0x00}}},
      {"lone tab", {kTypical}, " \t", "PC speaker volume set to 0 \r\n",
       {{0x244, 0x3B}, {0x245, 0x00}}},
      {"short address", {"BLASTER=T6 D1 I5 A22"}, " 2",
       "BLASTER variable missing A2xx, assuming A220\r\nPC speaker volume set to 2 \r\n",
       {{0x224, 0x3B}, {0x225, 0x80}}},
      {"too short and two characters", {"BLASTER=A220"}, " 22",
       "BLASTER variable is too short to be useful... assuming A220\r\n" + kUsage, none},
      // One byte is a value, however useless: too short, not absent.
      {"one-byte value", {"BLASTER=x"}, " 2",
       "BLASTER variable is too short to be useful... assuming A220\r\nPC speaker volume set to 2 \r\n",
       {{0x224, 0x3B}, {0x225, 0x80}}},
      {"address with a 9", {"BLASTER=A290 I5 D1 T4"}, " 2", "PC speaker volume set to 2 \r\n",
       {{0x294, 0x3B}, {0x295, 0x80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result = run_program(RunSetup{c.entries, c.tail});
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.port_writes, c.port_writes);
    EXPECT_EQ(result.exit_status, 0);
  }
}

// The table's expected text comes from shared fixtures; this fixed size still fails if fixtures
// and program change together.
TEST(MainSequence, UsageWithNoticeIsTwoHundredTwelveBytes) {
  EXPECT_EQ(run_program(RunSetup{{}, ""}).output.size(), 212u);
}

TEST(MainSequence, ValueTooLongForTheStringSpaceEndsTheRun) {
  // The last value limits the string space to 200 bytes, which 300 characters exceed.
  RunSetup setup{{"BLASTER=" + std::string(300, 'x')}, " 2", 200};
  RunResult result = run_program(setup);
  EXPECT_EQ(result.output, "\r\nOut of string space in module PIPVOL   at address 1234:ABCD\r\n");
  EXPECT_TRUE(result.port_writes.empty());
  EXPECT_EQ(result.exit_status, 1);
}

TEST(MainSequence, TailThatNoLongerFitsEndsTheRun) {
  // The value takes all but 1 byte, so the two-byte tail cannot be held.
  RunSetup setup{{"BLASTER=A220 I5 D1 T3"}, " 22", 14};
  // The value is 13 characters long and usable, so no notice comes before the error.
  RunResult result = run_program(setup);
  EXPECT_EQ(result.output, "\r\nOut of string space in module PIPVOL   at address 1234:ABCD\r\n");
  EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
