// Single-precision values carried as their IEEE 754 binary32 bits.
// portable: no OS headers, no assembly, and no floating-point instructions: the DOS
// program must run on a 386 without a coprocessor.
#pragma once
#include <stdint.h>

/// A binary32 value: sign bit 31, exponent bits 30..23, fraction bits 22..0.
struct Single {
  uint32_t bits;
};

/// Exactly numerator / 2^power as a binary32 value: a division by a power of two, which
/// needs no rounding. `power` at most 100 keeps every non-zero result a normal number.
Single single_over_power_of_two(uint16_t numerator, uint8_t power);
