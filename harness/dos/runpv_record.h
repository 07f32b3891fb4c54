// RUNPV's records: what one run left, as the run and the set-ups measured it
// (RunRecord), and the lines of RESULTS that report it (records.cpp). A case's name goes
// to RESULTS as START name before the case is set up, and its record follows once the run
// is over; a START with no record after it is the case that hung. A KEYS run's record
// gives the cursor the BIOS recorded for the active page as KEYS typed its key (KEYCURSOR
// line). Every record gives handle 1's device information before and after the run and at
// the caller's break handler, the function 4401h calls on handle 1 (DEVICE line), the
// break left waiting for the caller's next call that looks for one (WAITING line), the DOS
// calls made once DOS was ending the run (AFTEREND line), and whether INT 22h points at
// this program's EXEC return after the run and the EXEC call came back with its SP and DS
// (RETURN line).
// dos harness: 16-bit real mode, a 386 or later.
#pragma once
#include <stdint.h>

#include "harness/dos/runpv_case.h"

constexpr uint16_t kVideoText = 0xB800;
constexpr uint8_t kRows = 25;
constexpr uint8_t kColumns = 80;
constexpr uint16_t kVectorWords = 2 * 256;
constexpr uint16_t kBiosDataBytes = 0x100;

/// A text page as a console run left it, taken before anything else draws.
struct PageCapture {
  uint8_t page;
  uint16_t cursor, recorded;  // the BIOS call's answer and the BIOS data area's record
  uint8_t cells[kRows * kColumns * 2];
};

/// What a run left; each field is reported only by the cases that ask for it.
struct RunRecord {
  bool started;
  uint16_t status;  // AH how the run ended, AL its exit code
  uint8_t break_before, break_after;
  // The whole interrupt vector table and the whole BIOS data area, either side of EXEC.
  uint16_t vectors_before[kVectorWords];
  uint16_t vectors_after[kVectorWords];
  uint8_t bios_data_before[kBiosDataBytes];
  uint8_t bios_data_after[kBiosDataBytes];
  uint16_t memory_before, memory_after;  // the largest free block
  bool end_vector_home, registers_back;
  uint16_t cursor, recorded;  // page 0's cursor: the BIOS call's answer and its record
  WaitingBreak waiting;
  uint16_t device_before, device_after;  // handle 1's device information
  uint8_t mixer;                         // MIXER: the register read back
  uint8_t keys_left;                     // KEYS
  uint16_t key_cursor;
  uint16_t pattern_changes;  // SANDWICH: FFFFh when the child's block was not found
  uint16_t row_pixels;       // LITROW
  uint16_t pixels;           // GRAPHICS: the cell at the cursor
  uint16_t block_got;        // BLOCK
  // SCREEN and TEXTPAGE: page 0, and the active page when it is another.
  PageCapture pages[2];
  uint8_t page_count;
};

/// START and the case's name, written through to the host at once: if the run never
/// comes back, DOSBox is killed with this line in RESULTS.
void write_start(const Case& c, uint16_t results);

/// The case's record, from CASE to END.
void write_record(const Case& c, const RunRecord& record, uint16_t results);

/// Where RESULTS is, to open it again after each START.
void set_results_name(const char* name);
