// The harness's strict DOS: while PIPVOL runs, an INT 21h hook acts on breaks and raises
// critical errors as a strict DOS kernel does, where DOSBox's own DOS does neither. It
// follows the documented conventions: "^C" to the console and INT 23h on a break found
// during a character-device call in cooked mode (or any call while break checking is
// on), INT 24h with the allowed answers of a device write fault, each answer acted on as
// DOS 3.1 and later (or an older DOS) act on it, only functions 01h to 0Ch, 30h and 59h
// from inside INT 24h, and of function 33h only 3300h and 3301h, as DOS 2.10 has it. It
// can stand handle 1 for a character device, keeping its device information for
// functions 4400h and 4401h, and answer writes to handle 1 as a full disk or a failing
// one does. It also stands for the caller: the break handler a shell gives the programs
// it starts, which records how the break reached it.
// dos harness: 16-bit real mode, a 386 or later.
#pragma once
#include <stdint.h>

/// What the strict DOS does to the next run. All zero: it only passes calls on to DOS
/// (and still acts on a Ctrl-C key or a Ctrl-Break, as DOS would).
struct StrictDosSettings {
  uint8_t break_function;    // AH of the call at which a break is typed ...
  uint16_t break_at;         // ... at its break_at-th occurrence, from 1; 0: none
  bool break_as_key;         // typed as a Ctrl-C key in the BIOS buffer, not as Ctrl-Break
  bool output_device;        // handle 1 is a character device, such as a printer ...
  uint16_t device_information;  // ... with this device information at the start ...
  bool raw_refused;          // ... whose mode function 4401h cannot change
  bool critical;             // every write to handle 1 meets a device write fault
  uint8_t critical_allowed;  // the answers it allows, as AH bits 3-5 (fail, retry, ignore)
  bool before_dos31;         // a DOS before 3.1: no allowed bits, no fail, every answer
                             // taken as given
  uint8_t caller_kind;       // how the caller's break handler returns (CallerKind)
  uint16_t lost_from;        // from this write to handle 1 on (from 1; 0: none) ...
  uint16_t write_error;      // ... DOS fails it with carry set and this error in AX, or
                             // with 0: answers as on a full disk, carry clear and AX = 0;
                             // either way the bytes go nowhere
};

/// The caller's break handler, as the program inherits it through INT 23h.
enum CallerKind : uint8_t {
  kCallerEnds = 0,         // ends the program itself (INT 21h function 4Ch), as a shell's does
  kCallerIret = 1,         // IRET: DOS goes on with the call it was in
  kCallerRetfClear = 2,    // RETF, carry clear: DOS goes on too
  kCallerRetfSet = 3,      // RETF, carry set: DOS ends the program
};

/// What the strict DOS saw during the run.
struct StrictDosRecord {
  uint16_t breaks;              // breaks acted on: "^C" written, INT 23h called
  uint16_t critical_errors;     // INT 24h calls
  uint16_t answers[4];          // by the handler's answer: ignore, retry, abort, fail
  uint16_t broken_conventions;  // handler returns DOS could not have taken, DOS calls it
                                // could not have served, and calls DOS 2.10 does not know
  uint8_t ending;               // how the strict DOS ended the run: 0 it did not, 1 as
                                // on a break, 2 as on a critical error's abort
  uint16_t caller_calls;        // the caller's break handler was called this often ...
  uint8_t caller_saw;           // ... saw this break checking at its last call (FFh: never)
  bool caller_given_right;      // ... and at every call had the stack, the frame DOS
                                // pushes and the registers of the interrupted call
  uint16_t device_at_caller;    // ... and handle 1's device information at its last call
  uint8_t checking_at_write;    // break checking at the last write to handle 1 (FFh: none)
  uint16_t device_at_write;     // handle 1's device information at that write
  uint16_t device_sets;         // function 4401h calls on handle 1
  uint16_t unchecked_breaks;    // breaks met in a cooked-mode write to a character device
                                // with break checking off, where FreeDOS's kernels fail
  uint16_t calls_after_end;     // calls from outside this program once DOS was ending the
                                // run (function 4Ch passed on, or an ending of its own)
};

/// What was waiting when a run ended: the caller meets it at its next call that looks for
/// a break.
enum WaitingBreak : uint8_t {
  kNoBreakWaiting = 0,
  kCtrlCKeyWaiting = 1,  // a Ctrl-C key first in the BIOS keyboard buffer
  kBreakFlagWaiting = 2,  // DOS's break flag, from a Ctrl-Break
};

extern StrictDosSettings strict_settings;
extern StrictDosRecord strict_record;

/// DOS's own break flag, which its INT 1Bh handler sets on a Ctrl-Break.
extern "C" volatile uint8_t strict_break_pending;

/// Hooks INT 21h and points INT 23h at the caller's break handler, so that the run
/// inherits it; clears the record.
void install_strict_dos();

/// Handle 1's device information: the one the strict DOS keeps for a device, or DOS's.
uint16_t output_device_information();

/// The break still waiting for a call that looks for one, taken out so that it reaches no
/// later run.
WaitingBreak take_waiting_break();

/// Puts both vectors back as they were before install_strict_dos(), and counts the calls
/// DOS 2.10 does not know into the record's broken conventions.
void remove_strict_dos();
