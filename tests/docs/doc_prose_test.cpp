// What the prose of README.md, the manual and the manual page says PIPVOL prints, writes
// and ends with, read out of each document and checked against build/pipvol as a
// process, the in-process program and PIPVOL.COM's image: the exit statuses each lists,
// the diagnostics each quotes, the ports and level bytes each names, and the manual's list
// of every line the program can print.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/native/files.h"
#include "harness/native/native_run.h"
#include "harness/recording/recording_host.h"
#include "tests/fixtures/expected_text.h"

namespace {

const std::string kUsableBlaster = "BLASTER=A220 I5 D1 T3";
const std::string kTooLongBlaster = "BLASTER=A220 " + std::string(70000, 'x');

std::string document(const char* path) {
  std::string text = read_file(path);
  EXPECT_FALSE(text.empty()) << "cannot read " << path;
  return text;
}

// `text` with every run of blanks and line ends made one blank, as a reader takes it.
std::string flowed(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of the manual's section headed `heading` (a line of its own at column 1), up
// to the next such heading.
std::vector<std::string> manual_section(const std::string& manual, const std::string& heading) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : lines_of(manual)) {
    bool is_heading = !line.empty() && line[0] != ' ';
    if (is_heading) inside = line == heading;
    else if (inside) section.push_back(line);
  }
  return section;
}

// The manual page's section .SH `name`, its requests turned to the text they set: a font
// request's words stand, \- is a hyphen, other requests go. A .TP entry's tag line comes
// after a line that holds only ".TP".
std::vector<std::string> man_section(const std::string& page, const std::string& name) {
  std::vector<std::string> section;
  bool inside = false;
  for (std::string line : lines_of(page)) {
    if (line.rfind(".SH ", 0) == 0) {
      inside = line == ".SH " + name;
      continue;
    }
    if (!inside) continue;
    for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
    if (line == ".TP") {
      section.push_back(line);
    } else if (line.rfind(".B ", 0) == 0 || line.rfind(".BR ", 0) == 0 || line.rfind(".I ", 0) == 0 ||
               line.rfind(".IR ", 0) == 0) {
      std::string words = line.substr(line.find(' ') + 1);
      words.erase(std::remove(words.begin(), words.end(), '"'), words.end());
      section.push_back(words);
    } else if (line.empty() || line[0] != '.') {
      section.push_back(line);
    }
  }
  return section;
}

// ---- Runs of build/pipvol ----------------------------------------------------------------

// Where standard output goes: a pipe; /dev/full; a pipe whose reader has gone before
// pipvol starts, with SIGPIPE at its default, as a shell leaves it, or ignored, as one
// started with it ignored passes that on.
enum class Out { kPipe, kFullDisk, kReaderGone, kReaderGoneSigpipeIgnored };

