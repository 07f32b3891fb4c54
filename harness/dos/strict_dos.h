// The harness's strict DOS: while PIPVOL runs, an INT 21h hook acts on breaks and raises
// critical errors as a strict DOS kernel does, where DOSBox's own DOS does neither. It
// follows the documented conventions: "^C" to the console and INT 23h on a break found
// during a character-device call (or any call while break checking is on), and INT 24h
// with the allowed answers of a device write fault, each answer acted on as DOS 3.1 and
// later act on it.
// dos harness: 16-bit real mode, a 386 or later.
#pragma once
#include <stdint.h>

/// What the strict DOS does to the next run. All zero: it only passes calls on to DOS
/// (and still acts on a Ctrl-C key or a Ctrl-Break, as DOS would).
struct StrictDosSettings {
  uint8_t break_function;    // AH of the call at which a break is typed ...
  uint16_t break_at;         // ... at its break_at-th occurrence, from 1; 0: none
  bool output_device;        // handle 1 is a character device, such as a printer
  bool critical;             // every write to handle 1 meets a device write fault
  uint8_t critical_allowed;  // the answers it allows, as AH bits 3-5 (fail, retry,
                             // ignore); 0 as on a DOS before 3.1, which has no fail
};

/// What the strict DOS saw during the run.
struct StrictDosRecord {
  uint16_t breaks;              // breaks acted on: "^C" written, INT 23h called
  uint16_t critical_errors;     // INT 24h calls
  uint16_t answers[4];          // by the handler's answer: ignore, retry, abort, fail
  uint16_t broken_conventions;  // handler returns DOS could not have taken
  uint8_t ending;               // how the strict DOS ended the run: 0 it did not, 1 as
                                // on a break, 2 as on a critical error's abort
};

extern StrictDosSettings strict_settings;
extern StrictDosRecord strict_record;

/// DOS's own break flag, which its INT 1Bh handler sets on a Ctrl-Break.
extern "C" volatile uint8_t strict_break_pending;

/// Hooks INT 21h and points INT 23h at a handler that ends the program, as a shell's
/// does, so that the run inherits it; clears the record.
void install_strict_dos();

/// Puts both vectors back as they were before install_strict_dos().
void remove_strict_dos();
