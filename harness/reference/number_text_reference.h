// A slow, independent number text: the exact decimal expansion from the C library, then
// half-up rounding to seven digits and the layout, done on strings. Shared by the unit
// tests, the fuzz target and the full verification tool.
// native: may use the C and C++ libraries.
#pragma once

#include <cstdint>
#include <string>

/// The number text of the binary32 value with these bits.
std::string reference_number_text(uint32_t bits);

/// The number text that the program's own code gives for these bits.
std::string program_number_text(uint32_t bits);
