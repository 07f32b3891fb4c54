// Runs the native program as a guarded child process.
#include "harness/native/native_run.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/ioctl.h>

#include <sound/asound.h>  // after <sys/ioctl.h>, whose macros it uses

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

// The control requests that change a sound card's mixer: a control's value, and its
// TLV data.
constexpr uint32_t kMixerChangingRequests[] = {SNDRV_CTL_IOCTL_ELEM_WRITE, SNDRV_CTL_IOCTL_TLV_WRITE,
                                               SNDRV_CTL_IOCTL_TLV_COMMAND};

#ifndef SYS_ioperm
constexpr uint32_t SYS_ioperm = 0xFFFFFFFF;
#endif
#ifndef SYS_iopl
constexpr uint32_t SYS_iopl = 0xFFFFFFFF;
#endif

}  // namespace

void refuse_port_access() {
  constexpr uint32_t kDenied = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
  // Built on the stack: this runs in a child of a process with threads, which must not
  // allocate.
  sock_filter filter[32];
  size_t count = 0;
  size_t to_deny[16];  // the jumps to the denying return, whose place comes last
  size_t denials = 0;
  auto statement = [&](uint16_t code, uint32_t k) { filter[count++] = BPF_STMT(code, k); };
  auto deny_if = [&](uint16_t comparison, uint32_t k) {
    to_deny[denials++] = count;
    filter[count++] = BPF_JUMP(BPF_JMP | comparison | BPF_K, k, 0, 0);
  };
#ifdef __x86_64__
  // Calls made under another architecture's numbering are refused outright, and so are
  // those of the x32 numbering, which shares x86-64's architecture.
  statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
  filter[count++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0);
  statement(BPF_RET | BPF_K, kDenied);
  statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
  deny_if(BPF_JGE, 0x40000000);
#else
  statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
#endif
  deny_if(BPF_JEQ, SYS_ioperm);
  deny_if(BPF_JEQ, SYS_iopl);
  // Anything but ioctl is allowed; an ioctl only when its request changes no mixer. The
  // kernel takes the request as 32 bits, the low half of the argument on this
  // little-endian machine.
  filter[count++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 1, 0);
  size_t allow_jump = count;
  statement(BPF_JMP | BPF_JA, 0);
  statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1]));
  for (uint32_t request : kMixerChangingRequests) deny_if(BPF_JEQ, request);
  size_t allow = count;
  statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  size_t deny = count;
  statement(BPF_RET | BPF_K, kDenied);
  filter[allow_jump].k = static_cast<uint32_t>(allow - allow_jump - 1);
  for (size_t i = 0; i < denials; ++i) filter[to_deny[i]].jt = static_cast<uint8_t>(deny - to_deny[i] - 1);

  sock_fprog program{static_cast<unsigned short>(count), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    _exit(126);  // never run the program without the guard
  }
}

Command::Command(const std::string& executable, const std::vector<std::string>& environment,
                 const std::vector<std::string>& arguments)
    : words{executable}, entries(environment) {
  words.insert(words.end(), arguments.begin(), arguments.end());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
}

void exec_guarded(const Command& command) {
  refuse_port_access();
  execve(command.argv[0], command.argv.data(), command.envp.data());
  _exit(127);
}

namespace {

std::string read_all(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

}  // namespace

Outcome run_native(const std::string& executable, const std::vector<std::string>& environment,
                   const std::vector<std::string>& arguments) {
  // Close-on-exec, so that a run started at the same time from another thread does not
  // hold this one's pipes open.
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return Outcome{"", "pipe failed", -1};
  Command command(executable, environment, arguments);

  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(null_input, STDIN_FILENO);
    exec_guarded(command);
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
