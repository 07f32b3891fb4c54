// Guest side of the Linux VM suite: starts a program as another user, as a login would.
// Runs as root inside the QEMU guest only; static, so the guest needs no libraries for it.
#include <grp.h>
#include <linux/capability.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* step) {
  perror(step);
  exit(126);
}

unsigned number(const char* text) { return static_cast<unsigned>(strtoul(text, nullptr, 10)); }

// Keeps CAP_SYS_RAWIO alone across the change of user and the exec: the rights of a
// process that may have ports but is not root.
void keep_raw_io_only() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  data[0].effective = data[0].permitted = data[0].inheritable = 1u << CAP_SYS_RAWIO;
  if (syscall(SYS_capset, &header, data) != 0) fail("run_as: capset");
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_RAWIO, 0, 0) != 0) fail("run_as: ambient");
}

}  // namespace

// run_as UID GID GROUP,GROUP,... none|rawio PROGRAM ARGUMENT...: PROGRAM (looked up in PATH) with that user,
// group and supplementary groups (a single 0 names none), and with no capability, or with
// CAP_SYS_RAWIO alone.
int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: run_as UID GID GROUP,... none|rawio PROGRAM ARGUMENT...\n");
    return 2;
  }
  gid_t groups[16];
  size_t count = 0;
  for (char* group = strtok(argv[3], ","); group != nullptr && count < 16; group = strtok(nullptr, ",")) {
    if (number(group) != 0) groups[count++] = number(group);
  }
  bool raw_io = strcmp(argv[4], "rawio") == 0;
  if (setgroups(count, groups) != 0) fail("run_as: setgroups");
  if (setgid(number(argv[2])) != 0) fail("run_as: setgid");
  if (raw_io && prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) fail("run_as: keepcaps");
  if (setuid(number(argv[1])) != 0) fail("run_as: setuid");
  if (raw_io) keep_raw_io_only();
  execvp(argv[5], argv + 5);
  fail("run_as: exec");
}
