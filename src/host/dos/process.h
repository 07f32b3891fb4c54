// What the DOS host takes over for the run and gives back at its end.
// dos: through bios.h only.
#pragma once

/// Switches break checking off and installs the run's critical-error handler, keeping
/// what was there for end_run().
void take_over_system();
