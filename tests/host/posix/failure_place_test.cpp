// The report's place on the native host: an address's offset into the program's image, as
// a segment of its top bits and an offset of its low 16. The program's own code may lie
// below 64 KiB, where the top bits are zero whatever the split; any address can be asked.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/platform.h"

// Start of this test program's image, provided by the GNU linker.
extern "C" const char __executable_start;

namespace {

TEST(FailurePlace, TheOffsetIntoTheImageSplitsAt16Bits) {
  struct Row {
    uintptr_t offset;
    uint16_t segment;
    uint16_t low;
  };
  // Written out by hand: the digits above the low four are the segment.
  const Row rows[] = {
      {0x0, 0x0000, 0x0000},          {0x1234, 0x0000, 0x1234},      {0xFFFF, 0x0000, 0xFFFF},
      {0x10000, 0x0001, 0x0000},      {0x1ABCD, 0x0001, 0xABCD},     {0x2ABCD, 0x0002, 0xABCD},
      {0x3FFFF, 0x0003, 0xFFFF},      {0x8765'4321, 0x8765, 0x4321}, {0xFFFF'FFFF, 0xFFFF, 0xFFFF},
  };
  const uintptr_t start = reinterpret_cast<uintptr_t>(&__executable_start);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.offset);
    FailurePlace place = failure_place(reinterpret_cast<const void*>(start + row.offset));
    EXPECT_EQ(place.segment, row.segment);
    EXPECT_EQ(place.offset, row.low);
  }
}

}  // namespace
