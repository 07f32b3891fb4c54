// Compares the program's number text with the reference for every binary32 bit pattern
// (or every STRIDE-th one), on every processor it may run on. Prints the counts; exits 1
// on any difference.
//   verify_number_text [STRIDE]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "harness/native/processors.h"
#include "harness/reference/compare_number_text.h"
#include "host/number_text.h"

int main(int argc, char** argv) {
  uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 1;
  if (stride == 0) stride = 1;
  // A thread for each processor it may run on: more would only take turns on them.
  unsigned workers = usable_processors();

  auto start = std::chrono::steady_clock::now();
  constexpr uint64_t kShown = 10;  // a broken rule differs thousands of times; a few say how
  uint64_t shown = 0;
  ComparisonCounts counts = compare_all_with_reference(
      stride, workers, format_number_text, [&shown](const TextDifference& d) {
        if (++shown > kShown) return;
        std::printf("0x%08X: program \"%.*s\", reference \"%.*s\"\n", d.bits,
                    static_cast<int>(d.actual_length), d.actual,
                    static_cast<int>(d.expected_length), d.expected);
      });
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("checked %llu values, %llu differ, %u threads, %.1f s\n",
              static_cast<unsigned long long>(counts.checked),
              static_cast<unsigned long long>(counts.differing), workers, seconds);
  return counts.differing == 0 ? 0 : 1;
}
