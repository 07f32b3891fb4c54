// Whole small files, such as those of /proc, read into a buffer the caller owns.
// posix: may use POSIX calls.
#pragma once
#include <stddef.h>

/// Reads the file at `path` from its start to its end into `buffer`: its length, or
/// -errno when it cannot be opened or read, or -EFBIG when it needs more than `room` bytes.
long read_whole_file(const char* path, char* buffer, size_t room);
