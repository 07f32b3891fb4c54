// MIXSET BASE VALUE: writes VALUE (hex) to mixer register 0x3B through the mixer at
// BASE (hex), so that a later read shows whether anything else wrote it.
// dos test helper.
#include "helpers/dos/helper_text.h"

extern "C" [[noreturn]] void dos_main() {
  char base[8], value[8];
  if (!tail_word(0, base, sizeof base) || !tail_word(1, value, sizeof value)) dos_exit(2);
  uint16_t port = parse_hex(base);
  outb(0x3B, static_cast<uint16_t>(port + 4));
  outb(static_cast<uint8_t>(parse_hex(value)), static_cast<uint16_t>(port + 5));
  dos_exit(0);
}
