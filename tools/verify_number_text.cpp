// Compares the program's number text with the reference for every binary32 bit pattern
// (or every STRIDE-th one), on all cores. Prints the counts; exits 1 on any difference.
//   verify_number_text [STRIDE]
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "harness/reference/compare_number_text.h"
#include "host/number_text.h"

int main(int argc, char** argv) {
  uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 1;
  if (stride == 0) stride = 1;
  constexpr uint64_t kPatterns = uint64_t{1} << 32;
  constexpr uint64_t kChunk = uint64_t{1} << 20;
  unsigned workers = std::thread::hardware_concurrency();
  if (workers == 0) workers = 1;

  std::atomic<uint64_t> next_chunk{0};
  std::atomic<uint64_t> checked{0};
  std::atomic<uint64_t> differing{0};
  std::mutex report;
  auto start = std::chrono::steady_clock::now();

  auto work = [&] {
    for (;;) {
      uint64_t chunk = next_chunk.fetch_add(1);
      uint64_t first = chunk * kChunk;
      if (first >= kPatterns) return;
      uint64_t shown = 0;
      ComparisonCounts counts = compare_with_reference(
          first, first + kChunk, stride, format_number_text, [&](const TextDifference& d) {
            if (++shown > 3) return;
            std::lock_guard<std::mutex> lock(report);
            std::printf("0x%08X: program \"%.*s\", reference \"%.*s\"\n", d.bits,
                        static_cast<int>(d.actual_length), d.actual,
                        static_cast<int>(d.expected_length), d.expected);
          });
      checked += counts.checked;
      differing += counts.differing;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();

  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("checked %llu values, %llu differ, %u threads, %.1f s\n",
              static_cast<unsigned long long>(checked.load()),
              static_cast<unsigned long long>(differing.load()), workers, seconds);
  return differing.load() == 0 ? 0 : 1;
}
