// Whole files, such as those of /proc, read into memory of their own size.
// posix: may use POSIX calls and the C library's heap.
#pragma once
#include <stddef.h>

/// Reads the file at `path` from its start to its end, however long, into memory from the
/// C library's heap, which `*bytes` then points at and the caller owns (free() gives it
/// back; the hosts keep theirs for the run). Returns its length, or -errno when it cannot
/// be opened or read (-ENOMEM when memory runs out, -EFBIG when a long cannot count it),
/// with `*bytes` null.
long read_whole_file(const char* path, char** bytes);
