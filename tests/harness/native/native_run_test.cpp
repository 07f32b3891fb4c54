// The guard every native run of pipvol starts under: no port access and no change of a
// sound card's mixer, whatever the machine allows.
#include "harness/native/native_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/io.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/ioctl.h>

#include <sound/asound.h>  // after <sys/ioctl.h>, whose macros it uses

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Runs `call` in a child under the guard: the errno it failed with, 0 when it succeeded.
int errno_under_guard(const std::function<long()>& call) {
  pid_t child = fork();
  if (child == 0) {
    refuse_port_access();
    errno = 0;
    long result = call();
    _exit(result == -1 ? (errno & 0x7F) : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// An ioctl request on /dev/null: where the guard lets it through, the kernel answers that
// /dev/null knows no such request.
long ioctl_on_null(unsigned long request) {
  static snd_ctl_elem_value value;
  int fd = open("/dev/null", O_RDWR);
  return syscall(SYS_ioctl, fd, request, &value);
}

TEST(GuardedRun, PortsAndMixerChangesAreRefused) {
  struct Row {
    const char* call;
    std::function<long()> run;
    int error;
  };
  const Row rows[] = {
      {"ioperm", [] { return static_cast<long>(ioperm(0x224, 2, 1)); }, EPERM},
      {"iopl", [] { return static_cast<long>(iopl(3)); }, EPERM},
      {"a control's write", [] { return ioctl_on_null(SNDRV_CTL_IOCTL_ELEM_WRITE); }, EPERM},
      // The kernel reads the request as 32 bits: bits above them change nothing.
      {"a control's write, high bits set", [] { return ioctl_on_null(SNDRV_CTL_IOCTL_ELEM_WRITE | (1ul << 32)); },
       EPERM},
      {"a control's TLV write", [] { return ioctl_on_null(SNDRV_CTL_IOCTL_TLV_WRITE); }, EPERM},
      {"a control's TLV command", [] { return ioctl_on_null(SNDRV_CTL_IOCTL_TLV_COMMAND); }, EPERM},
      {"the x32 numbering", [] { return syscall(SYS_getpid | 0x40000000); }, EPERM},
      // What only reads goes through to the kernel.
      {"a control's info", [] { return ioctl_on_null(SNDRV_CTL_IOCTL_ELEM_INFO); }, ENOTTY},
      {"a control's read", [] { return ioctl_on_null(SNDRV_CTL_IOCTL_ELEM_READ); }, ENOTTY},
      {"another ioctl", [] { return ioctl_on_null(TCGETS); }, ENOTTY},
      {"getpid", [] { return syscall(SYS_getpid) > 0 ? 0L : -1L; }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    EXPECT_EQ(errno_under_guard(row.run), row.error);
  }
}

}  // namespace
