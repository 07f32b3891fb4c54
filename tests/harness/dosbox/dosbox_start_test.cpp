// run_dosbox()'s own promises: the commands it types run in order, and a list longer than
// DOSBox 0.74 runs is refused at once instead of hanging DOSBox until its time is up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "harness/dosbox/dosbox.h"

namespace {

DosboxStart echoes(size_t count) {
  DosboxStart start;
  start.seconds = 20;
  for (size_t i = 1; i <= count; ++i) start.commands.push_back("ECHO " + std::to_string(i) + " >>C:\\N.TXT");
  return start;
}

TEST(DosboxStart, RunsAsManyCommandsAsDosboxTakesInOrder) {
  DosboxEnd end = run_dosbox(echoes(kMostDosboxCommands));
  ASSERT_TRUE(end.finished) << end.log;
  std::string expected;
  for (size_t i = 1; i <= kMostDosboxCommands; ++i) expected += std::to_string(i) + "\r\n";
  EXPECT_EQ(end.files["N.TXT"], expected);
}

// DOSBox would drop the closing exit and run until the time limit: the refusal comes first,
// well before a DOSBox started with that list would be stopped, however loaded the machine.
TEST(DosboxStart, RefusesOneCommandMoreWithoutStartingDosbox) {
  const DosboxStart start = echoes(kMostDosboxCommands + 1);
  auto began = std::chrono::steady_clock::now();
  DosboxEnd end = run_dosbox(start);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_FALSE(end.finished);
  EXPECT_LT(seconds, start.seconds);
  EXPECT_NE(end.log.find(std::to_string(kMostDosboxCommands + 1) + " commands"), std::string::npos) << end.log;
  EXPECT_TRUE(end.files.empty());
}

// A user's DOSBox takes one command more, the closing exit being the harness's only one.
TEST(DosboxStart, RefusesMoreCommandsThanAUsersDosboxRunsWithoutStartingIt) {
  UserDosboxStart start{.home = "/nonexistent", .commands = std::vector<std::string>(kMostTypedCommands, "ECHO")};
  auto began = std::chrono::steady_clock::now();
  DosboxEnd end = run_users_dosbox(start);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), start.seconds);
  EXPECT_FALSE(end.finished);
  EXPECT_NE(end.log.find(std::to_string(kMostTypedCommands) + " commands"), std::string::npos) << end.log;
}

}  // namespace
