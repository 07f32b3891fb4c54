// The count of processors the harness's and the tools' workers follow: the calling
// thread's affinity mask, as coreutils' nproc reads it for a child that inherits the mask.
#include "harness/native/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <vector>

namespace {

// What nproc, started by this thread, counts.
unsigned nproc() {
  FILE* out = popen("nproc", "r");
  unsigned count = 0;
  if (out == nullptr || std::fscanf(out, "%u", &count) != 1) count = 0;
  if (out != nullptr) pclose(out);
  return count;
}

// Keeps the thread's mask and gives it back at the end of the test.
struct KeptMask {
  cpu_set_t mask;
  KeptMask() { sched_getaffinity(0, sizeof mask, &mask); }
  ~KeptMask() { sched_setaffinity(0, sizeof mask, &mask); }
};

TEST(UsableProcessors, AreTheOnesTheAffinityMaskAllows) {
  KeptMask kept;
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &kept.mask)) allowed.push_back(cpu);
  }
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(usable_processors(), nproc()) << "under the mask the test was given";
  // The first one alone, then the first and the last: fewer than the machine has wherever
  // the machine has more.
  for (size_t take : {size_t{1}, size_t{2}}) {
    if (take > allowed.size()) continue;
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    CPU_SET(allowed.front(), &fewer);
    if (take == 2) CPU_SET(allowed.back(), &fewer);
    ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
    SCOPED_TRACE(take);
    EXPECT_EQ(nproc(), take);
    EXPECT_EQ(usable_processors(), take);
  }
}

}  // namespace
