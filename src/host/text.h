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
