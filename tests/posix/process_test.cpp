// The native program as a process: crafted environment and arguments in, standard
// output, standard error and exit status out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/expected_text.h"
#include "harness/native/native_run.h"
#include "harness/native/pseudo_terminal.h"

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
      {"an empty argument after the level is a trailing blank", {"BLASTER=A220 I5 D1 T3"}, {"2", ""}, kUsage},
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

// The arguments become a DOS command tail, which holds 127 bytes before its carriage
// return: longer ones are cut there, and give the usage text as any tail of more than a
// level does. An argument after the cut is dropped, and nothing of it, not even its
// blank, lands past the area: a sanitized build reports any byte that does.
TEST(PipvolProcess, ArgumentsLongerThanTheCommandTailAreCut) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"126 bytes", {std::string(126, '2')}},
      {"127 bytes", {std::string(127, '2')}},
      {"a level, then 300 bytes", {"2", std::string(300, 'x')}},
      {"a level, 300 bytes, then another argument", {"2", std::string(300, 'x'), "y"}},
      {"the area full at an argument's end, then another", {std::string(125, 'x'), "y"}},
      {"the area full at a blank, then the rest", {std::string(124, 'x'), "y", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run({"BLASTER=A220 I5 D1 T3"}, c.arguments);
    EXPECT_EQ(outcome.out, kUsage);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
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

// The cut falls after the tail's 126th byte: a level there is read, one a byte later is
// not, and the blanks alone before it give the usage text.
TEST(PipvolProcess, ALevelInTheTailsLastByteCountsAndOnePastItIsCut) {
  std::vector<std::string> arguments(124, "");
  arguments.push_back("2");
  Outcome outcome = run({"BLASTER=A220 I5 D1 T3"}, arguments);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "pipvol: cannot write mixer ports 0x224 and 0x225: Operation not permitted\n");
  EXPECT_EQ(outcome.status, 1);
  arguments.insert(arguments.begin(), "");
  outcome = run({"BLASTER=A220 I5 D1 T3"}, arguments);
  EXPECT_EQ(outcome.out, kUsage);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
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

// Where standard output goes in a run whose output cannot be written.
enum class Sink { kFullDisk, kClosed, kReaderGone, kReaderGoneSignalDefault };

struct SinkEnd {
  std::string err;
  int wait_status;
};

// Runs pipvol with standard output on `sink` and standard error captured. SIGPIPE is
// ignored for the run, as a shell started with it ignored passes that on, except for
// kReaderGoneSignalDefault; the pipe's reader has gone before pipvol starts.
SinkEnd run_into(Sink sink, const std::vector<std::string>& environment, const std::vector<std::string>& arguments) {
  int err[2], out[2];
  if (pipe(err) != 0 || pipe(out) != 0) return {"pipe failed", -1};
  close(out[0]);
  Command command(PIPVOL_EXECUTABLE, environment, arguments);
  pid_t child = fork();
  if (child == 0) {
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    if (sink == Sink::kFullDisk) dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
    if (sink == Sink::kClosed) close(STDOUT_FILENO);
    if (sink == Sink::kReaderGone || sink == Sink::kReaderGoneSignalDefault) dup2(out[1], STDOUT_FILENO);
    signal(SIGPIPE, sink == Sink::kReaderGoneSignalDefault ? SIG_DFL : SIG_IGN);
    exec_guarded(command);
  }
  close(out[1]);
  close(err[1]);
  SinkEnd end{"", -1};
  char buffer[512];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) end.err.append(buffer, static_cast<size_t>(n));
  close(err[0]);
  waitpid(child, &end.wait_status, 0);
  return end;
}

// Output that cannot be written in full fails the run, whatever was lost: the notice, the
// usage text, the run-time error report, or everything before a port refusal. Standard
// error says why; with SIGPIPE at its default, the signal ends the run as a shell expects.
TEST(PipvolProcess, LostOutputFailsTheRunAndSaysWhy) {
  struct Row {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string before;  // what standard error holds ahead of the output's loss
  };
  const Row rows[] = {
      {"notice and usage text", {}, {}, ""},
      {"usage text alone", {"BLASTER=A220 I5 D1 T3"}, {"1", "2"}, ""},
      {"the run-time error report", {"BLASTER=A220 " + std::string(70000, 'x')}, {"2"}, ""},
      {"notice, then the ports refused", {}, {"2"},
       "pipvol: cannot write mixer ports 0x224 and 0x225: Operation not permitted\n"},
  };
  struct SinkRow {
    const char* name;
    Sink sink;
    const char* reason;
  };
  const SinkRow sinks[] = {
      {"/dev/full", Sink::kFullDisk, "No space left on device"},
      {"closed", Sink::kClosed, "Bad file descriptor"},
      {"reader gone, SIGPIPE ignored", Sink::kReaderGone, "Broken pipe"},
  };
  for (const SinkRow& sink : sinks) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(sink.name) + ": " + row.name);
      SinkEnd end = run_into(sink.sink, row.environment, row.arguments);
      EXPECT_EQ(end.err, row.before + "pipvol: cannot write standard output: " + sink.reason + "\n");
      ASSERT_TRUE(WIFEXITED(end.wait_status)) << end.wait_status;
      EXPECT_EQ(WEXITSTATUS(end.wait_status), 1);
    }
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("reader gone, SIGPIPE at its default: ") + row.name);
    SinkEnd end = run_into(Sink::kReaderGoneSignalDefault, row.environment, row.arguments);
    EXPECT_EQ(end.err, "");
    ASSERT_TRUE(WIFSIGNALED(end.wait_status)) << end.wait_status;
    EXPECT_EQ(WTERMSIG(end.wait_status), SIGPIPE);
  }
}

