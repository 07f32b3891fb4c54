// PIPVOL.COM run inside DOSBox through RUNPV.COM: the cases a session runs, the case file
// RUNPV reads, the results it writes, and what each run left behind. The one place on the
// build machine that writes RUNPV's directives and reads its records (harness/README.md).
// native: may use the C and C++ libraries and start processes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "harness/dosbox/dosbox.h"

/// One run of PIPVOL.COM. Rows name their fields, so that a field added here shifts none.
struct DosCase {
  std::string name{};                      // also the output file's name: at most eight characters
  std::vector<std::string> environment{};  // the entries of PIPVOL's environment block
  std::string tail{};                      // the raw command tail, as a shell would give it
  bool console = false;                    // output to the screen rather than to a file
  int row = 0, column = 0;                 // console runs: the cursor at the start, from 0
  int memory = 0;                          // paragraphs left for the program, 0 for all
  int graphics_mode = 0;                   // console run in this graphics mode instead of text
  int key_ticks = 0;                       // a key typed before the run, Enter this many ticks into it
  int early_key_ticks = 0;  // the key typed this many ticks into the run, not before it
  std::string directives{};                // further RUNPV lines for this case, each ended by CR LF
  int break_checking = -1;                 // before the run: 1 on, 0 off, -1 as the case file alternates
  std::string output_drive{};  // redirected runs: the output file on this drive ("D:") rather than the
                               // current one, a drive the session's first commands mount on drive C's
                               // folder, where the file is read back
};

/// One display page of a text-mode console run, as RUNPV reports it after the run.
struct TextPage {
  std::string cursor;  // "RRCC RRCC": the BIOS call's answer and the BIOS data area's record
  std::vector<std::string> rows;
  std::vector<std::string> attributes;  // two hex digits a cell
};

/// What one run left behind; -1 or empty where RUNPV reported nothing of that kind.
struct DosRun {
  bool started = false;
  int exit_status = -1;
  int termination = -1;
  std::string break_flags;  // "BB AA": break checking before and after the run
  bool vectors_same = false;
  std::string cursor;
  int mixer = -1;
  std::vector<std::string> rows;
  int lit_pixels = -1;
  int keys_left = -1;
  int pattern_changes = -1;
  int row_pixels = -1;
  std::string output;
  bool ended = false;                         // its record is complete: the run came back
  int break_requested = 1;                    // break checking as RUNPV set it before the run
  std::string changed_vectors;                // every vector that differs after the run, INT 22h included
  std::vector<int> changed_bios_data;  // every offset of the BIOS data area that differs after the run
  int memory_before = -1, memory_after = -1;  // the largest free block, in paragraphs
  std::vector<int> faults;                    // breaks, critical errors, answers (ignore, retry, abort, fail),
                                              // broken conventions
  std::map<int, TextPage> pages;              // text-mode console runs: page 0 and the active page
  int block = -1;                             // BLOCK runs: the paragraphs of the program's block
  // The caller's break handler: how often it was called, the break checking it saw at its
  // last call (0xFF: never called), and whether every call had the stack and registers
  // DOS gives.
  int caller_calls = -1;
  int caller_saw = -1;
  bool caller_given_right = false;
  int checking_at_write = -1;  // break checking at the last write to handle 1 (0xFF: none) ...
  int device_at_write = -1;    // ... and handle 1's device information there
  // Handle 1's device information before and after the run and at the caller's break
  // handler's last call (0 when never called), and the function 4401h calls on handle 1.
  int device_before = -1, device_after = -1, device_at_caller = -1;
  int device_sets = -1;
  bool end_vector_home = false;  // INT 22h points at RUNPV's EXEC return after the run ...
  bool registers_back = false;   // ... and the EXEC call came back with RUNPV's SP and DS
  int calls_after_end = -1;      // DOS calls of the run once DOS was ending it
  int unchecked_breaks = -1;  // breaks met in a cooked device write with break checking off
  int waiting_break = -1;     // left for the caller: 0 none, 1 a Ctrl-C key, 2 DOS's break flag
  int key_cursor = -1;        // KEYS runs: the active page's cursor record (row << 8 | column)
                              // as the key was typed
};

/// Cases RUNPV runs under one DOS version (DOSBox's VER SET before it).
struct CaseFile {
  std::string name{};  // the file's DOS name without its extension
  std::vector<DosCase> cases{};
  std::string dos_version = "5 0";
};

/// One DOSBox start: RUNPV once per case file.
struct Session {
  std::vector<CaseFile> files{};
  DosboxMachine machine{};
  int marker = 0x5A;  // written to register 3Bh before each run: bits 5..0 set, so no level byte
  std::vector<std::string> first_commands{};  // typed at the prompt before the case files run
};

struct SessionResults {
  std::map<std::string, DosRun> runs;        // by case name
  std::string trouble;                       // what went wrong with the starts themselves
  double seconds = 0;                        // DOSBox's time, every start together
  std::map<std::string, std::string> files;  // drive C after the first start
};

/// Break checking before the run of `cases[index]`: its own setting, or on and off by turns.
int break_checking_before(const std::vector<DosCase>& cases, size_t index);

/// RUNPV's case file for `cases`, each run with the card's register set to `marker` first.
std::string case_file(const std::vector<DosCase>& cases, int card, int marker);

/// The runs RUNPV reported in `results`; each reads its output from `files` (NAME.OUT).
std::map<std::string, DosRun> parse_results(const std::string& results,
                                            const std::map<std::string, std::string>& files);

/// Runs the session. A case that hangs costs only itself: the cases after it get a start
/// of their own.
SessionResults run_session(const Session& session);

/// Runs the sessions, several at once as the machine's processors allow; the results in
/// the sessions' order.
std::vector<SessionResults> run_sessions(const std::vector<Session>& sessions);

/// The bytes as hexadecimal digits, two a byte, as RUNPV's ENV and TAIL lines take them.
std::string hex(const std::string& bytes);
