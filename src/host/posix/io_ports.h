// Who holds a range of I/O ports, read from the text of /proc/ioports. Pure: it reads no
// file, so the tests hand it any text.
// posix: plain text parsing, no system calls.
#pragma once
#include <stddef.h>
#include <stdint.h>

/// What /proc/ioports says about a range of ports.
struct PortHolder {
  enum class Kind {
    kFree,    // no entry that holds ports covers any port of the range (the first, so {} is it)
    kHeld,    // an entry holds one of them: `name`, `first` and `last` are its own
    kHidden,  // every entry reads 0000-0000: the kernel shows the addresses to CAP_SYS_ADMIN only
  } kind;
  size_t name_offset;
  size_t name_length;
  uint32_t first;
  uint32_t last;
};

/// The holder of any port of `first`..`last`. Entries nest (a bus window lists the
/// entries inside it, indented two blanks deeper), and one that contains others is a
/// container, not a holder: only an entry with nothing inside it holds its ports. The
/// first such entry that overlaps the range is given.
PortHolder find_port_holder(const char* text, size_t length, uint16_t first, uint16_t last);