// The version that project() in CMakeLists.txt sets, read from its text as the release's
// checks read it (tools/release/release-values), never from the build's own definition.
std::string version_in_cmake_lists() {
  FILE* file = fopen(PIPVOL_CMAKE_LISTS, "r");
  if (file == nullptr) return "(no " PIPVOL_CMAKE_LISTS ")";
  std::string found;
  char line[512];
  while (fgets(line, sizeof line, file) != nullptr) {
    unsigned major, minor, patch;
    char after;
    if (sscanf(line, "project(pipvol VERSION %u.%u.%u%c", &major, &minor, &patch, &after) == 4 &&
        (after == ' ' || after == ')')) {
      found = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    }
  }
  fclose(file);
  return found;
}

// `pipvol --version` alone prints the name and the version on one line, GNU's way, with
// nothing else, not even a notice, and ends with status 0; a line that cannot be written
// fails the run as any output does. Every other command line stays a DOS command tail:
// near misses and --version beside another argument give the usage text, as before.
TEST(PipvolProcess, VersionAloneGivesTheVersionLine) {
  const std::string version = version_in_cmake_lists();
  ASSERT_FALSE(version.empty()) << "CMakeLists.txt sets no version in project()";
  for (const auto& environment : {std::vector<std::string>{}, std::vector<std::string>{"BLASTER=A220 I5 D1 T3"}}) {
    SCOPED_TRACE(environment.size());
    Outcome outcome = run(environment, {"--version"});
    EXPECT_EQ(outcome.out, "pipvol " + version + "\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
  SinkEnd end = run_into(Sink::kFullDisk, {}, {"--version"});
  EXPECT_EQ(end.err, "pipvol: cannot write standard output: No space left on device\n");
  ASSERT_TRUE(WIFEXITED(end.wait_status)) << end.wait_status;
  EXPECT_EQ(WEXITSTATUS(end.wait_status), 1);

  const std::vector<std::vector<std::string>> tails = {
      {"--version", "x"}, {"x", "--version"}, {"--version", ""}, {"", "--version"}, {"--version", "--version"},
      {" --version"},     {"--version "},     {"--VERSION"},     {"-version"},      {"--versio"},
      {"--version="},     {"-V"},             {"-v"}};
  for (const auto& arguments : tails) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    Outcome outcome = run({"BLASTER=A220 I5 D1 T3"}, arguments);
    EXPECT_EQ(outcome.out, kUsage);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

// Where the report's place SSSS:OOOO starts in `out`, when there is one of that form:
// four upper-case hexadecimal digits, a colon, four more. npos otherwise.
size_t place_at(const std::string& out) {
  // Without its first letter, so that a report wrapped inside "at" is found too.
  const std::string marker = "t address ";
  size_t at = out.find(marker);
  if (at == std::string::npos || out.size() < at + marker.size() + 9) return std::string::npos;
  at += marker.size();
  bool form = out[at + 4] == ':';
  for (size_t i = 0; i < 9; ++i) {
    if (i != 4) form = form && std::string("0123456789ABCDEF").find(out[at + i]) != std::string::npos;
  }
  return form ? at : std::string::npos;
}

// The report's place is an offset into this build of the program: its form is checked,
// then a fixed stand-in takes its place so that the rest compares byte for byte.
std::string with_place_masked(std::string out) {
  size_t at = place_at(out);
  if (at != std::string::npos) out.replace(at, 9, "SSSS:OOOO");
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

// The name of the program's function whose code holds `offset`, an offset into its image,
// from its own symbol table as nm lists it; empty when none does.
std::string function_at(unsigned long offset) {
  FILE* listing = popen((std::string("nm -C --defined-only ") + PIPVOL_EXECUTABLE).c_str(), "r");
  if (listing == nullptr) return "";
  std::vector<std::pair<unsigned long, std::string>> functions;
  unsigned long image_start = 0;
  bool start_seen = false;
  char line[1024];
  while (fgets(line, sizeof line, listing) != nullptr) {
    char* end = nullptr;
    unsigned long address = strtoul(line, &end, 16);
    if (end == line || end[0] != ' ' || end[1] == 0 || end[2] != ' ') continue;
    std::string name(end + 3);
    name.erase(name.find_last_not_of('\n') + 1);
    if (name == "__executable_start") image_start = address, start_seen = true;
    if (end[1] == 'T' || end[1] == 't') functions.emplace_back(address, name);
  }
  pclose(listing);
  if (!start_seen) return "";
  std::string found;
  unsigned long best = 0;
  for (const auto& [address, name] : functions) {
    if (address <= image_start + offset && address >= best) best = address, found = name;
  }
  return found;
}

// A string space failure is placed at the read that failed, so the BLASTER lookup and the
// command tail read must not share a place. The place is an offset into the program, so
// it lies inside the program's file, inside the function that read, and is the same at
// every run.
TEST(PipvolProcess, EachStringSpaceFailureHasAPlaceOfItsOwn) {
  struct Case {
    const char* name;
    std::string value;
    std::vector<std::string> arguments;
    const char* reader;  // the function whose call failed
  };
  const Case cases[] = {
      {"the value alone does not fit", "A220 " + std::string(70000, 'x'), {"2"}, "read_environment_value("},
      {"the value fits, then the tail does not", std::string(65500, 'x'), {std::string(100, '2')},
       "read_command_tail("},
  };
  struct stat program {};
  ASSERT_EQ(stat(PIPVOL_EXECUTABLE, &program), 0);
  std::vector<std::string> places;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen[2];
    for (std::string& place : seen) {
      Outcome outcome = run({"BLASTER=" + c.value}, c.arguments);
      ASSERT_EQ(outcome.status, 1);
      size_t at = place_at(outcome.out);
      ASSERT_NE(at, std::string::npos) << outcome.out;
      place = outcome.out.substr(at, 9);
    }
    EXPECT_EQ(seen[1], seen[0]) << "the place moved between two runs";
    unsigned long offset = std::stoul(seen[0].substr(0, 4) + seen[0].substr(5), nullptr, 16);
    EXPECT_LT(offset, static_cast<unsigned long>(program.st_size)) << seen[0];
    EXPECT_EQ(function_at(offset).rfind(c.reader, 0), 0u) << seen[0] << " lies in " << function_at(offset);
    places.push_back(seen[0]);
  }
  EXPECT_NE(places[0], places[1]) << "both failures are placed at " << places[0];
}

enum class Got { kBytes, kEnd, kNothing };

// Waits up to `timeout_ms` for bytes from `fd` and adds them to `out`. kEnd once the
// writer has gone (the end of a pipe, or EIO on a terminal whose last user has gone),
// kNothing when nothing came in time.
Got read_more(int fd, std::string& out, int timeout_ms) {
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return Got::kNothing;
  char buffer[256];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) return Got::kEnd;
  out.append(buffer, static_cast<size_t>(n));
  return Got::kBytes;
}

// Reaps `child`, killing it first unless it has `ended`, so that no test waits on a run
// that hangs. The status as waitpid gives it.
int reap(pid_t child, bool ended) {
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// Whether `child` is still going, without reaping it.
bool still_running(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// The call `child` is blocked in, as the kernel tells it in /proc/PID/syscall: its number
// and first argument, or {-1, 0} while it runs, once it has gone, or when it is in none.
std::pair<long, unsigned long> blocked_in(pid_t child) {
  std::ifstream file("/proc/" + std::to_string(child) + "/syscall");
  long number = -1;
  std::string first;
  if (!(file >> number >> first) || first.rfind("0x", 0) != 0) return {-1, 0};
  return {number, std::stoul(first, nullptr, 16)};
}

// The key wait's pause, before it drops the keys typed so far, is its one sleep: keys typed
// while `child` is still asleep are typed during the pause, however late a loaded machine
// let them go in.
bool in_the_pause(pid_t child) {
  long number = blocked_in(child).first;
  return number == SYS_clock_nanosleep || number == SYS_nanosleep;
}

// Waits up to five seconds for `child` to block reading its standard input, as the key wait
// does once its pause is over and the keys typed before are dropped; false when it ended,
// or never got there. So a key typed next is surely the awaited one, however loaded the
// machine, and a wait that took an earlier key is seen to have ended.
bool reads_a_key(pid_t child) {
  for (int tries = 0; tries < 500 && still_running(child); ++tries) {
    if (blocked_in(child) == std::pair<long, unsigned long>{SYS_read, STDIN_FILENO}) return true;
    usleep(10000);
  }
  return false;
}

struct TerminalOutcome {
  std::string out;
  int status;
  bool was_waiting;  // still running when the keys were typed
};

// Runs pipvol with standard input and output on a terminal of `columns` columns, set raw
// so that the bytes read back are the bytes written. `keys` are typed once `prompt`
// has appeared and the program waits for a key, earlier ones dropped. A run that stays
// silent for five seconds is killed: status -1.
TerminalOutcome run_on_terminal(const std::vector<std::string>& environment,
                        const std::vector<std::string>& arguments, unsigned short columns,
                        const std::string& prompt = "", const std::string& keys = "") {
  int master = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = columns;
  termios raw{};
  cfmakeraw(&raw);
  Command command(PIPVOL_EXECUTABLE, environment, arguments);
  TerminalOutcome outcome{"", -1, false};
  pid_t child = forkpty(&master, nullptr, &raw, &size);
  if (child < 0) {
    ADD_FAILURE() << "forkpty: " << strerror(errno);
    return outcome;
  }
  if (child == 0) {
    exec_guarded(command);
  }
  bool typed = keys.empty();
  Got got;
  while ((got = read_more(master, outcome.out, 5000)) == Got::kBytes) {
    if (!typed && outcome.out.find(prompt) != std::string::npos) {
      outcome.was_waiting = reads_a_key(child);
      typed = write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }
  }
  int status = reap(child, got == Got::kEnd);
  close(master);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(PipvolProcess, TerminalOutputWrapsAtTheTerminalWidth) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  TerminalOutcome outcome = run_on_terminal({"BLASTER=A220 I5 D1 T3"}, {}, 40);
  // Each line starts in column 1, so none is preceded by a line end; a longer one
  // continues in column 1 of the next row.
  EXPECT_EQ(outcome.out,
            "Usage : PIPVOL x \r\n"
            "x is a number between 0 (mute) and 3 (lo\r\nudest)\r\n"
            "SB Mixer Emulation must be enabled in KN\r\nOBS util\r\n"
            "Program uses BLASTER environment variabl\r\ne for the address\r\n");
  EXPECT_EQ(outcome.status, 0);
  // A terminal that reports no width (a serial line's, or a new pseudo-terminal's) is
  // taken as 80 columns wide; one of a single column is taken as it is.
  EXPECT_EQ(run_on_terminal({"BLASTER=A220 I5 D1 T3"}, {}, 0).out, kUsage);
  std::string one_wide = run_on_terminal({"BLASTER=A220 I5 D1 T3"}, {}, 1).out;
  EXPECT_EQ(one_wide.substr(0, 9), "U\r\ns\r\na\r\n") << one_wide;
  // The first line starts in column 1 too: a notice wider than the terminal breaks at its
  // last column.
  std::string notice = run_on_terminal({"BLASTER=A22"}, {}, 40).out;
  EXPECT_EQ(notice.substr(0, 44), "BLASTER variable is too short to be usef\r\nul") << notice;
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
  Outcome outcome{"", "", -1};
  if (openpty(&master, &slave, nullptr, &raw, &size) != 0) {
    ADD_FAILURE() << "openpty: " << strerror(errno);
    return outcome;
  }
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    close(master);
    close(slave);
    return outcome;
  }
  Command command(PIPVOL_EXECUTABLE, environment, arguments);
  pid_t child = fork();
  if (child == 0) {
    int null_input = open("/dev/null", O_RDONLY);
    bool on_output = terminal == TerminalOn::kOutput;
    dup2(on_output ? null_input : slave, STDIN_FILENO);
    dup2(on_output ? slave : pipe_ends[1], STDOUT_FILENO);
    dup2(on_output ? slave : pipe_ends[1], STDERR_FILENO);
    exec_guarded(command);
  }
  close(slave);
  close(pipe_ends[1]);
  int from = terminal == TerminalOn::kOutput ? master : pipe_ends[0];
  Got got = Got::kNothing;
  if (child < 0) {
    ADD_FAILURE() << "fork: " << strerror(errno);
  } else {
    while ((got = read_more(from, outcome.out, 3000)) == Got::kBytes) {
    }
    int status = reap(child, got == Got::kEnd);
    if (got == Got::kEnd && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  }
  close(master);
  close(pipe_ends[0]);
  return outcome;
}

TEST(PipvolProcess, OutputModeFollowsStandardOutputAlone) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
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
      // The report is not fitted: it wraps only where it reaches the 40th column. With
      // input elsewhere no key is awaited.
      {"output on the terminal, run-time error", TerminalOn::kOutput, long_value, {"2"},
       "\r\nOut of string space in module PIPVOL   a\r\nt address SSSS:OOOO\r\n", 1},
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
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  TerminalOutcome outcome = run_on_terminal({"BLASTER=A220 " + std::string(70000, 'x')}, {"2"},
                                            80, "Hit any key to return to system", "k");
  EXPECT_TRUE(outcome.was_waiting);
  const std::string head = "\r\nOut of string space in module PIPVOL   at address ";
  ASSERT_GT(outcome.out.size(), head.size() + 9);
  EXPECT_EQ(outcome.out.substr(0, head.size()), head);
  EXPECT_EQ(outcome.out.substr(head.size() + 9), "\r\n\r\nHit any key to return to system\r\n");
  EXPECT_EQ(outcome.status, 1);
}

// A terminal with line editing, echo and signal keys on, as a shell leaves it; output is
// left raw so that the bytes read back are those written.
termios cooked_terminal() {
  termios settings{};
  cfmakeraw(&settings);
  settings.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
  settings.c_iflag |= ICRNL;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  settings.c_cc[VINTR] = '\x03';
  settings.c_cc[VQUIT] = '\x1c';
  settings.c_cc[VSUSP] = '\x1a';
  return settings;
}

// A child on a terminal of its own, seen from the terminal's master side. Its owner going
// away kills a child still going and reaps it, and closes the master, so that a failed
// check leaves no process behind and no terminal open.
struct TerminalRun {
  TerminalRun() = default;
  TerminalRun(TerminalRun&& other) noexcept
      : child(std::exchange(other.child, -1)),
        master(std::exchange(other.master, -1)),
        out(std::move(other.out)),
        prompted(other.prompted) {}
  TerminalRun& operator=(TerminalRun&&) = delete;
  ~TerminalRun() {
    if (child > 0) reap(child, false);
    if (master >= 0) close(master);
  }
  pid_t child = -1;  // -1 once reaped
  int master = -1;
  std::string out;        // what the child wrote so far
  bool prompted = false;  // the key wait's prompt has come out
};

const std::string kHitAnyKey = "Hit any key to return to system";

// Starts `count` runs of pipvol at once, each with a run-time error on a terminal of its
// own set to `settings`, and returns as soon as each has shown the key wait's prompt or
// failed to (`prompted` says which). Each wait is then in its pause, unless a loaded
// machine has held this test up past it.
std::vector<TerminalRun> start_key_waits(const termios& settings, size_t count) {
  static const std::string value = "BLASTER=A220 " + std::string(70000, 'x');
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  static const Command command(PIPVOL_EXECUTABLE, {value}, {"2"});
  std::vector<TerminalRun> waits(count);
  for (TerminalRun& wait : waits) {
    termios start = settings;
    wait.child = forkpty(&wait.master, nullptr, &start, &size);
    if (wait.child == 0) {
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      exec_guarded(command);
    }
    if (wait.child < 0) {
      ADD_FAILURE() << "forkpty: " << strerror(errno);
      wait.master = -1;
      return waits;
    }
  }
  for (TerminalRun& wait : waits) {
    while (!(wait.prompted = wait.out.find(kHitAnyKey) != std::string::npos)) {
      if (read_more(wait.master, wait.out, 5000) != Got::kBytes) break;
    }
  }
  return waits;
}

// Reads what is left until the child closes the terminal, then reaps it; one still going
// five seconds after its last byte is killed. The status as waitpid gives it.
int finish(TerminalRun& run) {
  Got got;
  while ((got = read_more(run.master, run.out, 5000)) == Got::kBytes) {
  }
  int status = reap(run.child, got == Got::kEnd);
  run.child = -1;
  return status;
}

tcflag_t local_flags(int master) {
  termios now{};
  tcgetattr(master, &now);
  return now.c_lflag;
}

// The terminal of `run`, once the program has gone, must hold the settings it had before.
void expect_settings_handed_back(const TerminalRun& run, const termios& before) {
  termios after{};
  ASSERT_EQ(tcgetattr(run.master, &after), 0) << strerror(errno);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

// Keys typed early in the pause after the prompt, such as the end of what someone was
// typing when the error came, are dropped, so that they do not end the wait before the
// report has been seen: the wait goes on, and a key typed after the pause ends it with
// exit status 1 and the terminal as it was.
TEST(PipvolProcess, KeysTypedDuringTheKeyWaitsPauseAreDropped) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  struct Case {
    const char* name;
    std::string early;  // typed as soon as the prompt has come
  };
  const Case cases[] = {
      {"one key", "k"},
      // A whole line, which a terminal with line editing hands on even before the wait
      // takes it out of that mode.
      {"keys and a line end", "ab\r"},
  };
  const termios before = cooked_terminal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    [&] {
      // The keys are early only if the wait is still in its pause once they have gone in.
      // A run in which a loaded machine let them go in later shows nothing, and another
      // takes its place.
      std::vector<TerminalRun> waits;
      bool early = false;
      for (int tries = 0; tries < 5 && !early; ++tries) {
        waits = start_key_waits(before, 1);
        ASSERT_TRUE(waits[0].prompted) << waits[0].out;
        ASSERT_EQ(write(waits[0].master, c.early.data(), c.early.size()), static_cast<ssize_t>(c.early.size()));
        early = in_the_pause(waits[0].child);
      }
      ASSERT_TRUE(early) << "in five runs, the keys never went in during the pause";
      TerminalRun& wait = waits[0];
      ASSERT_TRUE(reads_a_key(wait.child)) << "the wait ended on a key typed during its pause";
      EXPECT_EQ(local_flags(wait.master) & (ICANON | ECHO), 0u);  // the wait's own mode
      const char key = 'k';
      ASSERT_EQ(write(wait.master, &key, 1), 1);
      int status = finish(wait);
      expect_settings_handed_back(wait, before);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 1);
    }();
  }
}

// A signal that ends the process during the key wait: the terminal gets back the settings
// it had before the run, and the process ends by that signal. Every run waits at once, so
// the pause is waited out only once.
// A terminal in line mode may hold any read timer: a program before may have left
// "stty min 0 time 0", which only the wait's own mode reads. The wait sets its own, and
// waits for a key all the same.
TEST(PipvolProcess, TheKeyWaitWaitsForAKeyWhateverReadTimerTheTerminalHolds) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  termios before = cooked_terminal();
  before.c_cc[VMIN] = 0;
  before.c_cc[VTIME] = 0;
  std::vector<TerminalRun> waits = start_key_waits(before, 1);
  TerminalRun& wait = waits[0];
  ASSERT_TRUE(wait.prompted) << wait.out;
  ASSERT_TRUE(reads_a_key(wait.child)) << "the wait ended without a key";
  // Two keys at once: the first ends the wait, which takes that one alone (the next test
  // shows that the other stays for the next reader).
  ASSERT_EQ(write(wait.master, "kj", 2), 2);
  int status = finish(wait);
  expect_settings_handed_back(wait, before);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(PipvolProcess, SignalDuringTheKeyWaitRestoresTheTerminal) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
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
      {"broken pipe", 0, SIGPIPE},
      {"alarm", 0, SIGALRM},
      {"user signal 1", 0, SIGUSR1},
      {"user signal 2", 0, SIGUSR2},
  };
  const termios before = cooked_terminal();
  std::vector<TerminalRun> waits = start_key_waits(before, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    TerminalRun& wait = waits[i];
    [&] {
      ASSERT_TRUE(wait.prompted) << wait.out;
      ASSERT_TRUE(reads_a_key(wait.child));
      // The wait really has the terminal in its own mode, so the check below can fail.
      EXPECT_EQ(local_flags(wait.master) & (ICANON | ECHO), 0u);
      bool sent = c.key != 0 ? write(wait.master, &c.key, 1) == 1 : kill(wait.child, c.signal) == 0;
      int status = finish(wait);
      ASSERT_TRUE(sent);
      expect_settings_handed_back(wait, before);
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), c.signal);
    }();
  }
}