// build/pipvol under the tests' port guard, standard output on `out`, SIGPIPE ignored only
// for kReaderGoneSigpipeIgnored. `port_errno`, when not 0, is what ioperm and iopl fail
// with instead of the guard's EPERM: ENOSYS stands for a kernel without port access. They
// fail either way.
Outcome run_pipvol(const std::vector<std::string>& environment, const std::vector<std::string>& arguments,
                   Out out = Out::kPipe, int port_errno = 0) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return Outcome{"", "pipe failed", -1};
  bool reader_gone = out == Out::kReaderGone || out == Out::kReaderGoneSigpipeIgnored;
  if (reader_gone) close(out_pipe[0]);
  Command command(PIPVOL_EXECUTABLE, environment, arguments);
  pid_t child = fork();
  if (child == 0) {
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(out == Out::kFullDisk ? open("/dev/full", O_WRONLY) : out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    signal(SIGPIPE, out == Out::kReaderGoneSigpipeIgnored ? SIG_IGN : SIG_DFL);
    if (port_errno == 0) exec_guarded(command);
    refuse_port_access();
    // A filter added later decides a call that two filters fail alike: this one's errno.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioperm, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_iopl, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(port_errno) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) _exit(126);
    execve(command.argv[0], command.argv.data(), command.envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  Outcome outcome{"", "", -1};
  char buffer[4096];
  if (!reader_gone) {
    for (ssize_t n; (n = read(out_pipe[0], buffer, sizeof buffer)) > 0;) outcome.out.append(buffer, static_cast<size_t>(n));
    close(out_pipe[0]);
  }
  for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) > 0;) outcome.err.append(buffer, static_cast<size_t>(n));
  close(err_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// build/pipvol as a shell runs `pipvol ARGUMENTS`, its standard output a pipe whose reader
// has gone before it starts: /bin/sh (SIGPIPE at its default, or ignored by `trap '' PIPE`
// first) starts it under the port guard, and after it writes "status" and the $? it saw to
// standard error, which the outcome holds with pipvol's own.
Outcome run_from_shell(bool sigpipe_ignored, const std::vector<std::string>& arguments) {
  std::string script = sigpipe_ignored ? "trap '' PIPE; " : "";
  script += "\"$0\" \"$@\"; echo \"status $?\" >&2";
  std::vector<std::string> words = {"-c", script, PIPVOL_EXECUTABLE};
  words.insert(words.end(), arguments.begin(), arguments.end());
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return Outcome{"", "pipe failed", -1};
  close(out_pipe[0]);
  Command command("/bin/sh", {kUsableBlaster}, words);
  pid_t child = fork();
  if (child == 0) {
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);  // a shell that was not started with it ignored
    exec_guarded(command);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  Outcome outcome{"", "", -1};
  char buffer[4096];
  for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) > 0;) outcome.err.append(buffer, static_cast<size_t>(n));
  close(err_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// ---- Exit statuses -------------------------------------------------------------------------

// What a row of a document's list of exit statuses is checked by.
enum class Check {
  kLevelSet,         // the in-process program sets a level: build/pipvol may not here
  kUsageText,        // build/pipvol with two arguments
  kUsageForAnOption, // build/pipvol --help: no option, only two characters
  kVersion,          // build/pipvol --version, the one option
  kPortsRefused,     // build/pipvol with the ports refused
  kStringSpace,      // build/pipvol with a BLASTER value that does not fit
  kFullDisk,         // build/pipvol with standard output on /dev/full
  kElsewhere,        // only PIPVOL.COM, or a Linux VM's card, can show it: `where` names the test
};

struct StatusRow {
  const char* phrase;  // words of the status's entry that state this case
  int status;
  Check check;
  const char* where = "";
};

Outcome run_check(Check check) {
  switch (check) {
    case Check::kLevelSet: {
      RunResult run = run_program(RunSetup{{kUsableBlaster}, " 2"});
      EXPECT_EQ(run.port_writes.size(), 2u) << "no level set";
      return Outcome{run.output, "", run.exit_status};
    }
    case Check::kUsageText: return run_pipvol({kUsableBlaster}, {"2", "3"});
    case Check::kUsageForAnOption: return run_pipvol({kUsableBlaster}, {"--help"});
    case Check::kVersion: return run_pipvol({kUsableBlaster}, {"--version"});
    case Check::kPortsRefused: return run_pipvol({kUsableBlaster}, {"2"});
    case Check::kStringSpace: return run_pipvol({kTooLongBlaster}, {"2"});
    case Check::kFullDisk: return run_pipvol({kUsableBlaster}, {"2", "3"}, Out::kFullDisk);
    case Check::kElsewhere: break;
  }
  return Outcome{"", "", -1};
}

// The entries of a list of exit statuses: each status with its text, flowed. In the
// manual an entry's line starts with two blanks, the status and two blanks; in the manual
// page (`after_tp`) the status is the tag line after a .TP.
std::vector<std::pair<int, std::string>> status_entries(const std::vector<std::string>& lines, bool after_tp) {
  std::vector<std::pair<int, std::string>> entries;
  bool tag_next = false;
  for (const std::string& line : lines) {
    if (after_tp && line == ".TP") {
      tag_next = true;
      continue;
    }
    std::smatch m;
    if (after_tp ? tag_next && std::regex_match(line, m, std::regex("([0-9]+)"))
                 : std::regex_match(line, m, std::regex("  ([0-9]+)  (.*)"))) {
      entries.emplace_back(std::stoi(m[1]), after_tp ? "" : std::string(m[2]));
    } else if (!entries.empty()) {
      entries.back().second += " " + line;
    }
    tag_next = false;
  }
  for (auto& entry : entries) entry.second = flowed(entry.second);
  return entries;
}

// The clauses of `text` at the top level: split at ", " and ", or " outside parentheses,
// up to the first ':' or '.' outside them.
std::vector<std::string> top_level_clauses(const std::string& text) {
  std::vector<std::string> clauses(1);
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    bool sentence_end = c == '.' && (i + 1 == text.size() || text[i + 1] == ' ');
    if (depth == 0 && (c == ':' || sentence_end)) break;
    if (depth == 0 && c == ',') {
      clauses.emplace_back();
      i += text.compare(i, 5, ", or ") == 0 ? 4 : 1;
      continue;
    }
    clauses.back() += c;
  }
  // The manual's list joins its last two causes with " or " alone.
  std::vector<std::string> split;
  for (std::string clause : clauses) {
    if (clause.rfind("or ", 0) == 0) clause = clause.substr(3);
    size_t or_at = clause.find(" or ");
    if (or_at != std::string::npos && clause.find('(') == std::string::npos) {
      split.push_back(clause.substr(0, or_at));
      split.push_back(clause.substr(or_at + 4));
    } else {
      split.push_back(clause);
    }
  }
  return split;
}

void check_status_list(const char* name, const std::vector<std::pair<int, std::string>>& entries,
                       const std::vector<StatusRow>& rows, bool stderr_says_why) {
  SCOPED_TRACE(name);
  std::set<int> statuses;
  for (const auto& entry : entries) statuses.insert(entry.first);
  EXPECT_EQ(statuses, (std::set<int>{0, 1})) << "PIPVOL ends with 0 or 1 alone";
  for (const StatusRow& row : rows) {
    SCOPED_TRACE(row.phrase);
    bool stated = false;
    for (const auto& entry : entries) stated = stated || (entry.first == row.status && entry.second.find(row.phrase) != std::string::npos);
    EXPECT_TRUE(stated) << "the list does not give status " << row.status << " for \"" << row.phrase << '"';
    if (row.check == Check::kElsewhere) continue;
    Outcome outcome = run_check(row.check);
    EXPECT_EQ(outcome.status, row.status) << outcome.out << outcome.err;
    if (stderr_says_why && row.status == 1) {
      // "Standard error says why, but for the string space, whose report goes to standard
      // output": one line on standard error, or none and the report.
      if (row.check == Check::kStringSpace) {
        EXPECT_EQ(outcome.err, "");
        EXPECT_NE(outcome.out.find("Out of string space"), std::string::npos) << outcome.out;
      } else {
        EXPECT_EQ(outcome.err.rfind("pipvol: ", 0), 0u) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
      }
    }
  }
  // Every cause a status-1 entry gives is one of the rows: a cause added to a document
  // without a check of its own fails here.
  for (const auto& entry : entries) {
    if (entry.first != 1) continue;
    for (const std::string& clause : top_level_clauses(entry.second)) {
      bool checked = false;
      for (const StatusRow& row : rows) checked = checked || (row.status == 1 && clause.find(row.phrase) != std::string::npos);
      EXPECT_TRUE(checked) << "no row checks the cause \"" << clause << '"';
    }
  }
}

TEST(DocProse, ExitStatusesAreTheOnesTheDocumentsList) {
  const std::string manual = document(PIPVOL_MANUAL);
  const std::string page = document(PIPVOL_MAN_PAGE);
  check_status_list("the manual's Exit codes", status_entries(manual_section(manual, "Exit codes"), false),
                    {
                        {"the level was set", 0, Check::kLevelSet},
                        {"the usage text was shown", 0, Check::kUsageText},
                        {"Out of string space", 1, Check::kStringSpace},
                        {"Not enough memory", 1, Check::kElsewhere,
                         "dosbox: PipvolInDosbox.MemoryLadderFromRefusalToUsage; pipvol_startup_tests"},
                        {"DOS older than 2.10", 1, Check::kElsewhere, "dosbox: PipvolInDosbox.DosBelowTwoTenIsRefused"},
                        {"a processor before the 386", 1, Check::kElsewhere,
                         "pipvol_startup_tests: Table/StartupBeforeTheProcessorIsKnown.*On8086*, *On286*"},
                        {"output that could not be written in full", 1, Check::kFullDisk},
                        {"on a full disk ends with 1, the level set all the same", 1, Check::kElsewhere,
                         "dosbox: PipvolInDosbox.LostOutputEndsWithStatusOne"},
                    },
                    false);
  check_status_list("the manual page's EXIT STATUS", status_entries(man_section(page, "EXIT STATUS"), true),
                    {
                        {"The level was set", 0, Check::kLevelSet},
                        {"the usage text was printed", 0, Check::kUsageText},
                        // OPTIONS: "Nothing else is an option".
                        {"the usage text was printed", 0, Check::kUsageForAnOption},
                        {"the version was printed (--version)", 0, Check::kVersion},
                        {"The level could not go the way settled", 1, Check::kPortsRefused},
                        {"the ports could not be had", 1, Check::kPortsRefused},
                        {"the driver's control could not be used", 1, Check::kElsewhere,
                         "linux_vm: the i386 guest's driver cases"},
                        {"too long to hold (\"Out of string space\")", 1, Check::kStringSpace},
                        {"could not be written in full (a full disk", 1, Check::kFullDisk},
                        {"where the ports were written first, the level is set all the same", 1, Check::kElsewhere,
                         "dosbox: PipvolInDosbox.LostOutputEndsWithStatusOne"},
                    },
                    true);
}

// ---- Diagnostics -------------------------------------------------------------------------

// The lines of an indented block of README.md that start with "pipvol: ", and the inline
// quotes `pipvol: ...`.
std::vector<std::string> readme_diagnostics(const std::string& readme) {
  std::vector<std::string> quoted;
  for (const std::string& line : lines_of(readme)) {
    if (line.rfind("    pipvol: ", 0) == 0) quoted.push_back(line.substr(4));
  }
  std::string text = flowed(readme);
  for (size_t at = 0; (at = text.find("`pipvol: ", at)) != std::string::npos; ++at) {
    quoted.push_back(text.substr(at + 1, text.find('`', at + 1) - at - 1));
  }
  return quoted;
}

// The messages of the manual page's DIAGNOSTICS example, a message's later lines indented
// by two blanks; the page says the long one is one line.
std::vector<std::string> man_diagnostics(const std::string& page) {
  std::vector<std::string> quoted;
  bool inside = false;
  for (std::string line : lines_of(page)) {
    for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
    if (line == ".EX") inside = true;
    else if (line == ".EE") inside = false;
    else if (inside && line.rfind("  ", 0) == 0 && !quoted.empty()) quoted.back() += " " + line.substr(2);
    else if (inside && line.rfind("pipvol: ", 0) == 0) quoted.push_back(line);
  }
  return quoted;
}

// A quoted message as build/pipvol gives it here, from what the message itself names;
// empty where only a Linux VM's card can give it (linux_vm's driver cases run it).
Outcome produce(const std::string& message) {
  std::smatch m;
  if (std::regex_match(message, m, std::regex("pipvol: cannot write mixer ports 0x([0-9A-F]+) and 0x[0-9A-F]+: (.*)"))) {
    // The first port is the base + 4.
    char blaster[64];
    snprintf(blaster, sizeof blaster, "BLASTER=A%03lX I5 D1 T3", std::stoul(m[1], nullptr, 16) - 4);
    int error = m[2] == "Operation not permitted" ? EPERM : m[2] == "Function not implemented" ? ENOSYS : -1;
    EXPECT_NE(error, -1) << "no way to make the ports fail with " << m[2];
    if (error == -1) return Outcome{"", "", -1};
    return run_pipvol({blaster}, {"2"}, Out::kPipe, error == EPERM ? 0 : error);
  }
  if (message == "pipvol: cannot write standard output: No space left on device") {
    return run_pipvol({kUsableBlaster}, {"2", "3"}, Out::kFullDisk);
  }
  if (message == "pipvol: cannot write standard output: Broken pipe") {
    return run_pipvol({kUsableBlaster}, {"2", "3"}, Out::kReaderGoneSigpipeIgnored);
  }
  return Outcome{"", "", -2};
}

TEST(DocProse, QuotedDiagnosticsAreWhatPipvolSays) {
  const std::string readme = document(PIPVOL_README);
  const std::string page = document(PIPVOL_MAN_PAGE);
  struct Quotes {
    const char* name;
    std::vector<std::string> messages;
    std::string text;  // where the reasons on the ports are named
  };
  const Quotes documents[] = {{"README.md", readme_diagnostics(readme), flowed(readme)},
                              {"pipvol.1", man_diagnostics(page), flowed(page)}};
  // The driver's refusal, which only a Linux VM's card gives, is quoted alike in both.
  auto driver_refusal = [](const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
      if (message.rfind("pipvol: cannot set the speaker volume", 0) == 0) return message;
    }
    return std::string();
  };
  EXPECT_NE(driver_refusal(documents[0].messages), "");
  EXPECT_EQ(driver_refusal(documents[0].messages), driver_refusal(documents[1].messages));
  for (const Quotes& quotes : documents) {
    SCOPED_TRACE(quotes.name);
    std::vector<std::string> messages = quotes.messages;
    EXPECT_GE(messages.size(), 3u) << "fewer quoted messages than the document has";
    // The reasons each document names for the ports, quoted its own way, as pipvol gives
    // them: "means the process may not have them" and "the kernel offers no port access".
    for (const char* reason : {"Operation not permitted", "Function not implemented"}) {
      bool named = quotes.text.find(std::string("`") + reason + "`") != std::string::npos ||
                   quotes.text.find(std::string("\"") + reason + "\"") != std::string::npos;
      EXPECT_TRUE(named) << reason << " is not named";
      messages.push_back(std::string("pipvol: cannot write mixer ports 0x224 and 0x225: ") + reason);
    }
    for (const std::string& message : messages) {
      SCOPED_TRACE(message);
      Outcome outcome = produce(message);
      if (outcome.status == -2) {
        // linux_vm: LinuxVm cases of the i386 guest with the SB16 driver give this one.
        EXPECT_EQ(message.rfind("pipvol: cannot set the speaker volume through /dev/snd/controlC", 0), 0u)
            << "no way to give this message here";
        continue;
      }
      // "standard error says why in one line, and the exit status is 1"; nothing is
      // written, so no confirmation comes out either.
      EXPECT_EQ(outcome.err, message + "\n");
      EXPECT_EQ(outcome.status, 1);
      if (message.find("mixer ports") != std::string::npos) {
        EXPECT_EQ(outcome.out, "");
      }
    }
  }
}

