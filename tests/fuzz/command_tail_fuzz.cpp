// Command tail normalisation over arbitrary raw areas.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/command_tail.h"

// Builds a raw area from the input, padded with carriage returns, and aborts if the tail's span or
// its copied bytes break a rule.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t raw[kRawCommandTailSize];
  std::memset(raw, '\r', sizeof raw);
  std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
  TailSpan span = find_command_tail(raw);
  // Checked before the copy, which would otherwise trust a span reaching the area's last byte.
  if (span.length > kRawCommandTailSize - 1 || span.offset + span.length > kRawCommandTailSize - 1) {
    abort();
  }
  uint8_t tail[kRawCommandTailSize];
  copy_tail_raising_letters(raw + span.offset, span.length, tail);
  for (uint16_t i = 0; i < span.length; ++i) {
    if (tail[i] == '\r' || tail[i] == 0 || (tail[i] >= 'a' && tail[i] <= 'z')) abort();
  }
  // An empty tail leaves tail[0] unwritten, so length is tested first.
  if (span.length > 0 && tail[0] == ' ') abort();
  return 0;
}
