// What the DOS host takes over for the run and gives back at its end.
// dos: through machine.h only.
#pragma once

/// Installs the run's break and critical-error handlers (DOS restores the caller's at the
/// end) and switches break checking off, keeping its state for end_run() and for the
/// break handler, which gives it back before DOS ends the run on a break.
void take_over_system();
