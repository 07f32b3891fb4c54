// The comparison of a number-text formatter with the reference over a grid of bit
// patterns, on one thread or on many; shared by the unit tests and
// tools/verify_number_text.
// native: may use the C and C++ libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/number_text.h"

/// A formatter with format_number_text()'s contract: at most kNumberTextCapacity bytes.
using NumberTextFormat = uint8_t (*)(Single value, uint8_t* out);

/// A bit pattern whose two texts differ; the texts are not terminated.
struct TextDifference {
  uint32_t bits;
  const char* actual;
  size_t actual_length;
  const char* expected;
  size_t expected_length;
};

/// Called for each pattern whose texts differ.
using DifferenceReport = std::function<void(const TextDifference&)>;

/// How many patterns were compared, and how many of them differ.
struct ComparisonCounts {
  uint64_t checked;
  uint64_t differing;
};

/// Compares `format` with reference_number_text() for every multiple of `stride` (at
/// least 1) in [begin, end), end at most 2^32. Calls `on_difference` for each pattern
/// whose texts differ, in order.
ComparisonCounts compare_with_reference(uint64_t begin, uint64_t end, uint64_t stride,
                                        NumberTextFormat format,
                                        const DifferenceReport& on_difference);

/// compare_with_reference() over every multiple of `stride` below 2^32, in ranges of
/// 2^20 patterns handed out to `workers` threads (at least 1) as each finishes its last.
/// Calls `on_difference` one call at a time, in no fixed order.
ComparisonCounts compare_all_with_reference(uint64_t stride, unsigned workers,
                                            NumberTextFormat format,
                                            const DifferenceReport& on_difference);
