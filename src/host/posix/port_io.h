// The mixer's ports themselves, on Linux: ioperm(2) for exactly two of them, once no driver
// holds them, then OUT.
// posix: may use POSIX calls; the OUT instruction comes from <sys/io.h>.
#pragma once
#include <stdint.h>

/// Why two ports were not granted.
struct PortRefusal {
  enum class Reason {
    kSystem,      // ioperm refused, or the system has no x86 ports: `error` (0 for the latter)
    kUnreadable,  // /proc/ioports could not be read: `error`
    kHidden,      // /proc/ioports shows this process no addresses
    kHeld,        // an entry of /proc/ioports holds one of them: `holder`, `first`..`last`
  } reason;
  int error;
  const char* holder;  // the holder's name, which lasts the run: not NUL-ended
  int holder_length;
  uint32_t first;
  uint32_t last;
};

/// Grants this process `first` and the port after it, when the kernel lets it have them
/// and /proc/ioports shows that no driver holds either: a driver writes its card's
/// mixer under its own lock, and a write of ours between two of its own would land in
/// another register. False, with `refusal` filled in, otherwise.
bool take_free_ports(uint16_t first, PortRefusal& refusal);

/// One 8-bit OUT of `value` to `port`, one that take_free_ports granted.
void out_byte(uint16_t port, uint8_t value);