// What README.md and the manual page's EXIT STATUS say of output into a pipe whose reader
// has gone, against pipvol run into one from a shell: as the shell leaves SIGPIPE, that
// signal ends it, silent, and the shell's $? is 141; with SIGPIPE ignored it ends with
// status 1 and says why. Neither document counts a closed pipe among the status-1 causes.
TEST(DocProse, AClosedPipeEndsPipvolAsTheDocumentsSay) {
  const std::string readme = flowed(document(PIPVOL_README));
  std::string exit_status;
  for (const std::string& line : man_section(document(PIPVOL_MAN_PAGE), "EXIT STATUS")) exit_status += line + " ";
  const std::pair<const char*, std::string> documents[] = {{"README.md", readme},
                                                           {"pipvol.1", flowed(exit_status)}};
  for (const auto& [name, text] : documents) {
    SCOPED_TRACE(name);
    for (const char* claim : {"Into a pipe whose reader has gone, ",
                              " ends as Unix programs do there: the signal SIGPIPE ends it, with nothing on standard "
                              "error (a shell gives status 141); only where SIGPIPE is ignored does it end with "
                              "status 1 and ",
                              "cannot write standard output: Broken pipe"}) {
      EXPECT_NE(text.find(claim), std::string::npos) << "no \"" << claim << "\" in: " << text;
    }
    EXPECT_EQ(text.find("a closed pipe"), std::string::npos) << text;
  }
  Outcome by_default = run_from_shell(false, {"2", "3"});
  EXPECT_EQ(by_default.err, "status 141\n");
  EXPECT_EQ(by_default.status, 0);
  Outcome ignored = run_from_shell(true, {"2", "3"});
  EXPECT_EQ(ignored.err, "pipvol: cannot write standard output: Broken pipe\nstatus 1\n");
  EXPECT_EQ(ignored.status, 0);
}

