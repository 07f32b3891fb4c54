// The native program as a process: crafted environment and arguments in, standard
// output, standard error and exit status out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_text.h"
#include "support/native_run.h"

namespace {

Outcome run(const std::vector<std::string>& environment, const std::vector<std::string>& arguments) {
  return run_native(PIPVOL_EXECUTABLE, environment, arguments);
}


TEST(PipvolProcess, UsageBranchBytesAndStatus) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string out;
  };
  const std::string& no_variable = kNoVariableNotice;
  const Case cases[] = {
      {"no arguments, no variable", {}, {}, no_variable + kUsage},
      {"two arguments", {"BLASTER=A220 I5 D1 T3"}, {"1", "2"}, kUsage},
      {"argument with a trailing blank", {"BLASTER=A220 I5 D1 T3"}, {"2 "}, kUsage},
      {"too short", {"BLASTER=A220"}, {}, kTooShortNotice + kUsage},
      {"lower-case name is another variable", {"blaster=A220 I5 D1 T3"}, {"12"}, no_variable + kUsage},
      {"first of two entries", {"BLASTER=", "BLASTER=A220 I5 D1 T3"}, {}, no_variable + kUsage},
      {"empty arguments are blanks", {"BLASTER=A220 I5 D1 T3"}, {"", ""}, kUsage},
      {"blanks only", {"BLASTER=A220 I5 D1 T3"}, {"   "}, kUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run(c.environment, c.arguments);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
  EXPECT_EQ(run({}, {}).out.size(), 212u);
}

TEST(PipvolProcess, RefusedPortAccessIsReportedAndFails) {
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string out;
    std::string ports;
  };
  const Case cases[] = {
      {{}, {"2"}, "No BLASTER variable, assuming A220\r\n", "0x224 and 0x225"},
      {{"BLASTER=A240 I7 D1 H5 P330 T6"}, {"3"}, "", "0x244 and 0x245"},
      {{"BLASTER=A2FF I5 D1 T4"}, {"   x"}, "", "0x303 and 0x304"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ports);
    Outcome outcome = run(c.environment, c.arguments);
    EXPECT_EQ(outcome.out, c.out);  // no confirmation line
    EXPECT_EQ(outcome.err,
              "pipvol: cannot write mixer ports " + c.ports + ": Operation not permitted\n");
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST(PipvolProcess, ValueLongerThanTheStringSpaceIsARunTimeError) {
  Outcome outcome = run({"BLASTER=A220 " + std::string(70000, 'x')}, {"2"});
  const std::string head = "\r\nOut of string space in module PIPVOL   at address ";
  ASSERT_EQ(outcome.out.size(), head.size() + 9 + 2) << outcome.out;
  EXPECT_EQ(outcome.out.substr(0, head.size()), head);
  std::string place = outcome.out.substr(head.size(), 9);
  EXPECT_EQ(place.find_first_not_of("0123456789ABCDEF:"), std::string::npos) << place;
  EXPECT_EQ(place[4], ':');
  EXPECT_EQ(outcome.out.substr(head.size() + 9), "\r\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
}

TEST(PipvolProcess, LongValueThatFitsIsUsed) {
  Outcome outcome = run({"BLASTER=A260 " + std::string(60000, 'x')}, {"1", "2"});
  EXPECT_EQ(outcome.out, kUsage);
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
