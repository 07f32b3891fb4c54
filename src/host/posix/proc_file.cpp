// Whole small files, such as those of /proc, read into a buffer the caller owns.
// posix: may use POSIX calls.
#include "host/posix/proc_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

long read_whole_file(const char* path, char* buffer, size_t room) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  // A /proc file comes in pieces of a page or less: read until its end.
  size_t length = 0;
  long result = 0;
  for (;;) {
    if (length == room) {
      char probe;
      ssize_t more = read(fd, &probe, 1);
      result = more == 0 ? static_cast<long>(length) : more < 0 ? -errno : -EFBIG;
      break;
    }
    ssize_t got = read(fd, buffer + length, room - length);
    if (got < 0) {
      result = -errno;
      break;
    }
    if (got == 0) {
      result = static_cast<long>(length);
      break;
    }
    length += static_cast<size_t>(got);
  }
  close(fd);
  return result;
}
