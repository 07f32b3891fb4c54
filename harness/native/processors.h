// How many processors this process may use, for the harness's and the tools' workers.
// native: may use the C and C++ libraries.
#pragma once

/// The processors the calling thread may run on (its affinity mask, as taskset or a
/// container's cpuset sets it), at least 1; the machine's count where the mask cannot be
/// read. More workers than these only take turns on them.
unsigned usable_processors();