// ---- Ports and level bytes -------------------------------------------------------------

struct MixerFacts {
  const char* name;
  std::string text;
  std::regex pattern;  // register; address and data port offsets; level bytes, if named
  bool has_bytes;
};

uint8_t hex_byte(const std::string& digits) { return static_cast<uint8_t>(std::stoul(digits, nullptr, 16)); }

TEST(DocProse, PortsAndLevelBytesAreTheOnesTheDocumentsName) {
  const MixerFacts documents[] = {
      {"README.md", flowed(document(PIPVOL_README)),
       std::regex("writes mixer register 0x([0-9A-F]{2}) \\(speaker volume\\) through the mixer ports at the "
                  "card's base address \\+ ([0-9]) \\(register number\\) and \\+ ([0-9]) \\(level byte "
                  "0x([0-9A-F]{2}), 0x([0-9A-F]{2}), 0x([0-9A-F]{2}) or 0x([0-9A-F]{2})\\)"),
       true},
      {"pipvol.1", flowed(document(PIPVOL_MAN_PAGE)),
       std::regex("mixer register ([0-9A-F]{2})h, the speaker volume, as its level byte ([0-9A-F]{2})h, "
                  "([0-9A-F]{2})h, ([0-9A-F]{2})h or ([0-9A-F]{2})h: the register number to the mixer address "
                  "port at the card's base address \\+ ([0-9]), then the level byte to the mixer data port at "
                  "base \\+ ([0-9])"),
       true},
      {"pipvol.txt", flowed(document(PIPVOL_MANUAL)),
       std::regex("writes the speaker volume register \\(mixer register ([0-9A-F]{2})h\\) through the Sound "
                  "Blaster mixer ports at the card's base address \\+ ([0-9]) and \\+ ([0-9])"),
       false},
  };
  for (const MixerFacts& facts : documents) {
    SCOPED_TRACE(facts.name);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(facts.text, m, facts.pattern)) << "the sentence on the ports is not there";
    const bool page = std::string(facts.name) == "pipvol.1";
    uint8_t reg = hex_byte(m[1]);
    const unsigned address_offset = static_cast<unsigned>(std::stoul(m[page ? 6 : 2]));
    const unsigned data_offset = static_cast<unsigned>(std::stoul(m[page ? 7 : 3]));
    for (unsigned base : {0x220u, 0x240u, 0x2E0u}) {
      char blaster[64];
      snprintf(blaster, sizeof blaster, "BLASTER=A%03X I5 D1 T3", base);
      for (size_t level = 0; level <= 3; ++level) {
        SCOPED_TRACE(std::string(blaster) + ", level " + std::to_string(level));
        RunResult run = run_program(RunSetup{{blaster}, " " + std::to_string(level)});
        ASSERT_EQ(run.port_writes.size(), 2u);
        EXPECT_EQ(run.port_writes[0].port, base + address_offset);
        EXPECT_EQ(run.port_writes[0].value, reg);
        EXPECT_EQ(run.port_writes[1].port, base + data_offset);
        if (facts.has_bytes) {
          EXPECT_EQ(run.port_writes[1].value, hex_byte(m[(page ? 2u : 4u) + level]));
        }
      }
    }
  }
}

