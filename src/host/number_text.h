// The text form of a single-precision value: seven significant digits at most, fixed
// notation where it is short, exponent notation otherwise.
// portable: no OS headers, no assembly, no floating-point instructions.
#pragma once
#include <stdint.h>

#include "host/single.h"

/// A finite magnitude as d × 10^scale, where d is the `count` decimal digits (1 to 7,
/// as the characters '0' to '9', most significant first) with no trailing zero; zero is
/// the single digit 0 with scale 0.
struct DecimalDigits {
  uint8_t digits[7];
  uint8_t count;
  int16_t scale;
};

/// Stage 1: the magnitude of a finite value, rounded half up to seven significant digits
/// from its exact decimal expansion.
DecimalDigits decimal_digits(Single value);

/// The longest number text: sign, seven digits, point, E, exponent sign, two digits.
constexpr uint8_t kNumberTextCapacity = 13;

/// Stage 2: the sign position, then the fixed or exponent layout of decimal_digits().
/// Infinities give INF and NaNs NAN after the sign position. Returns the length.
uint8_t format_number_text(Single value, uint8_t* out);
