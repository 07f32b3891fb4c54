// Whole files, such as those of /proc, read into memory of their own size.
// posix: may use POSIX calls and the C library's heap.
#include "host/posix/proc_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Room for a PC's /proc files at the first try; each time it fills, it doubles.
constexpr size_t kFirstRoom = 4096;

}  // namespace

long read_whole_file(const char* path, char** bytes) {
  *bytes = nullptr;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  // A /proc file comes in pieces of a page or less, and its size is not known before:
  // read until its end, the room growing as it fills.
  size_t room = kFirstRoom;
  size_t length = 0;
  char* buffer = static_cast<char*>(malloc(room));
  long result = buffer == nullptr ? -ENOMEM : 0;
  while (result == 0) {
    if (length == room) {
      // The length must fit the result: a file of over 1 GiB on a 32-bit system, such as
      // the i386 guest's, is refused.
      if (room > LONG_MAX / 2) {
        result = -EFBIG;
        break;
      }
      char* larger = static_cast<char*>(realloc(buffer, room * 2));
      if (larger == nullptr) {
        result = -ENOMEM;
        break;
      }
      buffer = larger;
      room *= 2;
    }
    ssize_t got = read(fd, buffer + length, room - length);
    if (got < 0) {
      result = -errno;
    } else if (got == 0) {
      break;
    } else {
      length += static_cast<size_t>(got);
    }
  }
  close(fd);
  if (result < 0) {
    free(buffer);
    return result;
  }
  *bytes = buffer;
  return static_cast<long>(length);
}
