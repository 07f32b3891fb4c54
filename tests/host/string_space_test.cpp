// The string space's limit.
#include <gtest/gtest.h>

#include "host/string_space.h"

namespace {

TEST(StringSpace, GivesRoomUntilItIsFull) {
  uint8_t memory[10];
  StringSpace space;
  space.reset(memory, memory + sizeof memory);
  EXPECT_EQ(space.take(4), memory);
  EXPECT_EQ(space.take(6), memory + 4);
  EXPECT_EQ(space.take(0), memory + 10);  // an empty value needs no room
  EXPECT_EQ(space.take(1), nullptr);
}

TEST(StringSpace, HugeRequestDoesNotWrap) {
  uint8_t memory[10];
  StringSpace space;
  space.reset(memory, memory + sizeof memory);
  // With 32-bit addresses, adding this length to the position would wrap to one byte before it and
  // seem to fit.
  EXPECT_EQ(space.take(0xFFFFFFFFu), nullptr);
  // The refused request took nothing: all 10 bytes are still free.
  EXPECT_EQ(space.take(10), memory);
}

TEST(StringSpace, EndBeforeBeginIsEmpty) {
  uint8_t memory[10];
  StringSpace space;
  // The end lies 5 bytes before the beginning, a difference that would look like huge room if
  // taken as unsigned.
  space.reset(memory + 5, memory);
  EXPECT_EQ(space.take(1), nullptr);
}

}  // namespace
