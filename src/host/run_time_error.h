// The run-time error report that ends a run the logic cannot continue.
// portable: no OS headers, no assembly, no heap.
#pragma once

#include "host/text.h"

/// Writes the report for `error`, placed at `code_address` (a place inside the host call
/// that failed), and ends the run with exit status 1.
[[noreturn]] void end_with_run_time_error(Text error, const void* code_address);
