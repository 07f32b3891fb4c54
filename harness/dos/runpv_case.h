// RUNPV's case description and its reader: a case file's directives, one a line, each
// filling fields of one Case. The set-ups (runpv_setups.h) act on the Case, the records
// (runpv_record.h) report what the run left. Directives, one a line:
//   CASE name              starts a case
//   ENV hex                one environment entry, as hex bytes (repeatable)
//   TAIL hex               the raw command tail without its CR, as hex bytes
//   OUT file               standard output to this file (else the console)
//   MEM paragraphs         leave the program only this much memory (hex)
//   SCREEN row column      console run: known screen, cursor there (hex, from 0)
//   GRAPHICS mode row col  console run in a graphics mode (hex): counts the lit pixels
//                          of the 8x16 cell at the cursor after the run
//   MIXER base value       write register 0x3B at base first, read it back after (hex)
//   KEYS ticks [early]     a key typed before the run (or `early` timer ticks after it
//                          starts), and Enter typed `ticks` timer ticks after it starts
//                          (hex); reports the keys left unread
//   BREAK flag             break checking before the run: 0 off, 1 on (the default)
//   INHERIT                this program's own environment entries, as DOSBox's shell
//                          gave them (after any ENV before it)
//   SANDWICH paragraphs    run in a free block of this size (hex) right below a 64 KiB
//                          block filled with a pattern; reports the pattern bytes changed,
//                          leaving out the ones DOS itself writes when it starts the run
//   MODE mode              text mode (hex) set before the run, mode 3 again after
//   LITROW row             graphics run: counts the lit pixels of the whole text row
//                          (hex, from 0) after the run
//   BREAKAT function n     a break typed at the run's n-th INT 21h call with AH =
//                          function (hex); DOS acts on it where it looks for one
//   BREAKKEY               the break BREAKAT types is a Ctrl-C key in the BIOS keyboard
//                          buffer, which DOS takes out, rather than a Ctrl-Break
//   DEVICE [word]          handle 1 is taken for a character device (a printer), its
//                          device information this word (hex; a cooked printer's when
//                          left out), which functions 4400h and 4401h read and set: DOS
//                          looks for a break at each write to it in cooked mode, and
//                          reports each it meets there with break checking off
//                          (UNCHECKED line)
//   NORAW                  with DEVICE: function 4401h fails (access denied), the device
//                          stays in its mode
//   STDIN file             standard input from this file or device (else the console)
//   LOST write error       from this write to handle 1 on (hex, from 1) every write is
//                          lost: failed with this error (hex, carry set), or with error 0
//                          answered as on a full disk, carry clear and no byte written
//   CRITICAL allowed       every write to handle 1 meets a device write fault: INT 24h
//                          with these allowed answers (hex, AH bits 3-5), and its answer
//                          acted on as DOS 3.1 and later act on it
//   OLDDOS                 the strict DOS acts as a DOS before 3.1: a critical error
//                          names no allowed answers, and every answer is taken as given
//   CALLER kind            the caller's break handler, which the run inherits: 0 ends the
//                          program itself (function 4Ch) as a shell's does, 1 returns with
//                          IRET, 2 with RETF and carry clear, 3 (the default) with RETF
//                          and carry set; reports its calls (CALLER line)
//   KEY code               the key KEYS types (hex, scan code << 8 | character; 0 for
//                          Ctrl-Break, the BIOS way)
//   RUN                    runs the case
//   TEXTPAGE mode page     with SCREEN before it: the known screen in this text mode
//                          (hex) on this display page, made active, its cursor at SCREEN's
//                          place; reports page 0 and that page (PAGE, PROW, PATTR lines),
//                          as a SCREEN run reports page 0
//   BLOCK paragraphs       run in a free block of exactly this size (hex), the copy of the
//                          environment in a block of its own below it; reports the block
//                          the program's segment prefix says it got (BLOCK line)
//   UPPER word             the upper halves of the 32-bit general registers, ESP's too,
//                          hold this word (hex, not 0) at EXEC
//   DOWN                   the direction flag set at EXEC (string instructions run
//                          downwards), which DOS does not promise the program clear
//   EARLYWATCH row column  with KEYS: the early key's ticks count from the first timer tick
//                          that finds the text cell (row, column) of page 0 (hex, from 0)
//                          holding another character than at the run's start, so that the
//                          key is placed to the tick after the run has written there; the
//                          key is not typed at all when the cell never changes
// A directive is added in three places: its line here and in case_reader.cpp, its set-up
// in the setup_*.cpp file of its area, and its record line in records.cpp.
// dos harness: 16-bit real mode, a 386 or later.
#pragma once
#include <stdint.h>

#include "harness/dos/strict_dos.h"

/// One case as its directives describe it; all zero but the defaults CASE sets.
struct Case {
  char name[48];
  char output[16];   // OUT
  char input[16];    // STDIN
  uint16_t memory;   // MEM: paragraphs, 0: all
  bool screen;       // SCREEN
  uint8_t graphics_mode;  // GRAPHICS, 0: none
  uint8_t row, column;    // SCREEN's or GRAPHICS's cursor
  uint16_t key_ticks;  // KEYS, 0: no keys
  uint16_t early_key_ticks;  // 0: the early key before the run
  bool mixer;  // MIXER
  uint16_t mixer_base;
  uint8_t sentinel;
  bool break_off;     // BREAK 0
  uint16_t sandwich;  // SANDWICH: paragraphs, 0: none
  uint8_t text_mode;  // MODE, 0: none
  bool count_row;     // LITROW
  uint8_t lit_row;
  StrictDosSettings strict;  // BREAKAT, BREAKKEY, DEVICE, NORAW, LOST, CRITICAL, OLDDOS, CALLER
  uint16_t key;  // KEY: what KEYS types
  bool text_page;  // TEXTPAGE: the SCREEN run in another text mode or page
  uint8_t page_mode, page;
  uint16_t block;  // BLOCK: paragraphs, 0: none
  uint16_t upper_halves;  // UPPER, 0: as this program leaves them
  bool direction_down;    // DOWN
  bool early_watch;       // EARLYWATCH: the early key counts from a change of this cell
  uint8_t watch_row, watch_column;
  uint16_t environment_size;  // ENV and INHERIT: the entries in `environment`, each ended by 0
  // The child's environment block: EXEC takes it by segment, so it starts a paragraph.
  alignas(16) uint8_t environment[12288];
  uint8_t tail[130];  // TAIL: the command tail's length, its bytes and its CR
};

/// Applies the directives read from `input` to `into`, up to the next RUN; false at the
/// end of the file. Ends the program, status 5, on a line longer than it can hold.
bool read_until_run(uint16_t input, Case& into);
