// Environment lookup over a raw block: exact byte matching, first entry wins.
// portable: no OS headers, no assembly, no heap.
#include "host/environment.h"

namespace {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kEquals = 0x3D;

// Bytes past the block's end read as NUL, which ends any entry and the block, so an
// unterminated block cannot lead the walk astray.
uint8_t byte_at(const ByteBlock& block, uint32_t offset) {
  return offset < block.size ? block.read(block.context, offset) : 0;
}

}  // namespace

bool is_variable_name(Text name) {
  if (name.length == 0) return false;
  for (uint16_t i = 0; i < name.length; ++i) {
    if (name.bytes[i] == kBlank || name.bytes[i] == kEquals) return false;
  }
  return true;
}

ValueSpan find_environment_value(const ByteBlock& block, Text name) {
  uint32_t entry = 0;
  while (byte_at(block, entry) != 0) {
    uint32_t at = entry;
    uint16_t matched = 0;
    while (matched < name.length && byte_at(block, at) == name.bytes[matched]) {
      ++matched;
      ++at;
    }
    bool is_match = matched == name.length && byte_at(block, at) == kEquals;
    if (is_match) ++at;
    uint32_t end = at;
    while (byte_at(block, end) != 0) ++end;
    if (is_match) return ValueSpan{true, at, end - at};
    entry = end + 1;
  }
  return ValueSpan{false, 0, 0};
}
