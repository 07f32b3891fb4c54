// The fixed string space that holds the text values the host hands to the logic.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

/// A bump allocator over memory the platform sets aside at start-up. Nothing is ever
/// given back: a run obtains two values at most.
class StringSpace {
 public:
  /// Makes [begin, end) the string space; an end before begin leaves it empty.
  void reset(uint8_t* begin, uint8_t* end);

  /// Room for `length` bytes, or a null pointer when the space cannot hold them.
  uint8_t* take(uint32_t length);

 private:
  // Empty until reset().
  uint8_t* next_ = nullptr;
  uint8_t* end_ = nullptr;
};
