// Small text routines shared by the harness's DOS programs: the
// command tail's words, hexadecimal numbers, and an output buffer written to a file.
// dos harness: freestanding C++.
#pragma once
#include <stdint.h>

#include "host/dos/machine.h"
#include "harness/dos/dos_calls.h"
#include "host/dos/data_areas.h"

/// The n-th blank-separated word of the command tail (from 0), NUL-terminated in `out`.
inline bool tail_word(uint8_t n, char* out, uint8_t room) {
  const char* at = reinterpret_cast<const char*>(static_cast<uint32_t>(psp::kCommandTail));
  for (;;) {
    while (*at == ' ') ++at;
    if (*at == '\r') return false;
    if (n == 0) break;
    while (*at != ' ' && *at != '\r') ++at;
    --n;
  }
  uint8_t length = 0;
  while (*at != ' ' && *at != '\r' && length + 1 < room) out[length++] = *at++;
  out[length] = 0;
  return true;
}

inline int8_t hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<int8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int8_t>(c - 'a' + 10);
  return -1;
}

inline uint16_t parse_hex(const char* text) {
  uint16_t value = 0;
  for (; hex_value(*text) >= 0; ++text) value = static_cast<uint16_t>(value * 16 + hex_value(*text));
  return value;
}

/// Text gathered in memory and written out at once.
struct OutputBuffer {
  char bytes[6144];
  uint16_t length;

  void add(char c) {
    if (length < sizeof bytes) bytes[length++] = c;
  }
  void add(const char* text) {
    while (*text != 0) add(*text++);
  }
  void add_hex(uint16_t value, uint8_t digits) {
    for (int8_t shift = static_cast<int8_t>(4 * (digits - 1)); shift >= 0; shift = static_cast<int8_t>(shift - 4)) {
      add("0123456789ABCDEF"[(value >> shift) & 0xF]);
    }
  }
  void add_line_end() { add("\r\n"); }
  void flush(uint16_t handle) {
    if (length != 0) dos_write(handle, bytes, length);
    length = 0;
  }
};
