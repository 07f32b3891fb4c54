// The native program as a process: crafted environment and arguments in, standard
// output, standard error and exit status out.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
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

// A signal during the key wait: the terminal gets back the settings it had before the
// run, and the process ends by that signal. The terminal starts with line editing, echo
// and signal keys on (output left raw so that the bytes read back are those written).
TEST(PipvolProcess, SignalDuringTheKeyWaitRestoresTheTerminal) {
  struct Case {
    const char* name;
    char key;    // typed on the terminal, or 0 to send `signal` with kill
    int signal;  // the signal the process must end by
  };
  const Case cases[] = {
      {"Ctrl-C", '\x03', SIGINT},
      {"Ctrl-\\", '\x1c', SIGQUIT},
      {"kill", 0, SIGTERM},
      {"hang-up", 0, SIGHUP},
  };
  const std::string prompt = "Hit any key to return to system";
  const std::string value = "BLASTER=A220 " + std::string(70000, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    termios before{};
    cfmakeraw(&before);
    before.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    before.c_iflag |= ICRNL;
    before.c_cc[VMIN] = 1;
    before.c_cc[VTIME] = 0;
    before.c_cc[VINTR] = '\x03';
    before.c_cc[VQUIT] = '\x1c';
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    char* argv[] = {const_cast<char*>(PIPVOL_EXECUTABLE), const_cast<char*>("2"), nullptr};
    char* envp[] = {const_cast<char*>(value.c_str()), nullptr};
    int master = -1;
    pid_t child = forkpty(&master, nullptr, &before, &size);
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      refuse_port_access();
      execve(PIPVOL_EXECUTABLE, argv, envp);
      _exit(127);
    }
    std::string out;
    bool sent = false;
    tcflag_t waiting_flags = 0;
    char buffer[256];
    for (;;) {
      pollfd ready{master, POLLIN, 0};
      if (poll(&ready, 1, 5000) <= 0) break;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
      if (!sent && out.find(prompt) != std::string::npos) {
        usleep(900000);  // past the pause, into the wait
        termios waiting{};
        tcgetattr(master, &waiting);
        waiting_flags = waiting.c_lflag;
        if (c.key != 0) {
          sent = write(master, &c.key, 1) == 1;
        } else {
          sent = kill(child, c.signal) == 0;
        }
      }
    }
    int status = 0;
    waitpid(child, &status, 0);
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    close(master);
    ASSERT_TRUE(sent) << out;
    // The wait really had the terminal in its own mode, so the check below can fail.
    EXPECT_EQ(waiting_flags & (ICANON | ECHO), 0u);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
  }
}

}  // namespace
