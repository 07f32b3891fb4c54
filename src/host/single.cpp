// Exact binary32 construction from integers, without floating-point instructions.
// portable: no OS headers, no assembly, no floating point.
#include "host/single.h"

namespace {

constexpr uint32_t kExponentBias = 127;
constexpr uint32_t kFractionBits = 23;

}  // namespace

Single single_quotient(uint16_t numerator, uint8_t power) {
  if (numerator == 0) return Single{0};
  uint32_t top = 15;
  while ((numerator >> top) == 0) --top;
  // A 16-bit numerator needs at most 16 of the 24 significand bits: no rounding.
  uint32_t fraction = (static_cast<uint32_t>(numerator) << (kFractionBits - top)) & 0x7FFFFFu;
  uint32_t exponent = kExponentBias + top - power;
  return Single{(exponent << kFractionBits) | fraction};
}