// ---- The manual's list of every line -------------------------------------------------------

// The lines the manual's Messages section lists: those indented two blanks (what each means
// is indented four), each without the double quotes around it that show a closing blank.
std::set<std::string> manual_message_lines(const std::string& manual) {
  std::set<std::string> listed;
  std::vector<std::string> section = manual_section(manual, "Messages");
  // The first paragraph says what the list is.
  size_t first = 0;
  while (first < section.size() && !section[first].empty()) ++first;
  for (size_t i = first; i < section.size(); ++i) {
    std::string line = section[i];
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    line = line.substr(2);
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
    listed.insert(line);
  }
  return listed;
}

// The CR LF lines of `output`, a run-time error report's place masked as SSSS:OOOO.
std::vector<std::string> output_lines(const std::string& output) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = output.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = output.substr(at, end - at);
    line = std::regex_replace(line, std::regex("at address [0-9A-F]{4}:[0-9A-F]{4}$"), "at address SSSS:OOOO");
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Every line build/pipvol and the in-process program print here: the usage text, each
// notice, the level 2 line the manual quotes, the run-time error report.
std::set<std::string> printed_here() {
  std::set<std::string> printed;
  std::vector<std::string> outputs = {
      run_pipvol({kUsableBlaster}, {}).out,
      run_pipvol({}, {}).out,
      run_pipvol({"BLASTER=A220"}, {}).out,
      run_pipvol({"BLASTER=A300 I5 D1 T3"}, {}).out,
      run_pipvol({kTooLongBlaster}, {"2"}).out,
      run_program(RunSetup{{kUsableBlaster}, " 2"}).output,
  };
  for (const std::string& output : outputs) {
    for (const std::string& line : output_lines(output)) printed.insert(line);
  }
  return printed;
}

