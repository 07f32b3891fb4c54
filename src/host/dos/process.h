// What the DOS host takes over for the run and gives back at its end.
// dos: through machine.h only.
#pragma once

/// Installs the run's break and critical-error handlers (DOS restores the caller's at the
/// end) and switches break checking off, keeping its state for end_run() and for the
/// handlers, which give it back before a break reaches the caller's handler and before
/// DOS aborts the run on a critical error.
void take_over_system();
