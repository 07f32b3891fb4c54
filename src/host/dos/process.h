// What the DOS host takes over for the run and gives back at its end.
// dos: through machine.h only.
#pragma once

/// Switches break checking off, keeping its state for end_run(), and installs the run's
/// critical-error handler (DOS restores the caller's at the end).
void take_over_system();
