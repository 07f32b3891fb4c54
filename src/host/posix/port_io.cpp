// The mixer's ports themselves, on Linux: ioperm(2) for exactly two of them, once no driver
// holds them, then OUT.
// posix: may use POSIX calls; the OUT instruction comes from <sys/io.h>.
#include "host/posix/port_io.h"

#include <errno.h>

#include "host/posix/io_ports.h"
#include "host/posix/proc_file.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#include <sys/io.h>
#define PIPVOL_HAS_PORT_IO 1
#endif

namespace {

// /proc/ioports, read whole, and kept for the run: a refusal names the holder by its line.
char* ioports = nullptr;

}  // namespace

bool take_free_ports(uint16_t first, PortRefusal& refusal) {
  refusal = PortRefusal{};  // kSystem, until a later step says otherwise
#ifdef PIPVOL_HAS_PORT_IO
  // The grant comes first (a pair from 0xFFFF, which would end past the last port, the
  // kernel refuses as an invalid argument): where the kernel refuses it, that is the answer, whoever holds
  // the ports; /proc/ioports shows its addresses to too few for it to come first.
  if (ioperm(first, 2, 1) != 0) {
    refusal.error = errno;
    return false;
  }
  long length = read_whole_file("/proc/ioports", &ioports);
  if (length < 0) {
    refusal.reason = PortRefusal::Reason::kUnreadable;
    refusal.error = static_cast<int>(-length);
    return false;
  }
  uint16_t last = static_cast<uint16_t>(first + 1);
  PortHolder holder = find_port_holder(ioports, static_cast<size_t>(length), first, last);
  if (holder.kind == PortHolder::Kind::kHidden) {
    refusal.reason = PortRefusal::Reason::kHidden;
    return false;
  }
  if (holder.kind == PortHolder::Kind::kHeld) {
    refusal.reason = PortRefusal::Reason::kHeld;
    refusal.holder = ioports + holder.name_offset;
    refusal.holder_length = static_cast<int>(holder.name_length);
    refusal.first = holder.first;
    refusal.last = holder.last;
    return false;
  }
  return true;
#else
  (void)first;
  return false;
#endif
}

void out_byte(uint16_t port, uint8_t value) {
#ifdef PIPVOL_HAS_PORT_IO
  outb(value, port);
#else
  (void)port;
  (void)value;
#endif
}
