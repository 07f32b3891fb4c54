// Command tail normalisation: blanks only are skipped, ASCII letters only are raised.
// portable: no OS headers, no assembly, no heap.
#include "host/command_tail.h"

namespace {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kCarriageReturn = 0x0D;

}  // namespace

TailSpan find_command_tail(const uint8_t* raw) {
  // The last byte of the raw area can only be the carriage return DOS puts there.
  constexpr uint16_t kLimit = kRawCommandTailSize - 1;
  uint16_t start = 0;
  while (start < kLimit && raw[start] == kBlank) ++start;
  uint16_t end = start;
  while (end < kLimit && raw[end] != kCarriageReturn && raw[end] != 0) ++end;
  return TailSpan{start, static_cast<uint16_t>(end - start)};
}

void copy_tail_raising_letters(const uint8_t* from, uint16_t length, uint8_t* out) {
  for (uint16_t i = 0; i < length; ++i) {
    uint8_t byte = from[i];
    out[i] = byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 0x20) : byte;
  }
}
