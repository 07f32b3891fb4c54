// What the DOS host takes over for the run and gives back at its end.
// dos: through machine.h only.
#pragma once
#include <stdint.h>

/// Installs the run's break and critical-error handlers (DOS restores the caller's at the
/// end), switches break checking off, puts handle 1 into raw mode when `output` (its
/// device information) says it is a character device other than the console, and has DOS
/// end the program through PIPVOL. What it found is kept for end_run() and for the
/// handlers, which give it back before a break reaches the caller's handler, and after
/// DOS aborts the run on a critical error.
void take_over_system(uint16_t output);
