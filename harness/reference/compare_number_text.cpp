// The comparison of a number-text formatter with the reference over a grid of patterns.
// native: may use the C and C++ libraries.
#include "harness/reference/compare_number_text.h"

#include <cstring>

#include "harness/reference/number_text_reference.h"

ComparisonCounts compare_with_reference(uint64_t begin, uint64_t end, uint64_t stride,
                                        NumberTextFormat format,
                                        const std::function<void(const TextDifference&)>& on_difference) {
  ComparisonCounts counts{0, 0};
  // The grid is the stride's own, wherever the range starts, so that a run split into
  // ranges checks the same values as one over the whole.
  for (uint64_t pattern = (begin + stride - 1) / stride * stride; pattern < end; pattern += stride) {
    uint32_t bits = static_cast<uint32_t>(pattern);
    // Both texts in buffers on the stack: no string is built for a value that agrees.
    char expected[kReferenceTextCapacity];
    size_t expected_length = reference_number_text(bits, expected);
    uint8_t actual[kNumberTextCapacity];
    size_t actual_length = format(Single{bits}, actual);
    ++counts.checked;
    if (actual_length != expected_length || std::memcmp(actual, expected, expected_length) != 0) {
      ++counts.differing;
      on_difference(TextDifference{bits, reinterpret_cast<const char*>(actual), actual_length,
                                   expected, expected_length});
    }
  }
  return counts;
}
