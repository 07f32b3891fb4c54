// Counted byte strings, the one text type shared by the logic and the host.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

/// A run of bytes with a 16-bit length and no terminator. Whoever receives one from a
/// host operation owns it; text arguments are only read.
struct Text {
  const uint8_t* bytes;
  uint16_t length;
};

/// The text of a byte array initialised from a string literal, without its NUL.
template <uint16_t N>
[[gnu::always_inline]] constexpr Text text_of(const uint8_t (&literal)[N]) {
  return Text{literal, static_cast<uint16_t>(N - 1)};
}

/// How many NUL-ended texts a run holds (the literal's own NUL ends the last), so that
/// the indices named beside a run can be checked against it when compiling.
template <uint16_t N>
constexpr uint8_t texts_in_run(const uint8_t (&run)[N]) {
  uint8_t count = 0;
  for (uint16_t i = 0; i < N; ++i) count = static_cast<uint8_t>(count + (run[i] == 0));
  return count;
}

/// The `index`-th of the NUL-ended texts stored one after another in `run` (a byte
/// array initialised from string literals joined with "\0"); `index` must be below
/// texts_in_run(run).
inline Text text_in_run(const uint8_t* run, uint8_t index) {
  for (; index != 0; --index) {
    while (*run++ != 0) {
    }
  }
  uint16_t length = 0;
  while (run[length] != 0) ++length;
  return Text{run, length};
}
