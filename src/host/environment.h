// Environment lookup over a raw block of NUL-ended entries, as DOS lays it out.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

#include "host/text.h"

/// The environment block as the platform reaches it: `read(context, offset)` gives the
/// byte at `offset` for offsets below `size`. The DOS block sits in another segment, so
/// the lookup never takes a plain pointer to it.
struct ByteBlock {
  uint8_t (*read)(const void* context, uint32_t offset);
  const void* context;
  uint32_t size;
};

/// Where a variable's value lies inside the block.
struct ValueSpan {
  bool found;
  uint32_t offset;
  uint32_t length;
};

/// True when `name` may be looked up: not empty, and holding no blank and no equals sign.
bool is_variable_name(Text name);

/// The value of the first entry that is `name`, byte for byte, followed by '='. An empty
/// entry ends the block, and so does its end. Absent gives found == false, length 0.
ValueSpan find_environment_value(const ByteBlock& block, Text name);