// Reads one int from `fd`, waiting at most `timeout_ms`; -1 when none came.
int read_event(int fd, int timeout_ms = 5000) {
  pollfd ready{fd, POLLIN, 0};
  int value = -1;
  if (poll(&ready, 1, timeout_ms) <= 0 || read(fd, &value, sizeof value) != sizeof value) return -1;
  return value;
}

// Polls the terminal behind `master` for up to five seconds until it is in the key wait's
// own mode: no line editing, no echo.
bool reaches_wait_mode(int master) {
  for (int tries = 0; tries < 500; ++tries) {
    if ((local_flags(master) & (ICANON | ECHO)) == 0) return true;
    usleep(10000);
  }
  return false;
}

std::string status_text(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  if (WIFSTOPPED(status)) return "stopped by signal " + std::to_string(WSTOPSIG(status));
  return "status " + std::to_string(status);
}

// The key wait takes its one key: a second typed with it, and the rest of that line, stay
// for whoever reads the terminal next. Here that is the shell that started pipvol, as at a
// prompt: it reads a line once pipvol has ended and prints what it got. A wait that took
// two bytes would leave it the line end alone; one that took them all, nothing to read.
TEST(PipvolProcess, TheKeyWaitLeavesTheNextKeysForTheNextReader) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const Command command("/bin/sh", {"BLASTER=A220 " + std::string(70000, 'x')},
                        {"-c", "\"$0\" 2; echo \"status $?\"; IFS= read -r line; echo \"next reader: [$line]\"",
                         PIPVOL_EXECUTABLE});
  termios settings = cooked_terminal();
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  TerminalRun run;
  run.child = forkpty(&run.master, nullptr, &settings, &size);
  if (run.child == 0) exec_guarded(command);
  ASSERT_GT(run.child, 0) << "forkpty: " << strerror(errno);
  while (!(run.prompted = run.out.find(kHitAnyKey) != std::string::npos)) {
    if (read_more(run.master, run.out, 5000) != Got::kBytes) break;
  }
  ASSERT_TRUE(run.prompted) << run.out;
  // Typed once the wait has dropped what came before: k ends it, "jq" and Enter follow.
  ASSERT_TRUE(reaches_wait_mode(run.master)) << "the wait never took the terminal";
  ASSERT_EQ(write(run.master, "kjq\r", 4), 4);
  int status = finish(run);
  EXPECT_NE(run.out.find("status 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("next reader: [jq]"), std::string::npos) << run.out;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status_text(status);
}

// The stand-in shell's orders to a job it has seen stop.
constexpr char kForegroundOrder = 'f';  // as fg: the job gets the terminal and goes on
constexpr char kBackgroundOrder = 'b';  // as bg: the shell keeps the terminal, in its own mode

struct JobStart {
  const char* name;
  bool in_background;  // the shell keeps the terminal from the start, as for `pipvol 2 &`
  int ignored = 0;     // a signal ignored from the start, as a shell may leave one, or 0
};

// pipvol, with a run-time error, as a job under a small stand-in shell on a terminal of its
// own: the kernel stops only a job with a shell above it in its session. The shell reports
// the job's pid and then each change of its status through `events`, and after each stop
// waits for an order on `orders`. Going away, it kills a job whose end it has not seen,
// then the shell.
struct ShellJob {
  ShellJob() = default;
  ShellJob(const ShellJob&) = delete;
  ShellJob& operator=(const ShellJob&) = delete;
  ~ShellJob() {
    while (job > 0 && !ended && next_event(0) != -1) {
    }
    if (job > 0 && !ended) kill(job, SIGKILL);
    if (events >= 0) close(events);
    if (orders >= 0) close(orders);
  }
  // The job's next status as waitpid gives it, waiting at most `timeout_ms`; -1 if none.
  int next_event(int timeout_ms = 5000) {
    int status = read_event(events, timeout_ms);
    if (status != -1 && !WIFSTOPPED(status)) ended = true;
    return status;
  }
  TerminalRun shell;
  pid_t job = -1;
  int events = -1;
  int orders = -1;
  bool ended = false;  // its end has been reported, so its pid is no longer its own
};

// The stand-in shell, in the child of forkpty. It starts the job in a process group of its
// own, as the terminal's foreground job unless `start` says otherwise; after each stop it
// gives the job the terminal, or takes it and sets its own `shell_mode`, and continues the
// job.
[[noreturn]] void stand_in_shell(const Command& command, const JobStart& start,
                                 const termios& shell_mode, int events, int orders) {
  int go[2];
  if (pipe(go) != 0) _exit(120);
  pid_t job = fork();
  if (job < 0) _exit(122);
  if (job == 0) {
    char ready;
    if (read(go[0], &ready, 1) != 1) _exit(126);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (start.ignored != 0) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigaction(start.ignored, &ignore, nullptr);
    }
    exec_guarded(command);
  }
  setpgid(job, job);
  // Job control lets a shell hand the terminal on and take it back from the background
  // only with SIGTTOU ignored. The job, forked already, keeps the default.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, nullptr);
  if (!start.in_background) tcsetpgrp(STDIN_FILENO, job);
  if (write(events, &job, sizeof job) != sizeof job || write(go[1], "g", 1) != 1) _exit(125);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) _exit(124);
    if (write(events, &status, sizeof status) != sizeof status) _exit(123);
    if (!WIFSTOPPED(status)) _exit(0);
    char order;
    if (read(orders, &order, 1) != 1) _exit(121);
    if (order == kBackgroundOrder) {
      tcsetpgrp(STDIN_FILENO, getpgrp());
      tcsetattr(STDIN_FILENO, TCSANOW, &shell_mode);
    } else {
      tcsetpgrp(STDIN_FILENO, job);
    }
    kill(job, SIGCONT);
  }
}