TEST(DocProse, TheManualListsEveryLinePrintedHere) {
  std::set<std::string> listed = manual_message_lines(document(PIPVOL_MANUAL));
  std::set<std::string> printed = printed_here();
  EXPECT_EQ(printed.size(), 9u);  // the usage text's four, three notices, level 2, the report
  for (const std::string& line : printed) EXPECT_EQ(listed.count(line), 1u) << "the manual does not list: " << line;
}

// README's table of notices names the three the manual lists, and no other.
TEST(DocProse, ReadmesNoticesAreTheThreePipvolPrints) {
  std::string readme = document(PIPVOL_README);
  std::set<std::string> table;
  for (const std::string& line : lines_of(readme)) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex("\\| `([^`]*)` \\| .* \\|")) && line.find("A220") != std::string::npos) {
      table.insert(m[1]);
    }
  }
  std::set<std::string> notices;
  for (const std::string& notice : {kNoVariableNotice, kTooShortNotice, kNoAddressNotice}) {
    notices.insert(notice.substr(0, notice.size() - 2));
  }
  EXPECT_EQ(table, notices);
  std::set<std::string> printed = printed_here();
  std::set<std::string> listed = manual_message_lines(document(PIPVOL_MANUAL));
  for (const std::string& notice : table) {
    EXPECT_EQ(printed.count(notice), 1u) << notice;
    EXPECT_EQ(listed.count(notice), 1u) << notice;
  }
}

