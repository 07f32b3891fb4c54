// Exact binary32 construction from integers, without floating-point instructions.
// portable: no OS headers, no assembly, no floating point.
#include "host/single.h"

namespace {

constexpr uint32_t kExponentBias = 127;
constexpr uint32_t kFractionBits = 23;

}  // namespace

Single single_over_power_of_two(uint16_t numerator, uint8_t power) {
  if (numerator == 0) return Single{0};
  // Shift the leading 1 up to the significand's hidden bit; 16 bits need no rounding.
  uint32_t significand = numerator;
  uint32_t exponent = kExponentBias + kFractionBits - power;
  for (; (significand >> kFractionBits) == 0; --exponent) significand <<= 1;
  return Single{(exponent << kFractionBits) | (significand & 0x7FFFFFu)};
}
