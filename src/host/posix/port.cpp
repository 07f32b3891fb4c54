// Port output on Linux: ioperm(2) for exactly the mixer's two ports, then OUT.
// posix: may use POSIX calls; the OUT instruction comes from <sys/io.h>.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "host/platform.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#include <sys/io.h>
#define PIPVOL_HAS_PORT_IO 1
#endif

namespace {

// The port pair granted so far; the logic writes the mixer address port first, so one
// grant of it and the port after it covers both writes.
uint16_t granted_first;
bool granted;

[[noreturn]] void refuse(uint16_t port, const char* reason) {
  fprintf(stderr, "pipvol: cannot write mixer ports 0x%X and 0x%X: %s\n", port,
          static_cast<unsigned>(port + 1), reason);
  end_run(1);
}

}  // namespace

void write_port_byte(uint16_t port, uint8_t value) {
  bool covered = granted && (port == granted_first || port == granted_first + 1);
#ifdef PIPVOL_HAS_PORT_IO
  if (!covered) {
    // A pair from 0xFFFF would end past the last port, which ioperm cannot grant.
    if (port == 0xFFFF) refuse(port, strerror(EINVAL));
    if (ioperm(port, 2, 1) != 0) refuse(port, strerror(errno));
    granted_first = port;
    granted = true;
  }
  outb(value, port);
#else
  (void)covered;
  (void)value;
  refuse(port, "this system has no x86 port I/O");
#endif
}
