// Which ALSA card sits at a base port, read from the text of /proc/asound/cards. Pure: it
// reads no file, so the tests hand it any text.
// posix: plain text parsing, no system calls.
#pragma once
#include <stddef.h>
#include <stdint.h>

/// A card of /proc/asound/cards: its number, and its long name as a span of the text.
struct CardAtBase {
  bool found;
  unsigned number;              // N of /dev/snd/controlCN
  size_t name_offset;           // the long name, the line under the card's number
  size_t name_length;
};

/// The first card whose long name says it sits "at 0x..." exactly `base` (as the ISA
/// drivers write it: "Sound Blaster 16 at 0x220, irq 5, dma 1&5"); found is false when
/// no card does. 0x22 and 0x2200 name other addresses than 0x220.
CardAtBase find_card_at(const char* text, size_t length, uint16_t base);
