// Exact binary32 values built from integers.
#include <gtest/gtest.h>

#include <cstring>

#include "host/single.h"

namespace {

// A 16-bit numerator fits binary32's 24-bit significand, and even 1 / 2^100 lies above the
// smallest normal value, 2^-126, so every halving is exact and the expected bits carry no
// rounding.
TEST(SingleOverPowerOfTwo, MatchesTheHardwareForEveryNumeratorAndSmallPowers) {
  for (uint32_t numerator = 0; numerator <= 0xFFFF; ++numerator) {
    for (int power : {0, 1, 6, 23, 100}) {
      float expected = static_cast<float>(numerator);
      for (int i = 0; i < power; ++i) expected /= 2.0f;
      uint32_t expected_bits;
      // Comparing bits rather than floats also tells 0.0 from -0.0.
      std::memcpy(&expected_bits, &expected, sizeof expected_bits);
      ASSERT_EQ(single_over_power_of_two(static_cast<uint16_t>(numerator), static_cast<uint8_t>(power)).bits, expected_bits)
          << numerator << " / 2^" << power;
    }
  }
}

TEST(SingleOverPowerOfTwo, ConfirmationValues) {
  EXPECT_EQ(single_over_power_of_two(0x00, 6).bits, 0x00000000u);
  EXPECT_EQ(single_over_power_of_two(0x40, 6).bits, 0x3F800000u);  // 1.0
  EXPECT_EQ(single_over_power_of_two(0x80, 6).bits, 0x40000000u);  // 2.0
  EXPECT_EQ(single_over_power_of_two(0xC0, 6).bits, 0x40400000u);  // 3.0
}

}  // namespace
