// RUNPV's set-ups, by area, each in a file of its own: what a case's directives arrange
// before PIPVOL.COM runs, and what each area takes back and measures afterwards into the
// run's record. run_case() in runpv.cpp calls them in order; records.cpp reports them.
// dos harness: 16-bit real mode, a 386 or later.
#pragma once
#include <stdint.h>

#include "harness/dos/runpv_case.h"
#include "harness/dos/runpv_record.h"

// ---- Screen and display pages (setup_screen.cpp): SCREEN, GRAPHICS, TEXTPAGE, MODE,
// LITROW ----

/// Notes the display mode DOSBox's machine starts in, which a TEXTPAGE run goes back to.
void remember_home_mode();

/// The known screen of a SCREEN or TEXTPAGE run, or GRAPHICS's mode, with the cursor.
void set_up_screen(const Case& c);

/// MODE: the text mode of the run, set last before it.
void set_text_mode(const Case& c);

/// MODE: mode 3 again, first thing after the run.
void end_text_mode(const Case& c);

/// The pages a console run in text mode left, and page 0's cursor, before anything draws.
void capture_screen(const Case& c, RunRecord& record);

/// The lit pixels LITROW and GRAPHICS count; then the display as it was before the case.
void measure_and_restore_screen(const Case& c, RunRecord& record);

// ---- Memory probes (setup_memory.cpp): MEM, SANDWICH, BLOCK ----

/// Takes memory so that the run gets the block the case asks for.
void set_up_memory(const Case& c);

/// Gives the memory back, with what the run wrote to the pattern and the block it got.
void take_back_memory(const Case& c, RunRecord& record);

// ---- Keys and breaks (setup_keys.cpp): BREAK, KEYS, KEY, EARLYWATCH ----

/// BREAK: break checking as the case has it, and as it stands then.
void set_break_checking(const Case& c, RunRecord& record);

/// KEYS: the early key and the timer hook that types the keys.
void start_keys(const Case& c);

/// KEYS: waits for the keys still to come, unhooks the timer, takes out the keys left.
void finish_keys(const Case& c, RunRecord& record);

/// Break checking as the run left it.
void read_break_checking(RunRecord& record);

// ---- Devices (setup_devices.cpp): OUT, STDIN, MIXER ----

/// MIXER: the marker written to the speaker volume register.
void set_mixer_marker(const Case& c);

/// OUT and STDIN: handles 1 and 0 from the files or devices named.
void redirect_handles(const Case& c);

/// Handles 1 and 0 as they were, the files closed.
void restore_handles();

/// MIXER: the speaker volume register read back.
void read_mixer(const Case& c, RunRecord& record);
