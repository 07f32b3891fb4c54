// The comparison of a number-text formatter with the reference over a grid of patterns,
// and the same over all patterns on many threads.
// native: may use the C and C++ libraries.
#include "harness/reference/compare_number_text.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "harness/reference/number_text_reference.h"

ComparisonCounts compare_with_reference(uint64_t begin, uint64_t end, uint64_t stride,
                                        NumberTextFormat format,
                                        const DifferenceReport& on_difference) {
  ComparisonCounts counts{0, 0};
  // The grid is the stride's own, wherever the range starts, so that a run split into
  // ranges checks the same values as one over the whole.
  uint64_t first = (begin + stride - 1) / stride * stride;
  for (uint64_t pattern = first; pattern < end; pattern += stride) {
    uint32_t bits = static_cast<uint32_t>(pattern);
    // Both texts in buffers on the stack: no string is built for a value that agrees.
    char expected[kReferenceTextCapacity];
    size_t expected_length = reference_number_text(bits, expected);
    uint8_t actual[kNumberTextCapacity];
    size_t actual_length = format(Single{bits}, actual);
    ++counts.checked;
    if (actual_length != expected_length ||
        std::memcmp(actual, expected, expected_length) != 0) {
      ++counts.differing;
      on_difference(TextDifference{bits, reinterpret_cast<const char*>(actual), actual_length,
                                   expected, expected_length});
    }
  }
  return counts;
}

ComparisonCounts compare_all_with_reference(uint64_t stride, unsigned workers,
                                            NumberTextFormat format,
                                            const DifferenceReport& on_difference) {
  constexpr uint64_t kPatterns = uint64_t{1} << 32;
  // Small enough that the threads end close together, though the program's cost per
  // value varies thirtyfold with the exponent.
  constexpr uint64_t kRange = uint64_t{1} << 20;
  std::atomic<uint64_t> next_range{0};
  std::atomic<uint64_t> checked{0};
  std::atomic<uint64_t> differing{0};
  std::mutex reporting;
  auto work = [&] {
    for (;;) {
      uint64_t begin = next_range.fetch_add(1) * kRange;
      if (begin >= kPatterns) return;
      auto report = [&](const TextDifference& d) {
        std::lock_guard<std::mutex> lock(reporting);
        on_difference(d);
      };
      ComparisonCounts counts =
          compare_with_reference(begin, begin + kRange, stride, format, report);
      checked += counts.checked;
      differing += counts.differing;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();
  return ComparisonCounts{checked.load(), differing.load()};
}
