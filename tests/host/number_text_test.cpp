// Number text: the documented examples, rounding corners given as bit patterns, and a
// fixed sample of all bit patterns against the exact reference. The rows hold the
// reference to the same texts, so that the sample compares with a reference known right
// at the corners; a formatter with known faults shows that the comparison finds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/number_text.h"
#include "harness/reference/compare_number_text.h"
#include "harness/reference/number_text_reference.h"

namespace {

uint32_t bits_of(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct Row {
  uint32_t bits;
  const char* text;
  const char* why;
};

void check(const Row* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(testing::Message() << rows[i].why << " (0x" << std::hex << rows[i].bits << ")");
    EXPECT_EQ(program_number_text(rows[i].bits), rows[i].text);
    EXPECT_EQ(reference_number_text(rows[i].bits), rows[i].text) << "the reference";
  }
}

TEST(NumberText, Examples) {
  const Row rows[] = {
      {bits_of(1.0f), " 1", "one"},
      {bits_of(-2.5f), "-2.5", "negative"},
      {bits_of(0.5f), " .5", "no zero before the point"},
      {bits_of(2.0f / 3.0f), " .6666667", "two thirds rounds at the eighth digit"},
      {bits_of(1.5e8f), " 1.5E+08", "past seven digits"},
      {bits_of(1e10f), " 1E+10", "single digit in exponent form has no point"},
      {bits_of(0.0f), " 0", "zero"},
      {0x80000000u, " 0", "negative zero has a blank"},
      {bits_of(3.0f), " 3", "largest confirmation value"},
      {bits_of(2.0f), " 2", "confirmation value"},
  };
  check(rows, std::size(rows));
}

TEST(NumberText, LayoutBoundaries) {
  const Row rows[] = {
      {bits_of(1234567.0f), " 1234567", "seven whole digits stay fixed"},
      {bits_of(9999999.0f), " 9999999", "largest seven-digit whole value"},
      {bits_of(1e7f), " 1E+07", "k + n = 8"},
      {bits_of(12345678.0f), " 1.234568E+07", "eight digits round half up"},
      {bits_of(1e6f), " 1000000", "trailing zeros written out"},
      {bits_of(0.01f), " .01", "zeros after the point"},
      {bits_of(1e-7f), " .0000001", "k = -7 is still fixed"},
      {bits_of(1e-8f), " 1E-08", "k = -8 is not"},
      {bits_of(1.5e-7f), " 1.5E-07", "k = -8 with two digits"},
      {bits_of(123.456f), " 123.456", "point inside the digits"},
      {bits_of(-0.75f), "-.75", "negative fraction"},
  };
  check(rows, std::size(rows));
}

TEST(NumberText, RoundingCorners) {
  const Row rows[] = {
      {0x4B18967Fu, " 9999999", "9999999 is exact: nothing to round"},
      // 9.9999995027e-33: the eighth digit is 5, the carry runs through seven nines and
      // leaves the single digit 1 one decade up.
      {0x0A4FB11Eu, " 1E-32", "carry through seven nines"},
      // 10000005 is exact: a true tie, which rounds up.
      {0x4B189685u, " 1.000001E+07", "exact half rounds up"},
      // 1.0673454999923: rounding from the eighth digit alone, never from a rounded
      // eight- or nine-digit intermediate, keeps the 5.
      {0x3F889EC7u, " 1.067345", "eighth digit 4 followed by nines"},
      {0x3F800001u, " 1", "just above one"},
      {0x3F7FFFFFu, " .9999999", "just below one"},
  };
  check(rows, std::size(rows));
}

TEST(NumberText, Extremes) {
  const Row rows[] = {
      {0x00000001u, " 1.401298E-45", "smallest subnormal"},
      {0x007FFFFFu, " 1.175494E-38", "largest subnormal"},
      {0x00800000u, " 1.175494E-38", "smallest normal"},
      {0x7F7FFFFFu, " 3.402823E+38", "largest finite"},
      {0xFF7FFFFFu, "-3.402823E+38", "most negative finite"},
      {0x7F800000u, " INF", "infinity"},
      {0xFF800000u, "-INF", "negative infinity"},
      {0x7FC00000u, " NAN", "quiet NaN"},
      {0xFFC00001u, "-NAN", "NaN with its sign bit set"},
  };
  check(rows, std::size(rows));
}

// Every 1021st bit pattern: about 4.2 million values across every exponent. The
// sanitizer build checks every 32749th (about 131 thousand) so that it stays quick;
// either stride is prime, so the sample walks through all mantissa bits.
#ifndef PIPVOL_NUMBER_TEXT_STRIDE
#define PIPVOL_NUMBER_TEXT_STRIDE 1021
#endif

void fail_with(const TextDifference& d) {
  ADD_FAILURE() << std::hex << "0x" << d.bits << ": \"" << std::string(d.actual, d.actual_length)
                << "\" vs \"" << std::string(d.expected, d.expected_length) << "\"";
}

TEST(NumberText, FixedSampleMatchesTheExactReference) {
  constexpr uint64_t kStride = PIPVOL_NUMBER_TEXT_STRIDE;
  int shown = 0;
  ComparisonCounts counts = compare_with_reference(
      0, uint64_t{1} << 32, kStride, format_number_text, [&shown](const TextDifference& d) {
        if (++shown <= 5) fail_with(d);
      });
  EXPECT_EQ(counts.checked, ((uint64_t{1} << 32) + kStride - 1) / kStride);
  EXPECT_EQ(counts.differing, 0u);
}

// At each power of ten the first digit moves one place, and at 10^7 and 10^-7 the layout
// changes with it; a stride passes these few patterns by. The value nearest each power
// from 10^-45 to 10^38, and two patterns either side.
TEST(NumberText, AroundEveryPowerOfTenMatchesTheExactReference) {
  for (int p = -45; p <= 38; ++p) {
    std::string power = "1e" + std::to_string(p);
    SCOPED_TRACE(power);
    uint32_t nearest = bits_of(std::strtof(power.c_str(), nullptr));
    ComparisonCounts counts = compare_with_reference(nearest < 2 ? 0 : nearest - 2,
                                                     uint64_t{nearest} + 3, 1,
                                                     format_number_text, fail_with);
    EXPECT_EQ(counts.checked, nearest < 2 ? nearest + 3u : 5u);
  }
}

// The comparison itself, given a formatter with two known faults: one byte changed, and
// one character too many.
constexpr uint32_t kOneByteWrong = 0x3F800000u;  // 1, a multiple of 127
constexpr uint32_t kOneTooMany = 0x3F800001u;    // just above one, also " 1"

uint8_t faulty_format(Single value, uint8_t* out) {
  uint8_t length = format_number_text(value, out);
  if (value.bits == kOneByteWrong) out[length - 1] = '7';
  if (value.bits == kOneTooMany) out[length++] = '0';
  return length;
}

TEST(NumberTextComparison, ReportsEachDifferenceWithBothTexts) {
  std::vector<std::string> reports;
  ComparisonCounts counts = compare_with_reference(
      kOneByteWrong - 2, kOneTooMany + 3, 1, faulty_format, [&](const TextDifference& d) {
        reports.push_back(std::to_string(d.bits) + ":" + std::string(d.actual, d.actual_length) +
                          "|" + std::string(d.expected, d.expected_length));
      });
  EXPECT_EQ(counts.checked, 6u);
  EXPECT_EQ(counts.differing, 2u);
  EXPECT_EQ(reports, (std::vector<std::string>{std::to_string(kOneByteWrong) + ": 7| 1",
                                               std::to_string(kOneTooMany) + ": 10| 1"}));
}

TEST(NumberTextComparison, WalksTheStridesOwnGrid) {
  struct Case {
    uint64_t begin, end, stride, checked, differing;
    const char* why;
  };
  constexpr uint64_t kQuarter = uint64_t{1} << 30;
  const Case cases[] = {
      {kOneByteWrong - 130, kOneByteWrong + 1, 127, 2, 1, "the last multiple before the end"},
      {kOneByteWrong + 1, kOneByteWrong + 1017, 127, 8, 0, "a start past a multiple rounds up"},
      {kOneByteWrong, kOneByteWrong, 1, 0, 0, "an empty range"},
      {0, 3 * kQuarter, kQuarter, 3, 0, "the end is not checked"},
      {0, 4 * kQuarter, kQuarter, 4, 0, "up to 2^32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ComparisonCounts counts = compare_with_reference(c.begin, c.end, c.stride, faulty_format,
                                                     [](const TextDifference&) {});
    EXPECT_EQ(counts.checked, c.checked);
    EXPECT_EQ(counts.differing, c.differing);
  }
}

// The threaded run over all patterns, with strides near the size of the ranges it hands
// out (2^20): ranges with one pattern or two, or with none or one.
TEST(NumberTextComparison, AllPatternsOnThreadsCountEveryRange) {
  for (uint64_t stride : {uint64_t{127} << 13, uint64_t{127} << 14}) {  // 1 is a multiple of both
    SCOPED_TRACE(stride);
    std::vector<uint32_t> reported;
    ComparisonCounts counts = compare_all_with_reference(
        stride, 3, faulty_format, [&](const TextDifference& d) { reported.push_back(d.bits); });
    EXPECT_EQ(counts.checked, ((uint64_t{1} << 32) + stride - 1) / stride);
    EXPECT_EQ(counts.differing, 1u);
    EXPECT_EQ(reported, std::vector<uint32_t>{kOneByteWrong});
  }
}

TEST(DecimalDigits, ScaleAndCount) {
  struct Case {
    float value;
    const char* digits;
    int scale;
  };
  const Case cases[] = {
      {1.5e8f, "15", 7},         {0.0f, "0", 0},         {0.5f, "5", -1},
      {1e6f, "1", 6},            {123.456f, "123456", -3},
      {99999995.0f, "9999999", 1},  // 99999992: the eighth digit is 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    DecimalDigits d = decimal_digits(Single{bits_of(c.value)});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.digits), d.count), c.digits);
    EXPECT_EQ(d.scale, c.scale);
  }
}

}  // namespace
