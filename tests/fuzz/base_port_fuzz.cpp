// Base port choice over arbitrary BLASTER values: a notice and the default port, or
// a three-digit address from 0x200 to 0x2FF and no notice.
#include <cstdint>
#include <cstdlib>

#include "app/blaster_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  Text value{data, static_cast<uint16_t>(size)};
  BasePortChoice choice = base_port_from_value(value);
  if (choice.has_notice) {
    if (choice.base_port != 0x220 || choice.notice.length == 0) abort();
  } else if (choice.base_port < 0x200 || choice.base_port > 0x2FF) {
    abort();
  }
  return 0;
}