// Starts one job under a stand-in shell per entry of `starts` at once, each terminal set to
// `settings`, and returns as soon as each job has shown the key wait's prompt or failed to.
std::vector<ShellJob> start_shell_jobs(const termios& settings, const termios& shell_mode,
                                       const std::vector<JobStart>& starts) {
  static const std::string value = "BLASTER=A220 " + std::string(70000, 'x');
  static const Command command(PIPVOL_EXECUTABLE, {value}, {"2"});
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  std::vector<ShellJob> runs(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    ShellJob& run = runs[i];
    int events[2], orders[2];
    if (pipe2(events, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << strerror(errno);
      return runs;
    }
    run.events = events[0];
    if (pipe2(orders, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << strerror(errno);
      close(events[1]);
      return runs;
    }
    run.orders = orders[1];
    termios start = settings;
    run.shell.child = forkpty(&run.shell.master, nullptr, &start, &size);
    if (run.shell.child == 0) {
      close(events[0]);
      close(orders[1]);
      stand_in_shell(command, starts[i], shell_mode, events[1], orders[0]);
    }
    close(events[1]);
    close(orders[0]);
    if (run.shell.child < 0) {
      ADD_FAILURE() << "forkpty: " << strerror(errno);
      run.shell.master = -1;
      return runs;
    }
    run.job = read_event(run.events);
  }
  for (ShellJob& run : runs) {
    while (!(run.shell.prompted = run.shell.out.find(kHitAnyKey) != std::string::npos)) {
      if (read_more(run.shell.master, run.shell.out, 5000) != Got::kBytes) break;
    }
  }
  return runs;
}

// What is done to a job under the stand-in shell, and what must follow.
enum class Act { kNone, kType, kSend, kToForeground, kToBackground };
enum class Then {
  kStops,    // by `signal`
  kWaits,    // the wait goes on, the terminal in the wait's mode
  kNothing,  // not yet: a signal sent to a stopped job waits for it to go on
  kExits,    // with status 1
  kDies,     // by `signal`
};
struct Step {
  Act act;
  int what;  // the key typed or the signal sent
  Then then;
  int signal;
};

// Stops and continues during the key wait, in the foreground and in the background. Each
// time pipvol stops, the terminal holds the settings its holder had: those from before the
// run, or the shell's own once the shell has taken it; each time it goes on in the
// foreground, the wait takes the terminal up again; and however it ends, it leaves the
// terminal as its holder had it. Every run waits at once, so the pause is waited out once.
TEST(PipvolProcess, StopsDuringTheKeyWaitGiveTheTerminalBack) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const Step ctrl_z{Act::kType, '\x1a', Then::kStops, SIGTSTP};
  const Step fg{Act::kToForeground, 0, Then::kWaits, 0};
  // Continued in the background, the wait stops again as a job that wants input does.
  const Step bg{Act::kToBackground, 0, Then::kStops, SIGTTIN};
  const Step key{Act::kType, 'k', Then::kExits, 0};
  const Step ctrl_c{Act::kType, '\x03', Then::kDies, SIGINT};
  const Step ctrl_backslash{Act::kType, '\x1c', Then::kDies, SIGQUIT};
  auto stop = [](int signal) { return Step{Act::kSend, signal, Then::kStops, signal}; };
  auto send_while_stopped = [](int signal) { return Step{Act::kSend, signal, Then::kNothing, 0}; };
  auto end = [](int signal) { return Step{Act::kSend, signal, Then::kDies, signal}; };
  auto fg_ending = [](int signal) { return Step{Act::kToForeground, 0, Then::kDies, signal}; };
  auto bg_ending = [](int signal) { return Step{Act::kToBackground, 0, Then::kDies, signal}; };
  struct Case {
    JobStart start;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {{"Ctrl-Z, fg, key", false}, {ctrl_z, fg, key}},
      {{"Ctrl-Z and fg three times, key", false}, {ctrl_z, fg, ctrl_z, fg, ctrl_z, fg, key}},
      {{"Ctrl-Z, fg, kill -TSTP, fg, Ctrl-C", false}, {ctrl_z, fg, stop(SIGTSTP), fg, ctrl_c}},
      {{"Ctrl-Z, bg, fg, key", false}, {ctrl_z, bg, fg, key}},
      {{"Ctrl-Z, bg, bg, fg, Ctrl-Z, fg, Ctrl-\\", false},
       {ctrl_z, bg, bg, fg, ctrl_z, fg, ctrl_backslash}},
      {{"started in the background, fg, key", true},
       {{Act::kNone, 0, Then::kStops, SIGTTOU}, fg, key}},
      {{"Ctrl-Z, kill -HUP while stopped, fg", false},
       {ctrl_z, send_while_stopped(SIGHUP), fg_ending(SIGHUP)}},
      {{"kill -TTOU, fg, kill -TTIN, fg, Ctrl-C", false},
       {stop(SIGTTOU), fg, stop(SIGTTIN), fg, ctrl_c}},
      {{"kill -TTIN, fg, Ctrl-Z, fg, kill -TTOU, fg, kill -TERM", false},
       {stop(SIGTTIN), fg, ctrl_z, fg, stop(SIGTTOU), fg, end(SIGTERM)}},
      {{"kill -TTOU, bg, fg, key", false}, {stop(SIGTTOU), bg, fg, key}},
      // As kill %1 ends a stopped job: it goes on in the background, the shell keeping the
      // terminal.
      {{"Ctrl-Z, kill -TERM while stopped, bg", false},
       {ctrl_z, send_while_stopped(SIGTERM), bg_ending(SIGTERM)}},
      // Whoever left a stop signal ignored meant the program not to stop by it.
      {{"Ctrl-Z with SIGTSTP ignored, key", false, SIGTSTP},
       {{Act::kType, '\x1a', Then::kWaits, 0}, key}},
      {{"kill -TTOU with SIGTTOU ignored, kill -TTIN, fg, key", false, SIGTTOU},
       {{Act::kSend, SIGTTOU, Then::kWaits, 0}, stop(SIGTTIN), fg, key}},
      // So does an ending signal ignored from the start, as a shell without job control
      // leaves SIGINT and SIGQUIT to a `&` job; the others still end the wait and hand the
      // terminal back.
      {{"Ctrl-C with SIGINT ignored, key", false, SIGINT}, {{Act::kType, '\x03', Then::kWaits, 0}, key}},
      {{"Ctrl-C with SIGINT ignored, kill -TERM", false, SIGINT},
       {{Act::kType, '\x03', Then::kWaits, 0}, end(SIGTERM)}},
      {{"Ctrl-\\ with SIGQUIT ignored, Ctrl-C", false, SIGQUIT},
       {{Act::kType, '\x1c', Then::kWaits, 0}, ctrl_c}},
      {{"kill -TERM with SIGTERM ignored, Ctrl-Z, fg, key", false, SIGTERM},
       {{Act::kSend, SIGTERM, Then::kWaits, 0}, ctrl_z, fg, key}},
      {{"kill -HUP with SIGHUP ignored, key", false, SIGHUP}, {{Act::kSend, SIGHUP, Then::kWaits, 0}, key}},
      {{"kill -PIPE with SIGPIPE ignored, Ctrl-\\", false, SIGPIPE},
       {{Act::kSend, SIGPIPE, Then::kWaits, 0}, ctrl_backslash}},
  };
  const termios before = cooked_terminal();
  // The shell's own settings, unlike those before the run and the wait's. They keep line
  // editing and echo on, so that the wait's mode is never seen where only they are.
  termios shell_mode = before;
  shell_mode.c_lflag &= ~static_cast<tcflag_t>(ECHOE | ECHOK);
  std::vector<JobStart> starts;
  for (const Case& c : cases) starts.push_back(c.start);
  std::vector<ShellJob> runs = start_shell_jobs(before, shell_mode, starts);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.start.name);
    ShellJob& run = runs[i];
    [&] {
      ASSERT_GT(run.job, 0);
      ASSERT_TRUE(run.shell.prompted) << run.shell.out;
      // The wait really has the terminal in its own mode, so the checks below can fail.
      if (!c.start.in_background) {
        ASSERT_TRUE(reaches_wait_mode(run.shell.master));
      }
      const termios* held = &before;
      for (size_t s = 0; s < c.steps.size(); ++s) {
        const Step& step = c.steps[s];
        SCOPED_TRACE("step " + std::to_string(s + 1));
        if (step.then == Then::kExits) {
          int early = run.next_event(200);
          ASSERT_EQ(early, -1) << "before its key, the wait came to " << status_text(early);
        }
        const char byte = static_cast<char>(step.what);
        switch (step.act) {
          case Act::kNone:
            break;
          case Act::kType:
            ASSERT_EQ(write(run.shell.master, &byte, 1), 1);
            break;
          case Act::kSend:
            ASSERT_EQ(kill(run.job, step.what), 0);
            break;
          case Act::kToForeground:
            ASSERT_EQ(write(run.orders, &kForegroundOrder, 1), 1);
            held = &before;
            break;
          case Act::kToBackground:
            ASSERT_EQ(write(run.orders, &kBackgroundOrder, 1), 1);
            held = &shell_mode;
            break;
        }
        if (step.then == Then::kNothing) continue;
        if (step.then == Then::kWaits) {
          ASSERT_TRUE(reaches_wait_mode(run.shell.master));
          continue;
        }
        int status = run.next_event();
        ASSERT_NE(status, -1) << "no change in the job's status";
        if (step.then == Then::kStops) {
          ASSERT_TRUE(WIFSTOPPED(status)) << status_text(status);
          EXPECT_EQ(WSTOPSIG(status), step.signal);
        } else if (step.then == Then::kExits) {
          ASSERT_TRUE(WIFEXITED(status)) << status_text(status);
          EXPECT_EQ(WEXITSTATUS(status), 1);
        } else {
          ASSERT_TRUE(WIFSIGNALED(status)) << status_text(status);
          EXPECT_EQ(WTERMSIG(status), step.signal);
        }
        expect_settings_handed_back(run.shell, *held);
      }
      ASSERT_TRUE(run.ended) << "the steps did not end the job";
      finish(run.shell);
    }();
  }
}

// On a terminal that is not pipvol's controlling one, job control does not guard the
// settings, and an ending signal during the key wait hands them back all the same.
TEST(PipvolProcess, SignalDuringAKeyWaitOnAnotherTerminalRestoresIt) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  static const std::string value = "BLASTER=A220 " + std::string(70000, 'x');
  const Command command(PIPVOL_EXECUTABLE, {value}, {"2"});
  const termios before = cooked_terminal();
  termios start = before;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  TerminalRun wait;
  int slave = -1;
  ASSERT_EQ(openpty(&wait.master, &slave, nullptr, &start, &size), 0) << strerror(errno);
  wait.child = fork();
  if (wait.child == 0) {
    setsid();  // a session of its own, and no controlling terminal in it
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave, stream);
    exec_guarded(command);
  }
  close(slave);
  ASSERT_GT(wait.child, 0) << "fork: " << strerror(errno);
  ASSERT_TRUE(reaches_wait_mode(wait.master));
  ASSERT_EQ(kill(wait.child, SIGTERM), 0);
  int status = finish(wait);
  expect_settings_handed_back(wait, before);
  ASSERT_TRUE(WIFSIGNALED(status)) << status_text(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
