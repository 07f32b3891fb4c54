// An independent number text: seven digits certified by exact integer comparisons with
// powers of ten, then the layout. Shared by the unit tests, the fuzz target and the full
// verification tool.
// native: may use the C and C++ libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Room for the longest reference text: sign, seven digits, point, E, sign, two digits.
constexpr size_t kReferenceTextCapacity = 16;

/// Writes the number text of the binary32 value with these bits to `out` (room for
/// kReferenceTextCapacity characters, no terminator). Returns the length.
size_t reference_number_text(uint32_t bits, char* out);

/// The number text of the binary32 value with these bits.
std::string reference_number_text(uint32_t bits);

/// The number text that the program's own code gives for these bits.
std::string program_number_text(uint32_t bits);