#ifdef PIPVOL_COM
// The texts PIPVOL.COM holds: runs of printable characters with at least two blanks and
// eight letters, each from its first letter on (a byte of code may stand before it).
std::vector<std::string> image_texts(const std::string& image) {
  std::vector<std::string> texts;
  for (size_t at = 0; at < image.size();) {
    size_t end = at;
    while (end < image.size() && image[end] >= 0x20 && image[end] <= 0x7E) ++end;
    std::string run = image.substr(at, end - at);
    at = end + 1;
    size_t letter = run.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    if (letter == std::string::npos) continue;
    run = run.substr(letter);
    int blanks = static_cast<int>(std::count(run.begin(), run.end(), ' '));
    int letters = static_cast<int>(std::count_if(run.begin(), run.end(), [](char c) { return isalpha(static_cast<unsigned char>(c)); }));
    if (blanks >= 2 && letters >= 8) texts.push_back(run);
  }
  return texts;
}

// "Every line PIPVOL can print ... It is listed so that this list holds every line the
// program contains": each text of the program's image stands in a line the manual lists,
// and each line listed holds a text of the image, those only PIPVOL.COM can print
// (the start-up's refusals, the key wait's prompt, the report it cannot make) included.
TEST(DocProse, TheManualListsEveryLineTheProgramHolds) {
  std::set<std::string> listed = manual_message_lines(document(PIPVOL_MANUAL));
  std::vector<std::string> texts = image_texts(read_file(PIPVOL_COM));
  ASSERT_GE(texts.size(), 10u) << "too few texts read from " << PIPVOL_COM;
  for (const std::string& text : texts) {
    bool found = false;
    for (const std::string& line : listed) found = found || line.find(text) != std::string::npos;
    EXPECT_TRUE(found) << "the manual does not list the image's \"" << text << '"';
  }
  for (const std::string& line : listed) {
    bool holds = false;
    for (const std::string& text : texts) holds = holds || line.find(text) != std::string::npos;
    EXPECT_TRUE(holds) << "the image holds no text of the listed \"" << line << '"';
  }
}

// README: "(386 or later, DOS 2.10 or later, at most 3,700 bytes)"; CONTRIBUTING:
// "-DPIPVOL_COM_SIZE_LIMIT=BYTES (3700 by default)".
TEST(DocProse, TheImageIsNoLargerThanReadmeSays) {
  std::string readme = flowed(document(PIPVOL_README));
  std::string guide = flowed(document(PIPVOL_CONTRIBUTING));
  std::smatch most, setting;
  ASSERT_TRUE(std::regex_search(readme, most, std::regex("at most ([0-9]),([0-9]{3}) bytes\\)")));
  ASSERT_TRUE(std::regex_search(guide, setting, std::regex("`-DPIPVOL_COM_SIZE_LIMIT=BYTES` \\(([0-9]+) by default\\)")));
  EXPECT_EQ(std::string(most[1]) + std::string(most[2]), std::string(setting[1]));
  EXPECT_LE(read_file(PIPVOL_COM).size(), std::stoul(setting[1]));
}
#endif

}  // namespace
