// Number text over arbitrary bit patterns, checked against the exact reference.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "harness/reference/number_text_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t bits;
  std::memcpy(&bits, data, sizeof bits);
  if (program_number_text(bits) != reference_number_text(bits)) abort();
  return 0;
}
