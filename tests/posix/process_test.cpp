// The native program as a process: crafted environment and arguments in, standard
// output, standard error and exit status out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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
      // A list can hold an empty string where a DOS block could not: it ends nothing.
      {"empty entry before the variable", {"", "BLASTER=A220 I5 D1 T3"}, {}, kUsage},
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

// The report's place is an offset into this build of the program: its form is checked,
// then a fixed stand-in takes its place so that the rest compares byte for byte.
std::string with_place_masked(std::string out) {
  const std::string marker = " at address ";
  size_t at = out.find(marker);
  if (at == std::string::npos || out.size() < at + marker.size() + 9) return out;
  at += marker.size();
  std::string place = out.substr(at, 9);
  bool form = place[4] == ':';
  for (size_t i = 0; i < place.size(); ++i) {
    if (i != 4) form = form && std::string("0123456789ABCDEF").find(place[i]) != std::string::npos;
  }
  if (form) out.replace(at, 9, "SSSS:OOOO");
  return out;
}

const std::string kOutOfStringSpace =
    "\r\nOut of string space in module PIPVOL   at address SSSS:OOOO\r\n";

TEST(PipvolProcess, StringSpaceFillsInReadingOrderUpToItsLimit) {
  struct Case {
    const char* name;
    std::string value;
    std::vector<std::string> arguments;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {"value of 65535 bytes, empty tail", "A220 " + std::string(65535 - 5, 'x'), {}, kUsage, 0},
      {"value of 65536 bytes", "A220 " + std::string(65536 - 5, 'x'), {}, kOutOfStringSpace, 1},
      // The value is read and judged before the tail: the notice comes out, and only
      // then does the tail find the space too full.
      {"no address in 65500 bytes, tail of 100", std::string(65500, 'x'), {std::string(100, '2')},
       kNoAddressNotice + kOutOfStringSpace, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run({"BLASTER=" + c.value}, c.arguments);
    EXPECT_EQ(with_place_masked(outcome.out), c.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, c.status);
  }
}

struct TerminalOutcome {
  std::string out;
  int status;
  bool was_waiting;  // still running when the keys were typed
};

// Runs pipvol with standard input and output on a terminal of `columns` columns, set raw
// so that the bytes read back are the bytes written. `keys` are typed once `prompt`
// has appeared and the program has had time to drop earlier keys.
TerminalOutcome run_on_terminal(const std::vector<std::string>& environment,
                        const std::vector<std::string>& arguments, unsigned short columns,
                        const std::string& prompt = "", const std::string& keys = "") {
  int master = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = columns;
  termios raw{};
  cfmakeraw(&raw);
  std::vector<char*> argv{const_cast<char*>(PIPVOL_EXECUTABLE)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t child = forkpty(&master, nullptr, &raw, &size);
  if (child == 0) {
    refuse_port_access();
    execve(PIPVOL_EXECUTABLE, argv.data(), envp.data());
    _exit(127);
  }
  TerminalOutcome outcome{"", -1, false};
  bool typed = keys.empty();
  char buffer[256];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) break;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has gone
    outcome.out.append(buffer, static_cast<size_t>(n));
    if (!typed && outcome.out.find(prompt) != std::string::npos) {
      usleep(900000);
      int status;
      outcome.was_waiting = waitpid(child, &status, WNOHANG) == 0;
      typed = write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(PipvolProcess, TerminalOutputWrapsAtTheTerminalWidth) {
  TerminalOutcome outcome = run_on_terminal({"BLASTER=A220 I5 D1 T3"}, {}, 40);
  // Each line starts in column 1, so none is preceded by a line end; a longer one
  // continues in column 1 of the next row.
  EXPECT_EQ(outcome.out,
            "Usage : PIPVOL x \r\n"
            "x is a number between 0 (mute) and 3 (lo\r\nudest)\r\n"
            "SB Mixer Emulation must be enabled in KN\r\nOBS util\r\n"
            "Program uses BLASTER environment variabl\r\ne for the address\r\n");
  EXPECT_EQ(outcome.status, 0);
}

enum class TerminalOn { kOutput, kInput };

// Runs pipvol with one standard stream on a raw terminal of `columns` columns and the
// other away from it: standard input from /dev/null, or standard output (and standard
// error with it) to a pipe. `out` is what reached the terminal or the pipe. A run still
// going after three seconds, such as one waiting for a key, is killed: status -1.
Outcome run_with_one_terminal(TerminalOn terminal, const std::vector<std::string>& environment,
                              const std::vector<std::string>& arguments, unsigned short columns) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = columns;
  termios raw{};
  cfmakeraw(&raw);
  int pipe_ends[2];
  if (openpty(&master, &slave, nullptr, &raw, &size) != 0 || pipe(pipe_ends) != 0) {
    return Outcome{"", "no terminal", -1};
  }
  std::vector<char*> argv{const_cast<char*>(PIPVOL_EXECUTABLE)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int null_input = open("/dev/null", O_RDONLY);
    bool on_output = terminal == TerminalOn::kOutput;
    dup2(on_output ? null_input : slave, STDIN_FILENO);
    dup2(on_output ? slave : pipe_ends[1], STDOUT_FILENO);
    dup2(on_output ? slave : pipe_ends[1], STDERR_FILENO);
    refuse_port_access();
    execve(PIPVOL_EXECUTABLE, argv.data(), envp.data());
    _exit(127);
  }
  close(slave);
  close(pipe_ends[1]);
  int from = terminal == TerminalOn::kOutput ? master : pipe_ends[0];
  Outcome outcome{"", "", -1};
  bool ended = false;
  char buffer[256];
  for (;;) {
    pollfd ready{from, POLLIN, 0};
    if (poll(&ready, 1, 3000) <= 0) break;
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n <= 0) {  // end of the pipe, or EIO once the terminal's last user has gone
      ended = true;
      break;
    }
    outcome.out.append(buffer, static_cast<size_t>(n));
  }
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  close(pipe_ends[0]);
  outcome.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(PipvolProcess, OutputModeFollowsStandardOutputAlone) {
  struct Case {
    const char* name;
    TerminalOn terminal;
    std::string blaster;
    std::vector<std::string> arguments;
    std::string out;
    int status;
  };
  const std::string long_value = "BLASTER=A220 " + std::string(70000, 'x');
  const Case cases[] = {
      {"output on the terminal, usage", TerminalOn::kOutput, "BLASTER=A220 I5 D1 T3", {},
       "Usage : PIPVOL x \r\n"
       "x is a number between 0 (mute) and 3 (lo\r\nudest)\r\n"
       "SB Mixer Emulation must be enabled in KN\r\nOBS util\r\n"
       "Program uses BLASTER environment variabl\r\ne for the address\r\n",
       0},
      // The report is fitted to 40 columns, and with input elsewhere no key is awaited.
      {"output on the terminal, run-time error", TerminalOn::kOutput, long_value, {"2"},
       "\r\nOut of string space\r\n in module PIPVOL   at address SSSS:OOOO\r\n", 1},
      {"input on the terminal, usage", TerminalOn::kInput, "BLASTER=A220 I5 D1 T3", {}, kUsage, 0},
      {"input on the terminal, run-time error", TerminalOn::kInput, long_value, {"2"},
       kOutOfStringSpace, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run_with_one_terminal(c.terminal, {c.blaster}, c.arguments, 40);
    EXPECT_EQ(with_place_masked(outcome.out), c.out);
    EXPECT_EQ(outcome.status, c.status);
  }
}

TEST(PipvolProcess, RunTimeErrorOnATerminalWaitsForAKey) {
  TerminalOutcome outcome = run_on_terminal({"BLASTER=A220 " + std::string(70000, 'x')}, {"2"},
                                            80, "Hit any key to return to system", "k");
  EXPECT_TRUE(outcome.was_waiting);
  const std::string head = "\r\nOut of string space in module PIPVOL   at address ";
  ASSERT_GT(outcome.out.size(), head.size() + 9);
  EXPECT_EQ(outcome.out.substr(0, head.size()), head);
  EXPECT_EQ(outcome.out.substr(head.size() + 9), "\r\n\r\nHit any key to return to system\r\n");
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
