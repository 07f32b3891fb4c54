// What a platform folder must define for the portable host services, and nothing else:
// src/host/dos, src/host/posix and the tests' recording host each implement exactly this
// header, bound when linking.
// portable: declarations only.
#pragma once
#include <stdint.h>

// ---- Output device: rows and columns count from 1 --------------------------------------

/// Redirected mode: one byte to standard output, handed over before it returns.
void redirected_put(uint8_t byte);

/// Console mode: shows `byte` at (row, column) and records the cursor one column to its
/// right.
void screen_put_cell(uint16_t row, uint16_t column, uint8_t byte);

/// Console mode: moves the cursor to (row, column); called after every move to a new row.
void screen_place_cursor(uint16_t row, uint16_t column);

/// Console mode: scrolls rows top..bottom up by one, blanking the bottom one.
void screen_scroll_window(uint16_t top, uint16_t bottom);

// ---- Process ---------------------------------------------------------------------------

/// Where a run-time error happened, as the report shows it: SSSS:OOOO.
struct FailurePlace {
  uint16_t segment;
  uint16_t offset;
};

/// The report's place for a code address inside the program.
FailurePlace failure_place(const void* code_address);

/// A short pause, so that a key already on its way counts as typed before, then a wait
/// for one key; keys typed before are dropped. The pause is each host's own: three timer
/// ticks (about a sixth of a second) on DOS, half a second on POSIX.
void wait_for_key();

/// Restores what start-up took over and ends the process with `status`; a run whose
/// output could not be handed over in full ends with status 1 whatever `status` says.
[[noreturn]] void end_run(uint8_t status);

// ---- Port ------------------------------------------------------------------------------

/// One 8-bit write of `value` to I/O port `port`; nothing is read back. The logic writes
/// the mixer's register number to its address port, then the value to the port after it:
/// where a sound driver owns the card, a host may carry that pair through the driver
/// instead (src/host/posix/port.cpp), or end the run when it can carry it neither way.
void write_port_byte(uint16_t port, uint8_t value);
