// The processors a process may use: its affinity mask, not the machine's count.
// native: may use the C and C++ libraries.
#include "harness/native/processors.h"

#include <sched.h>

#include <thread>

unsigned usable_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}
