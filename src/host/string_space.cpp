// The fixed string space: bump allocation with an explicit limit.
// portable: no OS headers, no assembly, no heap.
#include "host/string_space.h"

void StringSpace::reset(uint8_t* begin, uint8_t* end) {
  next_ = begin;
  end_ = end < begin ? begin : end;
}

uint8_t* StringSpace::take(uint32_t length) {
  // Compare sizes, not pointers, so a huge request cannot wrap past the end.
  if (length > static_cast<uint32_t>(end_ - next_)) return nullptr;
  uint8_t* room = next_;
  next_ += length;
  return room;
}
