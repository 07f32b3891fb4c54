// The native program as a process: crafted environment and arguments in, standard
// output, standard error and exit status out. Port access is always refused here: the
// child runs under a seccomp filter that fails ioperm and iopl, so no test can ever
// reach a real port, whatever the machine allows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Outcome {
  std::string out;
  std::string err;
  int status;
};

void refuse_port_access() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef SYS_ioperm
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioperm, 2, 0),
#else
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xFFFFFFFF, 2, 0),
#endif
#ifdef SYS_iopl
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_iopl, 1, 0),
#else
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xFFFFFFFF, 1, 0),
#endif
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    _exit(126);  // never run the program without the guard
  }
}

std::string read_all(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

// Runs pipvol with exactly `environment` and `arguments`; output goes to pipes.
Outcome run(const std::vector<std::string>& environment, const std::vector<std::string>& arguments) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  std::vector<char*> argv{const_cast<char*>(PIPVOL_EXECUTABLE)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, STDIN_FILENO);
    refuse_port_access();
    execve(PIPVOL_EXECUTABLE, argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Outcome outcome;
  std::thread err_reader([&] { outcome.err = read_all(err[0]); });
  outcome.out = read_all(out[0]);
  err_reader.join();
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

const std::string kUsage =
    "Usage : PIPVOL x \r\n"
    "x is a number between 0 (mute) and 3 (loudest)\r\n"
    "SB Mixer Emulation must be enabled in KNOBS util\r\n"
    "Program uses BLASTER environment variable for the address\r\n";

TEST(PipvolProcess, UsageBranchBytesAndStatus) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string out;
  };
  const std::string no_variable = "No BLASTER variable, assuming A220\r\n";
  const Case cases[] = {
      {"no arguments, no variable", {}, {}, no_variable + kUsage},
      {"two arguments", {"BLASTER=A220 I5 D1 T3"}, {"1", "2"}, kUsage},
      {"argument with a trailing blank", {"BLASTER=A220 I5 D1 T3"}, {"2 "}, kUsage},
      {"too short", {"BLASTER=A220"}, {}, "BLASTER variable is too short to be useful... assuming A220\r\n" + kUsage},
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
