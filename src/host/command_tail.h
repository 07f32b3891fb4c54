// Command tail normalisation, as the logic receives the tail.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

/// The most bytes DOS keeps after the program name, carriage return included.
constexpr uint16_t kRawCommandTailSize = 127;

/// The part of a raw tail that the logic sees: leading blanks skipped, cut before the
/// first CR or NUL, and never more than 126 bytes. `raw` holds kRawCommandTailSize bytes.
struct TailSpan {
  uint16_t offset;
  uint16_t length;
};
TailSpan find_command_tail(const uint8_t* raw);

/// Copies `length` tail bytes to `out`, raising a to z to A to Z on the way and leaving
/// every other byte as it is.
void copy_tail_raising_letters(const uint8_t* from, uint16_t length, uint8_t* out);
