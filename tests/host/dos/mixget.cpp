// MIXGET BASE [FILE]: reads mixer register 0x3B through the mixer at BASE (hex) and
// writes it as two hex digits and CR LF to FILE, or to standard output.
// dos test helper.
#include "helpers/dos/helper_text.h"

namespace {
OutputBuffer out;
}

extern "C" [[noreturn]] void dos_main() {
  char base[8], file[80];
  if (!tail_word(0, base, sizeof base)) dos_exit(2);
  uint16_t port = parse_hex(base);
  outb(0x3B, static_cast<uint16_t>(port + 4));
  out.add_hex(inb(static_cast<uint16_t>(port + 5)), 2);
  out.add_line_end();
  uint16_t handle = 1;
  if (tail_word(1, file, sizeof file)) handle = dos_create(file);
  if (handle == 0xFFFF) dos_exit(3);
  out.flush(handle);
  dos_exit(0);
}
