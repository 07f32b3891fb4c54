// PIPVOL.COM inside DOSBox with an emulated SB16. One DOSBox start per mixer base and
// display adapter runs every case through the RUNPV harness; the tests then read what
// each run left behind: its output file, exit status, break flag, vectors, cursor,
// screen and the mixer's speaker volume register.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "harness/dosbox/runpv_session.h"
#include "harness/elf/elf_symbols.h"
#include "harness/native/files.h"
#include "harness/native/native_run.h"
#include "tests/fixtures/expected_text.h"

namespace {

constexpr int kSentinel = 0x5A;  // bits 5..0 set: no level byte can leave it there

const std::string& kNoVariable = kNoVariableNotice;
const std::string& kNoAddress = kNoAddressNotice;
const std::string kSb = "BLASTER=A220 I5 D1 T3";

// Redirected runs at base 0x220: what PIPVOL prints and what the mixer holds after.
struct Expectation {
  DosCase run;
  std::string output;
  int mixer;  // kSentinel: untouched
};

const std::vector<Expectation>& redirected_table() {
  static const std::vector<Expectation> table = {
      {{.name = "NOVAR", .tail = " 2"}, kNoVariable + confirmation('2'), 0x80},
      {{.name = "LEVEL0", .environment = {kSb}, .tail = " 0"}, confirmation('0'), 0x00},
      {{.name = "LEVEL1", .environment = {kSb}, .tail = " 1"}, confirmation('1'), 0x40},
      {{.name = "LEVEL2", .environment = {kSb}, .tail = " 2"}, confirmation('2'), 0x80},
      {{.name = "LEVEL3", .environment = {kSb}, .tail = " 3"}, confirmation('3'), 0xC0},
      {{.name = "CLAMP9", .environment = {kSb}, .tail = " 9"}, confirmation('3'), 0xC0},
      {{.name = "HYPHEN", .environment = {kSb}, .tail = " -"}, confirmation('0'), 0x00},
      {{.name = "LETTER", .environment = {kSb}, .tail = " q"}, confirmation('3'), 0xC0},
      {{.name = "BLANKS3", .environment = {kSb}, .tail = "   3"}, confirmation('3'), 0xC0},
      {{.name = "USAGE", .environment = {kSb}, .tail = ""}, kUsage, kSentinel},
      {{.name = "USAGENO", .tail = ""}, kNoVariable + kUsage, kSentinel},
      {{.name = "TWOCHARS", .environment = {kSb}, .tail = " 12"}, kUsage, kSentinel},
      {{.name = "TRAILING", .environment = {kSb}, .tail = " 2 "}, kUsage, kSentinel},
      {{.name = "SLASHQ", .environment = {kSb}, .tail = " /?"}, kUsage, kSentinel},
      // A base that is not DOSBox's: the writes go elsewhere.
      {{.name = "OTHER", .environment = {"BLASTER=A260 I5 D1 T3"}, .tail = " 2"}, confirmation('2'), kSentinel},
      // Environment blocks that SET cannot make.
      {{.name = "LOWER", .environment = {"blaster=A260 I5 D1 T3"}, .tail = " 2"}, kNoVariable + confirmation('2'), 0x80},
      {{.name = "BLANKEQ", .environment = {"BLASTER =A260 I5 D1 T3"}, .tail = " 2"}, kNoVariable + confirmation('2'), 0x80},
      {{.name = "NAMEX", .environment = {"BLASTERX=A260 I5 D1 T3"}, .tail = " 2"}, kNoVariable + confirmation('2'), 0x80},
      {{.name = "TWOFIRST", .environment = {kSb, "BLASTER=A260 I5 D1 T3"}, .tail = " 1"}, confirmation('1'), 0x40},
      {{.name = "TWOOTHER", .environment = {"BLASTER=A260 I5 D1 T3", kSb}, .tail = " 1"}, confirmation('1'), kSentinel},
      {{.name = "SHORTA", .environment = {"BLASTER=T6 D1 I5 A22"}, .tail = " 2"}, kNoAddress + confirmation('2'), 0x80},
      {{.name = "TOOSHORT", .environment = {"BLASTER=A220"}, .tail = ""}, kTooShortNotice + kUsage, kSentinel},
      {{.name = "SPACEVAL", .environment = {"PATH=Z:\\", "BLASTER= A220 I5 D1"}, .tail = ""}, kUsage, kSentinel},
      // The environment DOSBox's own shell gives, as the demo passes it on: its BLASTER
      // names this session's card, so no notice and the register is written.
      {{.name = "INHERIT", .tail = " 2", .directives = "INHERIT\r\n"}, confirmation('2'), 0x80},
  };
  return table;
}

// The image's size decides how little memory is too little, so the cases that depend on
// it are sized from the built file.
int image_size() { return static_cast<int>(read_file(PIPVOL_COM).size()); }

std::string hex_line(const char* directive, int value) {
  char line[32];
  std::snprintf(line, sizeof line, "%s %X\r\n", directive, value);
  return line;
}

const std::string kLongBlaster = "BLASTER=A220 " + std::string(3000, 'x');
const std::string kLongTail = " " + std::string(125, 'x');

// Paragraphs of the first run of the memory ladder: a little below what the image, a
// minimal stack and the program segment prefix need.
int ladder_start() { return (0x100 + image_size() + 1024) / 16 - 4; }
constexpr int kLadderSteps = 24;

std::string ladder_name(int step) {
  char name[16];
  std::snprintf(name, sizeof name, "LADDER%02X", step);
  return name;
}

// Runs in small memory blocks and in other display modes.
std::vector<DosCase> small_memory_and_mode_cases() {
  std::vector<DosCase> cases;
  auto sandwich = [&](const char* name, std::vector<std::string> environment, std::string tail, int paragraphs) {
    DosCase c{.name = name, .environment = std::move(environment), .tail = std::move(tail)};
    c.directives = hex_line("SANDWICH", paragraphs);
    cases.push_back(c);
  };
  sandwich("SANDLVL", {kSb}, " 2", 0x200);
  sandwich("SANDUSE", {kSb}, "", 0x200);
  sandwich("SANDOSS", {kLongBlaster}, " 1", 0x160);
  // The image and its program segment prefix fit, its data and least stack do not.
  sandwich("SANDNEM", {kSb}, " 2", ladder_start());

  auto last_row = [&](const char* name, int mode, int rows) {
    DosCase c{
        .name = name, .environment = {kSb}, .tail = " 2", .console = true, .row = rows - 1, .graphics_mode = mode};
    c.directives = hex_line("LITROW", rows - 2);  // the row scrolled in after the line
    cases.push_back(c);
  };
  last_row("G12LAST", 0x12, 30);
  last_row("G13LAST", 0x13, 25);
  last_row("G04LAST", 0x04, 25);

  DosCase forty{.name = "ERR40", .environment = {kLongBlaster}, .tail = " 1", .memory = 0x160};
  forty.directives = hex_line("MODE", 1);
  cases.push_back(forty);
  return cases;
}

// Runs with a long command tail in ever more memory, one paragraph a step.
std::vector<DosCase> memory_ladder_cases() {
  std::vector<DosCase> cases;
  for (int step = 0; step < kLadderSteps; ++step) {
    cases.push_back({.name = ladder_name(step), .tail = kLongTail, .memory = ladder_start() + step});
  }
  return cases;
}

// ---- Breaks and critical errors on a strict DOS ----
// RUNPV runs these under its strict DOS, which acts on breaks and raises critical errors
// where DOSBox's own DOS does neither, and stands in for the caller's break handler.

const std::string kUsageStart = kUsage.substr(0, 29);  // the 30th write meets the break
const std::string kReportText = "Out of string space in module PIPVOL   at address ";
const std::string kReportHead = "\r\n" + kReportText;
const std::string kConfirmation2 = confirmation('2');
const std::string kNoRoom = "BLASTER=A220 " + std::string(3000, 'x');

// The caller's break handler, as the program inherits it: how it leaves, and how DOS ends
// the run when it ends it.
struct CallerHandler {
  char letter;  // in the case's name
  int kind;     // RUNPV's CALLER directive
  bool ends;
  int termination;  // where it ends the run: 0 it ended the program itself, 1 as on a break
};
const CallerHandler kCallerHandlers[] = {
    {'E', 0, true, 0},    // ends the program (function 4Ch), as a shell's does
    {'I', 1, false, 0},   // IRET: DOS goes on with the call
    {'C', 2, false, 0},   // RETF, carry clear: DOS goes on too
    {'S', 3, true, 1},    // RETF, carry set: DOS ends the program as on a break
};

// Whether a break at a place reaches a handler at all: PIPVOL writes to a device in raw
// mode, and then DOS looks for a break only while break checking is on; a Ctrl-C key typed
// as the key of the run-time error's wait is only a key.
enum class Looked { kWithChecking, kNever };

// A place a break can fall. DOS meets it there, or at the next call that looks for one;
// the caller's handler may end the run then, or DOS goes on; or the break waits for the
// caller's next call that looks for one. The case says what each leaves.
struct BreakPlace {
  DosCase run;  // the name at most five characters: the output, the handler and the checking follow
  Looked looked;
  // Where DOS meets the break, whose handler has it: the caller's, or PIPVOL's own after a
  // run-time error, which keeps the break for its exit status.
  bool caller_has_it = true;
  bool before_output = false;  // DOS meets it before PIPVOL writes anything; else at its exit call
  bool as_key = false;  // the break is a Ctrl-C key in the keyboard buffer, not DOS's break flag
  std::string output{};  // handle 1 of a run that goes to its end (or is ended at its exit call)
  int mixer;
  int exit_status = 0;  // of a run that goes on to its end
};

const std::vector<BreakPlace>& break_places() {
  static const std::vector<BreakPlace> table = {
      // Writes to handle 1: the notice's 5th, the confirmation's 10th, the usage text's 30th;
      // at the notice, also a Ctrl-C key, which waits in the keyboard buffer. With the
      // output in raw mode DOS does not look for a break during the writes, so it meets
      // the break only at the exit call, once the run is done.
      {.run = {.name = "BNOTE", .tail = " 2", .directives = hex_line("BREAKAT 40", 5)},
       .looked = Looked::kWithChecking, .output = kNoVariable + kConfirmation2, .mixer = 0x80},
      {.run = {.name = "BKNOT", .tail = " 2", .directives = hex_line("BREAKAT 40", 5) + "BREAKKEY\r\n"},
       .looked = Looked::kWithChecking, .as_key = true, .output = kNoVariable + kConfirmation2, .mixer = 0x80},
      {.run = {.name = "BCONF", .environment = {kSb}, .tail = " 2", .directives = hex_line("BREAKAT 40", 10)},
       .looked = Looked::kWithChecking, .output = kConfirmation2, .mixer = 0x80},
      {.run = {.name = "BUSE", .environment = {kSb}, .tail = "", .directives = hex_line("BREAKAT 40", 30)},
       .looked = Looked::kWithChecking, .output = kUsage, .mixer = kSentinel},
      // The take-over's other steps: reading handle 1's device information, the first call,
      // and installing the critical-error handler, once PIPVOL's break handler is in.
      {.run = {.name = "BDEV", .environment = {kSb}, .tail = " 2", .directives = hex_line("BREAKAT 44", 1)},
       .looked = Looked::kWithChecking, .before_output = true, .output = kConfirmation2, .mixer = 0x80},
      {.run = {.name = "BVEC", .environment = {kSb}, .tail = " 2", .directives = hex_line("BREAKAT 25", 2)},
       .looked = Looked::kWithChecking, .before_output = true, .output = kConfirmation2, .mixer = 0x80},
      // The three break-checking calls: reading the caller's state (before PIPVOL's own
      // handler is in, so the caller's has the break straight from DOS), switching it off,
      // and restoring it (checking is off there, so the break waits for the exit call).
      {.run = {.name = "BGET", .environment = {kSb}, .tail = " 2", .directives = hex_line("BREAKAT 33", 1)},
       .looked = Looked::kWithChecking, .before_output = true, .output = kConfirmation2, .mixer = 0x80},
      {.run = {.name = "BSET", .environment = {kSb}, .tail = " 2", .directives = hex_line("BREAKAT 33", 2)},
       .looked = Looked::kWithChecking, .before_output = true, .output = kConfirmation2, .mixer = 0x80},
      {.run = {.name = "BREST", .environment = {kSb}, .tail = " 2", .directives = hex_line("BREAKAT 33", 3)},
       .looked = Looked::kWithChecking, .output = kConfirmation2, .mixer = 0x80},
      {.run = {.name = "BEXIT", .environment = {kSb}, .tail = " 2", .directives = hex_line("BREAKAT 4C", 1)},
       .looked = Looked::kWithChecking, .output = kConfirmation2, .mixer = 0x80},
      // A run whose every write fails, at its exit call: it ends with status 1, but the
      // break is the caller's as on any run.
      {.run = {.name = "BLOST", .environment = {kSb}, .tail = " 2",
               .directives = "LOST 1 5\r\n" + hex_line("BREAKAT 4C", 1)},
       .looked = Looked::kWithChecking, .output = "", .mixer = 0x80, .exit_status = 1},
      // After a run-time error report: at the exit call, and as the key that ends "Hit any
      // key to return to system" (a Ctrl-Break leaves DOS's break flag set for the exit
      // call; a Ctrl-C key is only a key there). The run ends with status 1 whatever DOS
      // met, and the caller's handler never hears of it.
      {.run = {.name = "BRPT", .environment = {kNoRoom}, .tail = " 1", .memory = 0x160,
               .directives = hex_line("BREAKAT 4C", 1)},
       .looked = Looked::kWithChecking, .caller_has_it = false, .output = kReportHead, .mixer = kSentinel,
       .exit_status = 1},
      {.run = {.name = "BKEY", .environment = {kNoRoom}, .tail = " 1", .console = true, .row = 2, .memory = 0x160,
               .key_ticks = 8, .directives = "KEY 0\r\n"},
       .looked = Looked::kWithChecking, .caller_has_it = false, .mixer = kSentinel, .exit_status = 1},
      {.run = {.name = "BCKEY", .environment = {kNoRoom}, .tail = " 1", .console = true, .row = 2, .memory = 0x160,
               .key_ticks = 8, .directives = "KEY 2E03\r\n"},
       .looked = Looked::kNever, .caller_has_it = false, .mixer = kSentinel, .exit_status = 1},
  };
  return table;
}

// Where a redirected place's output goes: a file, or a printer in cooked or already in raw
// mode (RUNPV's printer word, with bit 5 for raw). A console place writes to the screen.
struct BreakOutput {
  char letter;  // in the case's name
  std::string directive;
  int device;  // the printer's device information at the start; -1 for a file or the screen
};
constexpr int kPrinterCooked = 0xA0C0, kPrinterRaw = 0xA0E0, kRawBit = 0x20;
const BreakOutput kScreen = {'S', "", -1};
const BreakOutput kBreakOutputs[] = {
    {'F', "", -1},
    {'P', "DEVICE\r\n", kPrinterCooked},
    {'R', "DEVICE A0E0\r\n", kPrinterRaw},
};

// The outputs a place runs with: every kind of handle 1, or the screen.
std::vector<BreakOutput> outputs_of(const BreakPlace& place) {
  if (place.run.console) return {kScreen};
  return {std::begin(kBreakOutputs), std::end(kBreakOutputs)};
}

std::string break_case_name(const BreakPlace& place, const BreakOutput& output, const CallerHandler& handler,
                            int checking) {
  return place.run.name + output.letter + handler.letter + std::to_string(checking);
}

// Each place with each of its outputs and one caller's handler, break checking on (1) and
// off (0) before it.
std::vector<DosCase> break_cases(const CallerHandler& handler) {
  std::vector<DosCase> cases;
  for (const BreakPlace& place : break_places()) {
    for (const BreakOutput& output : outputs_of(place)) {
      for (int checking : {1, 0}) {
        DosCase run = place.run;
        run.name = break_case_name(place, output, handler, checking);
        run.break_checking = checking;
        run.directives += output.directive + hex_line("CALLER", handler.kind);
        cases.push_back(run);
      }
    }
  }
  return cases;
}

// A printer whose mode DOS cannot change (4401h fails): PIPVOL's writes stay cooked, and
// DOS meets a break typed at the confirmation's 10th write right there, with break
// checking PIPVOL's, off. Nothing keeps DOS out of that state then; what the caller's
// handler gets is still the caller's state, and a run it lets go on writes in it.
const std::string kNoRawPrinter = "DEVICE\r\nNORAW\r\n" + hex_line("BREAKAT 40", 10);

std::string no_raw_case_name(const CallerHandler& handler, int checking) {
  return "BNRAW" + std::string(1, handler.letter) + std::to_string(checking);
}

std::vector<DosCase> no_raw_cases(const CallerHandler& handler) {
  std::vector<DosCase> cases;
  for (int checking : {1, 0}) {
    cases.push_back({.name = no_raw_case_name(handler, checking), .environment = {kSb}, .tail = " 2",
                     .directives = kNoRawPrinter + hex_line("CALLER", handler.kind), .break_checking = checking});
  }
  return cases;
}

// A device write fault on every write to handle 1, with the answers the error allows; the
// caller's break handler ends a run, as a shell's does, but no case reaches it.
struct CriticalCase {
  DosCase run;
  int termination;  // 0 PIPVOL ended itself, 2 DOS aborted it
  int errors;       // critical errors raised, each answered "ignore" by PIPVOL
  int mixer;
  int checking_at_write;  // break checking at the last write to handle 1
  int exit_status = 0;    // of a run PIPVOL ended itself: 1 where DOS failed its writes
  int device = -1;        // handle 1 a printer with this device information; -1 a file
};

const std::vector<CriticalCase>& critical_table() {
  static const std::vector<CriticalCase> table = {
      // Ignore allowed, or fail in its place: PIPVOL goes on, no question asked.
      {.run = {.name = "CCONF", .environment = {kSb}, .tail = " 2", .directives = "CRITICAL 38\r\n"},
       .termination = 0, .errors = 29, .mixer = 0x80, .checking_at_write = 0},
      {.run = {.name = "CUSAGE", .environment = {kSb}, .tail = "", .directives = "CRITICAL 38\r\n"},
       .termination = 0, .errors = static_cast<int>(kUsage.size()), .mixer = kSentinel, .checking_at_write = 0},
      // DOS fails each write for the ignore it may not take: the output is lost, and the run
      // says so with its status.
      {.run = {.name = "CFAIL", .environment = {kSb}, .tail = " 2", .directives = "CRITICAL 18\r\n"},
       .termination = 0, .errors = 29, .mixer = 0x80, .checking_at_write = 0, .exit_status = 1},
      // Neither ignore nor fail: DOS turns the ignore into an abort at the first write and
      // ends the run without INT 23h, and then goes to the end address PIPVOL gave it,
      // which gives break checking and a printer's mode back.
      {.run = {.name = "CRETRY", .environment = {kSb}, .tail = " 2", .directives = "CRITICAL 10\r\n"},
       .termination = 2, .errors = 1, .mixer = 0x80, .checking_at_write = 0},
      {.run = {.name = "CNONE", .environment = {kSb}, .tail = " 2", .directives = "CRITICAL 0\r\n"},
       .termination = 2, .errors = 1, .mixer = 0x80, .checking_at_write = 0},
      {.run = {.name = "CNONEP", .environment = {kSb}, .tail = " 2", .directives = "CRITICAL 0\r\nDEVICE\r\n"},
       .termination = 2, .errors = 1, .mixer = 0x80, .checking_at_write = 0, .device = kPrinterCooked},
      // A printer that meets a fault at every write and goes on: raw mode for the run, its
      // mode back at the end.
      {.run = {.name = "CCONFP", .environment = {kSb}, .tail = " 2", .directives = "CRITICAL 38\r\nDEVICE\r\n"},
       .termination = 0, .errors = 29, .mixer = 0x80, .checking_at_write = 0, .device = kPrinterCooked},
      // A DOS before 3.1 names no allowed answers and takes the ignore. PIPVOL's handler
      // gives nothing back (an abort would reach the end address), so the run goes on with
      // its own break checking, off, as every other run does; changed from giving break
      // checking back at the first error, a call DOS does not serve inside INT 24h.
      {.run = {.name = "COLD", .environment = {kSb}, .tail = " 2", .directives = "CRITICAL 0\r\nOLDDOS\r\n"},
       .termination = 0, .errors = 29, .mixer = 0x80, .checking_at_write = 0},
  };
  return table;
}

// The run of each row of `table` with break checking on (1) and off (0) before it.
template <typename Row>
std::vector<DosCase> with_break_checking_on_and_off(const std::vector<Row>& table) {
  std::vector<DosCase> cases;
  for (const Row& row : table) {
    for (int checking : {1, 0}) {
      DosCase run = row.run;
      run.name += std::to_string(checking);
      run.break_checking = checking;
      cases.push_back(run);
    }
  }
  return cases;
}

std::vector<DosCase> critical_cases() { return with_break_checking_on_and_off(critical_table()); }

// Output that DOS does not take in full: from a chosen write to handle 1 on, every write
// answers as on a full disk (carry clear, no byte written: error 0) or fails (carry set,
// error 5, access denied). Real kernels give the first on a full disk; DOSBox answers such
// a write with success, so only the strict DOS shows it.
struct LostOutputCase {
  DosCase run;
  std::string output;  // what reached the file before the loss
  int mixer;           // the port writes come before the confirmation, after the notice
};

const std::vector<LostOutputCase>& lost_output_table() {
  static const std::vector<LostOutputCase> table = [] {
    std::vector<LostOutputCase> rows;
    for (const std::pair<char, int>& loss : {std::pair<char, int>{'D', 0}, {'E', 5}}) {
      const char kind = loss.first;
      const int error = loss.second;
      auto lost_from = [&](int write) {
        char line[32];
        std::snprintf(line, sizeof line, "LOST %X %X\r\n", write, error);
        return std::string(line);
      };
      auto name = [&](const char* place) { return std::string("L") + kind + place; };
      rows.push_back({{.name = name("NOTE"), .tail = " 2", .directives = lost_from(5)}, "No B", 0x80});
      rows.push_back(
          {{.name = name("CONF"), .environment = {kSb}, .tail = " 2", .directives = lost_from(10)}, "PC speake", 0x80});
      // Only the line's last byte is lost.
      rows.push_back({{.name = name("LAST"), .environment = {kSb}, .tail = " 2", .directives = lost_from(29)},
                      kConfirmation2.substr(0, 28), 0x80});
      rows.push_back(
          {{.name = name("USE"), .environment = {kSb}, .tail = "", .directives = lost_from(30)}, kUsageStart, kSentinel});
    }
    return rows;
  }();
  return table;
}

std::vector<DosCase> lost_output_cases() { return with_break_checking_on_and_off(lost_output_table()); }

// Handle 1 as other character devices: NUL (as DOSBox's own answers, bit 2) goes raw like
// a printer; a device that says it is the console's input or output (bit 0 or 1) is the
// console, where PIPVOL writes to the screen and leaves the mode alone.
struct DeviceCase {
  DosCase run;
  int device;
  bool console;
};

const std::vector<DeviceCase>& device_table() {
  static const std::vector<DeviceCase> table = {
      {{.name = "NULDEV", .environment = {kSb}, .tail = " 2", .directives = "DEVICE 8084\r\n"}, 0x8084, false},
      {{.name = "CONIN", .environment = {kSb}, .tail = " 2", .directives = "DEVICE 80C1\r\n"}, 0x80C1, true},
      {{.name = "CONOUT", .environment = {kSb}, .tail = " 2", .directives = "DEVICE 80C2\r\n"}, 0x80C2, true},
  };
  return table;
}

// Files on drive D, drive C's folder mounted again: DOS puts a file's drive in bits 0-5 of
// its device information (3 for D), the bits where a character device says whether it is
// the console, so only bit 7 tells a file from the console. Output to such a file goes to
// the file; standard input from one is no console to wait at.
const std::vector<std::string> kMountDriveD = {"MOUNT D ."};
constexpr int kFileOnDriveD = 0x0003;

const DosCase kOutputOnDriveD{.name = "FILED", .environment = {kSb}, .tail = " 2", .output_drive = "D:"};

// The place of a run-time error report: the offset of SSSS:OOOO, or -1.
int failure_offset(const std::string& output) {
  const std::string marker = " at address ";
  size_t at = output.find(marker);
  if (at == std::string::npos || output.size() < at + marker.size() + 9) return -1;
  return std::stoi(output.substr(at + marker.size() + 5, 4), nullptr, 16);
}

// ---- Text screens: attributes, display pages, other adapters ----

// The known screen of a text-mode console run: every row one letter, 'a' on page 0's
// first row and 'A' on another page's, in an attribute that no cell a run scrolls in has.
constexpr int kPlainAttribute = 0x07;
constexpr int kFillerAttribute = 0x70;
constexpr int kOtherPageAttribute = 0x1F;
constexpr size_t kTextRows = 25;
constexpr size_t kTextColumns = 80;

std::string known_row(char first_letter, size_t row) {
  return std::string(kTextColumns, static_cast<char>(first_letter + static_cast<int>(row)));
}

// A known row with `text` written over it from `column` on.
std::string known_row_with(char letter, size_t column, const std::string& text) {
  return std::string(column, letter) + text + std::string(kTextColumns - column - text.size(), letter);
}

// A row's attributes as RUNPV reports them, all `attribute`.
std::string attribute_row(int attribute) {
  char cell[3];
  std::snprintf(cell, sizeof cell, "%02X", attribute);
  std::string row;
  for (size_t column = 0; column < kTextColumns; ++column) row += cell;
  return row;
}

// Text as it stands on the screen: a row per CR LF line, padded with blanks.
std::vector<std::string> screen_rows(const std::string& text) {
  std::vector<std::string> rows;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    std::string row = text.substr(at, end - at);
    rows.push_back(row + std::string(kTextColumns - row.size(), ' '));
    at = end + 2;
  }
  return rows;
}

std::string text_page_line(int mode, int page) {
  char line[32];
  std::snprintf(line, sizeof line, "TEXTPAGE %X %X\r\n", mode, page);
  return line;
}

const std::string kJunkUpperHalves = hex_line("UPPER", 0xABCD);

// Console runs whose output scrolls the text window, and graphics runs whose line is
// counted.
std::vector<DosCase> scrolling_console_cases() {
  std::vector<DosCase> cases = {
      {.name = "FITLAST",
       .environment = {kSb},
       .tail = " 2",
       .console = true,
       .row = 24,
       .column = 60},  // the line does not fit after column 60
      {.name = "USELAST", .environment = {kSb}, .tail = "", .console = true, .row = 24},
      {.name = "KEYLAST",
       .environment = {kLongBlaster},
       .tail = " 1",
       .console = true,
       .row = 24,
       .memory = 0x160,
       .key_ticks = 9},
  };
  for (int mode : {0x12, 0x13, 0x04}) {
    char name[16];
    std::snprintf(name, sizeof name, "G%02XLINE", mode);
    cases.push_back({.name = name,
                     .environment = {kSb},
                     .tail = " 2",
                     .console = true,
                     .row = 2,
                     .graphics_mode = mode,
                     .directives = hex_line("LITROW", 2)});
  }
  return cases;
}

// Mode 3 with display page 1 active.
std::vector<DosCase> display_page_cases() {
  return {
      {.name = "PAGE1",
       .environment = {kSb},
       .tail = " 3",
       .console = true,
       .row = 5,
       .column = 10,
       .directives = text_page_line(3, 1)},
      {.name = "PAGE1LST",
       .environment = {kSb},
       .tail = " 2",
       .console = true,
       .row = 24,
       .directives = text_page_line(3, 1)},
  };
}

// Adapters whose BIOS has no font information call: CGA, and MDA as a Hercules card has
// it (mode 7, text memory at B000h). DOSBox downgrades the SB16 on both, so these runs
// are judged by the screen alone.
std::vector<Session> other_adapter_sessions() {
  auto on = [](const char* machine, const char* file, std::vector<DosCase> cases) {
    return Session{.files = {{.name = file, .cases = std::move(cases)}},
                   .machine = {.machine = machine, .card = 0x220},
                   .marker = kSentinel};
  };
  return {
      on("cga", "CGA",
         {{.name = "CGALAST",
           .environment = {kSb},
           .tail = " 2",
           .console = true,
           .row = 24,
           .directives = text_page_line(3, 0)},
          {.name = "CGAP1LST",
           .environment = {kSb},
           .tail = " 2",
           .console = true,
           .row = 24,
           .directives = text_page_line(3, 1)}}),
      on("hercules", "MDA",
         {{.name = "MDA",
           .environment = {kSb},
           .tail = " 3",
           .console = true,
           .row = 5,
           .column = 10,
           .directives = text_page_line(7, 0)},
          {.name = "MDALAST",
           .environment = {kSb},
           .tail = " 2",
           .console = true,
           .row = 24,
           .directives = text_page_line(7, 0)}}),
  };
}

// ---- The start-up's edges ----

// A symbol's value in PIPVOL.COM's linked image, or -1.
int image_symbol(const std::string& name) {
  static const std::map<std::string, uint32_t> symbols = elf_symbols(PIPVOL_COM_ELF);
  auto found = symbols.find(name);
  return found == symbols.end() ? -1 : static_cast<int>(found->second);
}

// The least block that passes the start-up's memory check: below 64 KiB the stack's top
// is the block's end, and the zero-initialised data and the least stack must fit below
// it. 0 when the image's symbols cannot be read.
int least_running_block() {
  int data_end = image_symbol("__bss_end"), reserve = image_symbol("STACK_RESERVE");
  if (data_end < 0 || reserve < 0) return 0;
  return (data_end + reserve + 15) / 16;
}

// A redirected run and all it must leave.
struct RunExpectation {
  DosCase run;
  std::string output;
  bool whole_output = true;  // false: the head of a run-time error report, its place after it
  int exit_status;
  int mixer;
  int block = -1;  // the program's block in paragraphs, -1: not pinned
};

DosCase in_block(const char* name, std::vector<std::string> environment, std::string tail, int paragraphs,
                 const std::string& more = "") {
  DosCase c{.name = name, .environment = std::move(environment), .tail = std::move(tail)};
  c.directives = hex_line("BLOCK", paragraphs) + more;
  return c;
}

// Blocks at the edges of the memory check: the least that runs and one paragraph less,
// and either side of 64 KiB, where the stack's top stops being the block's end.
const std::vector<RunExpectation>& exact_block_table() {
  static const std::vector<RunExpectation> table = [] {
    int least = least_running_block();
    // The usage text with no BLASTER takes no string space, which the least block may
    // lack.
    return std::vector<RunExpectation>{
        {.run = in_block("LEAST", {}, "", least),
         .output = kNoVariable + kUsage, .exit_status = 0, .mixer = kSentinel, .block = least},
        {.run = in_block("BELOW", {}, "", least - 1),
         .output = "Not enough memory\r\n", .exit_status = 1, .mixer = kSentinel, .block = least - 1},
        {.run = in_block("B0FFF", {kSb}, " 2", 0x0FFF),
         .output = confirmation('2'), .exit_status = 0, .mixer = 0x80, .block = 0x0FFF},
        {.run = in_block("B1000", {kSb}, " 2", 0x1000),
         .output = confirmation('2'), .exit_status = 0, .mixer = 0x80, .block = 0x1000},
        {.run = in_block("B1001", {kSb}, " 2", 0x1001),
         .output = confirmation('2'), .exit_status = 0, .mixer = 0x80, .block = 0x1001},
    };
  }();
  return table;
}

// Junk in the upper halves of the registers at EXEC, on each way through the program:
// the level and the usage text, the run-time error, a block below 64 KiB and the
// refusal.
const std::vector<RunExpectation>& junk_register_table() {
  static const std::vector<RunExpectation> table = [] {
    DosCase level{.name = "JUNKLVL", .environment = {kSb}, .tail = " 2"},
        usage{.name = "JUNKUSE", .environment = {kSb}, .tail = ""};
    DosCase error{.name = "JUNKOSS", .environment = {kLongBlaster}, .tail = " 1", .memory = 0x160};
    for (DosCase* c : {&level, &usage, &error}) c->directives = kJunkUpperHalves;
    int least = least_running_block();
    return std::vector<RunExpectation>{
        {.run = level, .output = confirmation('2'), .exit_status = 0, .mixer = 0x80},
        {.run = usage, .output = kUsage, .exit_status = 0, .mixer = kSentinel},
        {.run = error, .output = kReportHead, .whole_output = false, .exit_status = 1, .mixer = kSentinel},
        {.run = in_block("JUNKSML", {kSb}, " 2", 0x200, kJunkUpperHalves),
         .output = confirmation('2'), .exit_status = 0, .mixer = 0x80, .block = 0x200},
        {.run = in_block("JUNKNEM", {kSb}, " 2", least - 1, kJunkUpperHalves),
         .output = "Not enough memory\r\n", .exit_status = 1, .mixer = kSentinel, .block = least - 1},
    };
  }();
  return table;
}

// The direction flag set at EXEC: DOS does not promise it clear, and DOSBox passes on the
// caller's. The start-up clears the zero-initialised data with a string instruction.
const std::vector<RunExpectation>& direction_flag_table() {
  static const std::vector<RunExpectation> table = [] {
    DosCase level{.name = "DOWNLVL", .environment = {kSb}, .tail = " 2"}, usage{.name = "DOWNUSE", .tail = ""};
    for (DosCase* c : {&level, &usage}) c->directives = "DOWN\r\n";
    return std::vector<RunExpectation>{
        {.run = level, .output = confirmation('2'), .exit_status = 0, .mixer = 0x80},
        {.run = usage, .output = kNoVariable + kUsage, .exit_status = 0, .mixer = kSentinel},
    };
  }();
  return table;
}

std::vector<DosCase> cases_of(const std::vector<RunExpectation>& table) {
  std::vector<DosCase> cases;
  for (const RunExpectation& e : table) cases.push_back(e.run);
  return cases;
}

// ---- The key wait ----

const std::string kNoRoomBlaster = "BLASTER=A220 " + std::string(3000, 'x');
// "Hit any key to return to system" on row 5 of a run-time error from row 2: its last
// character in column 30, the recorded cursor after it in column 31.
constexpr int kPromptEndCell = 30;
constexpr int kAfterThePrompt = 0x0500 | (kPromptEndCell + 1);

// A run-time error at the console from row 2 whose key wait Enter ends `key_ticks` ticks
// into the run.
DosCase key_wait(const char* name, int key_ticks) {
  return {.name = name, .environment = {kNoRoomBlaster}, .tail = " 1", .console = true, .row = 2, .memory = 0x160,
          .key_ticks = key_ticks};
}

// The early x typed `ticks` ticks after the prompt's last character is on the screen.
DosCase x_after_the_prompt(const char* name, int ticks) {
  DosCase c = key_wait(name, 10);
  c.early_key_ticks = ticks;
  char line[32];
  std::snprintf(line, sizeof line, "EARLYWATCH 5 %X\r\n", kPromptEndCell);
  c.directives = line;
  return c;
}

// Key waits on display page 1 and in a graphics mode, and keys placed to the tick after
// the prompt: each lasts until its Enter, some tenths of a second, so they have a DOSBox
// start of their own.
std::vector<DosCase> key_wait_cases() {
  DosCase page = key_wait("P1KEY", 8), graphics = key_wait("G12KEY", 8);
  page.directives = text_page_line(3, 1);
  graphics.graphics_mode = 0x12;
  return {page, graphics, x_after_the_prompt("PAUSE3", 3), x_after_the_prompt("PAUSE4", 4)};
}

// The case files added to the session at 0x220 beside MAIN: scrolling consoles, display
// pages, exact blocks and junk in the registers and the direction flag at entry.
std::vector<CaseFile> further_case_files() {
  std::vector<DosCase> junk = cases_of(junk_register_table());
  for (const DosCase& c : cases_of(direction_flag_table())) junk.push_back(c);
  DosCase console{.name = "JUNKSCR", .environment = {kSb}, .tail = " 3", .console = true, .row = 5, .column = 10};
  console.directives = kJunkUpperHalves;
  junk.push_back(console);
  return {{.name = "SCROLLS", .cases = scrolling_console_cases()},
          {.name = "PAGES", .cases = display_page_cases()},
          {.name = "BLOCKS", .cases = cases_of(exact_block_table())},
          {.name = "UPPER", .cases = junk}};
}

class PipvolInDosbox : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<DosCase> main;
    for (const Expectation& e : redirected_table()) main.push_back(e.run);
    main.push_back({.name = "SCREEN", .environment = {kSb}, .tail = " 3", .console = true, .row = 5, .column = 10});
    main.push_back({.name = "ODDCOL", .environment = {kSb}, .tail = " 3", .console = true, .row = 7, .column = 33});
    main.push_back({.name = "BOTTOM", .tail = " 1", .console = true, .row = 24});
    main.push_back({.name = "FIT", .environment = {kSb}, .tail = " 2", .console = true, .row = 3, .column = 60});
    main.push_back({.name = "FULLROW", .environment = {kSb}, .tail = "", .console = true, .row = 10});
    main.push_back(
        {.name = "VGA12", .environment = {kSb}, .tail = " 2", .console = true, .row = 2, .graphics_mode = 0x12});
    main.push_back(
        {.name = "VGA12NO", .environment = {kSb}, .tail = "", .console = true, .row = 2, .graphics_mode = 0x12});
    main.push_back(
        {.name = "NOROOM", .environment = {"BLASTER=A220 " + std::string(3000, 'x')}, .tail = " 1", .memory = 0x160});
    main.push_back({.name = "KEYWAIT",
                    .environment = {"BLASTER=A220 " + std::string(3000, 'x')},
                    .tail = " 1",
                    .console = true,
                    .row = 2,
                    .memory = 0x160,
                    .key_ticks = 18});
    // Standard input not the console: no key wait, so no key is typed.
    main.push_back({.name = "NOKEYIN",
                    .environment = {"BLASTER=A220 " + std::string(3000, 'x')},
                    .tail = " 1",
                    .console = true,
                    .row = 2,
                    .memory = 0x160,
                    .directives = "STDIN NUL\r\n"});
    // The x typed two ticks into the run, after the prompt, while the wait pauses.
    main.push_back({.name = "KEYPAUSE",
                    .environment = {"BLASTER=A220 " + std::string(3000, 'x')},
                    .tail = " 1",
                    .console = true,
                    .row = 2,
                    .memory = 0x160,
                    .key_ticks = 18,
                    .early_key_ticks = 2});
    auto one = [](const char* name, const char* version, DosCase c) {
      return CaseFile{.name = name, .cases = {std::move(c)}, .dos_version = version};
    };
    Session at_220{.files = {{.name = "MAIN", .cases = main},
                             one("DOS20", "2 0", {.name = "DOS20", .environment = {kSb}, .tail = " 2"}),
                             one("DOS209", "2 9", {.name = "DOS209", .environment = {kSb}, .tail = " 2"}),
                             one("DOS10", "1 0", {.name = "DOS10", .environment = {kSb}, .tail = " 2"}),
                             one("DOS210", "2 10", {.name = "DOS210", .environment = {kSb}, .tail = " 2"}),
                             {.name = "SMALL", .cases = small_memory_and_mode_cases()},
                             {.name = "LADDER", .cases = memory_ladder_cases()},
                             one("DOS1LOW", "1 0",
                                 {.name = "DOS1LOW", .environment = {kSb}, .tail = " 2", .memory = ladder_start()})},
                   .machine = {.card = 0x220},
                   .marker = kSentinel};
    Session further_220{.files = further_case_files(), .machine = {.card = 0x220}, .marker = kSentinel};
    further_220.files.push_back({.name = "CRITICAL", .cases = critical_cases()});
    further_220.files.push_back({.name = "LOST", .cases = lost_output_cases()});
    std::vector<DosCase> devices;
    for (const DeviceCase& c : device_table()) devices.push_back(c.run);
    devices.push_back(kOutputOnDriveD);
    devices.push_back({.name = "NOKEYD",
                       .environment = {"BLASTER=A220 " + std::string(3000, 'x')},
                       .tail = " 1",
                       .console = true,
                       .row = 2,
                       .memory = 0x160,
                       .directives = "STDIN D:RUNPV.COM\r\n"});
    further_220.files.push_back({.name = "DEVICES", .cases = devices});
    further_220.first_commands = kMountDriveD;
    // A session for each caller's handler: the key waits make these the longest runs.
    std::vector<Session> sessions = other_adapter_sessions();
    for (const CallerHandler& handler : kCallerHandlers) {
      std::vector<DosCase> cases = break_cases(handler);
      for (const DosCase& c : no_raw_cases(handler)) cases.push_back(c);
      sessions.push_back({.files = {{.name = std::string("BREAKS") + handler.letter, .cases = cases}},
                          .machine = {.card = 0x220},
                          .marker = kSentinel});
    }
    Session key_waits{
        .files = {{.name = "KEYWAITS", .cases = key_wait_cases()}}, .machine = {.card = 0x220}, .marker = kSentinel};
    sessions.push_back(key_waits);
    Session at_240{.files = {one("B240", "5 0",
                                 {.name = "TYPICAL", .environment = {"BLASTER=A240 I7 D1 H5 P330 T6"}, .tail = " 2"})},
                   .machine = {.card = 0x240},
                   .marker = kSentinel};
    sessions.insert(sessions.begin(), {at_220, further_220, at_240});
    runs_ = new std::map<std::string, DosRun>;
    auto began = std::chrono::steady_clock::now();
    for (const SessionResults& results : run_sessions(sessions)) {
      runs_->insert(results.runs.begin(), results.runs.end());
      trouble_ += results.trouble;
      seconds_ += results.seconds;
    }
    std::printf("DOSBox runs took %.1f s, %.1f s of them at once\n", seconds_,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  }
  static void TearDownTestSuite() { delete runs_; }

  static const DosRun& run(const std::string& name) {
    static const DosRun missing;
    auto found = runs_->find(name);
    EXPECT_NE(found, runs_->end()) << name << " left no result";
    if (found != runs_->end()) {
      EXPECT_TRUE(found->second.ended) << name << " started and never ended";
    }
    return found == runs_->end() ? missing : found->second;
  }

  static std::map<std::string, DosRun>* runs_;
  static double seconds_;
  static std::string trouble_;  // what went wrong with the DOSBox starts themselves
};

std::map<std::string, DosRun>* PipvolInDosbox::runs_ = nullptr;
double PipvolInDosbox::seconds_ = 0;
std::string PipvolInDosbox::trouble_;

TEST_F(PipvolInDosbox, EveryDosboxStartFinishes) { EXPECT_EQ(trouble_, ""); }

TEST_F(PipvolInDosbox, TypicalRunSetsTheRegisterAtTheBlasterBase) {
  const DosRun& r = run("TYPICAL");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.output, confirmation('2'));
  EXPECT_EQ(r.output.size(), 29u);
  EXPECT_EQ(r.mixer, 0x80);
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(PipvolInDosbox, RedirectedRunsPrintAndWriteTheMixer) {
  for (const Expectation& e : redirected_table()) {
    SCOPED_TRACE(e.run.name);
    const DosRun& r = run(e.run.name);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.output, e.output);
    EXPECT_EQ(r.mixer, e.mixer);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.termination, 0);
  }
}

TEST_F(PipvolInDosbox, EveryRunGivesBackBreakCheckingAndVectors) {
  for (const auto& [name, r] : *runs_) {
    SCOPED_TRACE(name);
    // As it was before, on or off, again after; the vector table and free memory too.
    EXPECT_EQ(r.break_flags, r.break_requested == 1 ? "01 01" : "00 00");
    EXPECT_TRUE(r.vectors_same) << "changed: " << r.changed_vectors;
    EXPECT_EQ(r.memory_after, r.memory_before);
    ASSERT_EQ(r.faults.size(), 7u);
    EXPECT_EQ(r.faults[6], 0) << "a handler returned in a way DOS could not take, or a call DOS could not serve";
    // DOS goes on to the caller once the run has ended, and INT 22h says so again. Only
    // after an abort does the end go through PIPVOL, which gives the caller's state back.
    EXPECT_TRUE(r.end_vector_home);
    EXPECT_TRUE(r.registers_back);
    if (r.termination != 2) {
      EXPECT_EQ(r.calls_after_end, 0);
    }
    if (name.rfind("BNRAW", 0) != 0) {
      EXPECT_EQ(r.unchecked_breaks, 0) << "a break met in a cooked device write with break checking off";
    }
    // Files and the console are left as they are; a printer's mode comes back. DOSBox's
    // console says in bit 6 whether a key is waiting.
    const bool character_device = (r.device_before & 0x80) != 0;
    const bool console = (r.device_before & 0x03) != 0;
    if (!character_device || console) {
      EXPECT_EQ(r.device_sets, 0) << std::hex << r.device_before;
    }
    if (character_device) {
      const int input_status = console ? 0x40 : 0;
      EXPECT_EQ(r.device_after | input_status, r.device_before | input_status) << std::hex << r.device_before;
    }
  }
}

// The BIOS data area after a run: the clock, the keyboard and the cursor record of the
// page the run wrote on may have moved; nothing else may.
TEST_F(PipvolInDosbox, EveryRunLeavesTheRestOfTheBiosDataAlone) {
  constexpr int kKeyboardFirst = 0x17, kKeyboardLast = 0x3D;  // shift flags, buffer
  constexpr int kClockFirst = 0x6C, kClockLast = 0x71;        // ticks, midnight, break
  constexpr int kCursorRecords = 0x50;
  for (const auto& [name, r] : *runs_) {
    SCOPED_TRACE(name);
    int page = r.pages.empty() ? 0 : r.pages.rbegin()->first;  // the active one, where a run says
    std::string others;
    for (int offset : r.changed_bios_data) {
      bool keyboard = offset >= kKeyboardFirst && offset <= kKeyboardLast;
      bool clock = offset >= kClockFirst && offset <= kClockLast;
      bool cursor = offset == kCursorRecords + 2 * page || offset == kCursorRecords + 2 * page + 1;
      if (!keyboard && !clock && !cursor) others.append(" ").append(std::to_string(offset));
    }
    EXPECT_EQ(others, "") << "offsets changed (decimal)";
  }
}

TEST_F(PipvolInDosbox, NativeBuildPrintsTheSameBytes) {
  // The level branch aside: the native build is refused port access here.
  for (const Expectation& e : redirected_table()) {
    if (e.mixer != kSentinel || e.output.find("PC speaker") != std::string::npos) continue;
    SCOPED_TRACE(e.run.name);
    std::vector<std::string> arguments;
    if (!e.run.tail.empty()) arguments.push_back(e.run.tail.substr(1));  // after its blank
    Outcome native = run_native(PIPVOL_EXECUTABLE, e.run.environment, arguments);
    EXPECT_EQ(native.out, run(e.run.name).output);
    EXPECT_EQ(native.status, 0);
  }
}

TEST_F(PipvolInDosbox, ConsoleLineGoesWhereTheCursorWas) {
  const DosRun& r = run("SCREEN");
  ASSERT_EQ(r.rows.size(), 25u);
  EXPECT_EQ(r.rows[5], std::string(10, 'f') + "PC speaker volume set to 3 " + std::string(43, 'f'));
  EXPECT_EQ(r.rows[6], std::string(80, 'g'));
  EXPECT_EQ(r.cursor, "0600 0600");  // row 6, column 0: display and BIOS record agree
  EXPECT_EQ(r.mixer, 0xC0);
  // An odd column, whose lowest bit the start must keep.
  const DosRun& odd = run("ODDCOL");
  ASSERT_EQ(odd.rows.size(), 25u);
  EXPECT_EQ(odd.rows[7], known_row_with('h', 33, "PC speaker volume set to 3 "));
  EXPECT_EQ(odd.rows[8], known_row('a', 8));
  EXPECT_EQ(odd.cursor, "0800 0800");
  EXPECT_EQ(odd.mixer, 0xC0);
}

TEST_F(PipvolInDosbox, BottomRowStartScrollsTheWindowAndLeavesTheLastRow) {
  const DosRun& r = run("BOTTOM");
  ASSERT_EQ(r.rows.size(), 25u);
  // Three scrolls: one at the start, one after each of the two lines.
  EXPECT_EQ(r.rows[0], std::string(80, 'd'));
  EXPECT_EQ(r.rows[20], std::string(80, 'x'));
  EXPECT_EQ(r.rows[21], "No BLASTER variable, assuming A220" + std::string(46, ' '));
  EXPECT_EQ(r.rows[22], "PC speaker volume set to 1 " + std::string(53, ' '));
  EXPECT_EQ(r.rows[23], std::string(80, ' '));
  EXPECT_EQ(r.rows[24], std::string(80, 'y'));
  EXPECT_EQ(r.cursor, "1700 1700");
}

TEST_F(PipvolInDosbox, ConsoleFitRuleStartsANewRow) {
  const DosRun& r = run("FIT");
  ASSERT_EQ(r.rows.size(), 25u);
  // 27 characters do not fit in the 20 columns left after column 60.
  EXPECT_EQ(r.rows[3], std::string(80, 'd'));
  EXPECT_EQ(r.rows[4], "PC speaker volume set to 2 " + std::string(53, 'e'));
  EXPECT_EQ(r.cursor, "0500 0500");
}

TEST_F(PipvolInDosbox, ConsoleUsageFromColumnOne) {
  const DosRun& r = run("FULLROW");
  ASSERT_EQ(r.rows.size(), 25u);
  EXPECT_EQ(r.rows[10], "Usage : PIPVOL x " + std::string(63, 'k'));
  EXPECT_EQ(r.rows[13], "Program uses BLASTER environment variable for the address" + std::string(23, 'n'));
  EXPECT_EQ(r.cursor, "0E00 0E00");
  EXPECT_EQ(r.mixer, kSentinel);
}

TEST_F(PipvolInDosbox, GraphicsModeDrawsThroughTheBios) {
  // Mode 12h: 80 columns, 30 rows of 8x16 cells. The first character, P, lights pixels in
  // the cell where the cursor was, and the line end moves the cursor down one row.
  const DosRun& r = run("VGA12");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_GT(r.lit_pixels, 10);
  EXPECT_EQ(r.cursor, "0300 0300");
  EXPECT_EQ(r.mixer, 0x80);
  // The usage text, four lines from the same place.
  const DosRun& usage = run("VGA12NO");
  EXPECT_GT(usage.lit_pixels, 10);
  EXPECT_EQ(usage.cursor, "0600 0600");
  EXPECT_EQ(usage.mixer, kSentinel);
}

TEST_F(PipvolInDosbox, TooLittleMemoryIsOutOfStringSpace) {
  const DosRun& r = run("NOROOM");
  EXPECT_TRUE(r.started);
  const std::string head = "\r\nOut of string space in module PIPVOL   at address ";
  ASSERT_EQ(r.output.size(), head.size() + 9 + 2) << r.output;
  EXPECT_EQ(r.output.substr(0, head.size()), head);
  EXPECT_EQ(r.output[head.size() + 4], ':');
  EXPECT_EQ(r.output.substr(head.size() + 9), "\r\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.mixer, kSentinel);
}

TEST_F(PipvolInDosbox, RunTimeErrorAtTheConsoleWaitsForAFreshKey) {
  // An x is typed before the run, or two ticks into it while the wait pauses after its
  // prompt, and Enter about a second into it. The x must be dropped and the Enter read:
  // no key is left over. A wait that took the x would leave the Enter.
  for (const char* name : {"KEYWAIT", "KEYPAUSE"}) {
    SCOPED_TRACE(name);
    const DosRun& r = run(name);
    EXPECT_EQ(r.rows.size(), 25u);
    EXPECT_EQ(r.keys_left, 0);
    EXPECT_EQ(r.exit_status, 1);
  }
  const DosRun& r = run("KEYWAIT");
  ASSERT_EQ(r.rows.size(), 25u);
  EXPECT_EQ(r.rows[2], std::string(80, 'c'));
  const std::string report = "Out of string space in module PIPVOL   at address ";
  EXPECT_EQ(r.rows[3].substr(0, report.size()), report);
  EXPECT_EQ(r.rows[3].substr(report.size() + 9), std::string(80 - report.size() - 9, 'd'));
  EXPECT_EQ(r.rows[4], std::string(80, 'e'));
  EXPECT_EQ(r.rows[5], "Hit any key to return to system" + std::string(49, 'f'));
  EXPECT_EQ(r.cursor, "0600 0600");
  EXPECT_EQ(r.keys_left, 0);
  EXPECT_EQ(r.exit_status, 1);
}

// While the key wait waits, the BIOS's cursor record for the active page stands right
// after the prompt, as after every character written: between line ends this is the one
// moment another program (a resident one, say) sees it. From row 2 and from the bottom
// row (the prompt on the window's last row, 23, until the line end after the wait
// scrolls it up); on page 1; in a graphics mode, where the BIOS draws the characters.
TEST_F(PipvolInDosbox, KeyWaitFindsTheCursorRecordAfterThePrompt) {
  struct Row {
    const char* name;
    int record;
  };
  const Row rows[] = {
      {"KEYWAIT", kAfterThePrompt}, {"KEYPAUSE", kAfterThePrompt}, {"PAUSE3", kAfterThePrompt},
      {"P1KEY", kAfterThePrompt},   {"G12KEY", kAfterThePrompt},   {"KEYLAST", 0x1700 | (kPromptEndCell + 1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DosRun& r = run(row.name);
    EXPECT_EQ(r.key_cursor, row.record) << std::hex << r.key_cursor;
    EXPECT_EQ(r.keys_left, 0);
    EXPECT_EQ(r.exit_status, 1);
  }
}

// The short pause before the wait lasts three timer ticks after the prompt: a key typed at
// the third tick after the prompt's last character reached the screen counts as typed
// before the wait and is dropped, so that the Enter after it ends the wait; one typed at
// the fourth ends the wait itself and leaves the Enter over.
TEST_F(PipvolInDosbox, KeyWaitPausesThreeTicksAfterThePrompt) {
  struct Row {
    const char* name;
    int keys_left;
  };
  const Row rows[] = {{"PAUSE3", 0}, {"PAUSE4", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DosRun& r = run(row.name);
    ASSERT_EQ(r.rows.size(), 25u);
    EXPECT_EQ(r.rows[5], "Hit any key to return to system" + std::string(49, 'f'));
    EXPECT_EQ(r.keys_left, row.keys_left);
    EXPECT_EQ(r.exit_status, 1);
  }
}

TEST_F(PipvolInDosbox, RunTimeErrorWithInputNotTheConsoleDoesNotWait) {
  // NUL, a character device that is not the console, and a file on drive D. A wait would
  // never end: no key is typed.
  for (const char* name : {"NOKEYIN", "NOKEYD"}) {
    SCOPED_TRACE(name);
    const DosRun& r = run(name);
    ASSERT_EQ(r.rows.size(), 25u);
    EXPECT_EQ(r.rows[3].substr(0, kReportText.size()), kReportText);
    EXPECT_EQ(r.rows[4], std::string(80, 'e'));
    EXPECT_EQ(r.rows[5], std::string(80, 'f'));
    EXPECT_EQ(r.cursor, "0400 0400");
    EXPECT_EQ(r.exit_status, 1);
  }
}

TEST_F(PipvolInDosbox, DosBelowTwoTenIsRefused) {
  // DOS 2.0, and 2.09 just below the least version, whose minor number is below 10.
  for (const char* name : {"DOS20", "DOS209"}) {
    SCOPED_TRACE(name);
    const DosRun& v2 = run(name);
    EXPECT_EQ(v2.output, "\r\nRequires DOS 2.10 or later\r\n");
    EXPECT_EQ(v2.exit_status, 1);
    EXPECT_EQ(v2.mixer, kSentinel);
  }
  const DosRun& v1 = run("DOS10");
  EXPECT_TRUE(v1.started);
  EXPECT_EQ(v1.output, "");
  EXPECT_EQ(v1.mixer, kSentinel);
}

TEST_F(PipvolInDosbox, DosTwoTenIsTheFirstThatRuns) {
  const DosRun& r = run("DOS210");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.output, confirmation('2'));
  EXPECT_EQ(r.mixer, 0x80);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.termination, 0);
}

TEST_F(PipvolInDosbox, SmallBlockRunsWriteNothingOutsideTheirBlock) {
  // Each run gets a small free block right below a 64 KiB block of a pattern: a stack left
  // at FFFEh, or data cleared past the block's end, would change the pattern.
  struct Row {
    const char* name;
    std::string output;
    int exit_status;
  };
  const std::string report = "\r\nOut of string space in module PIPVOL   at address ";
  const Row rows[] = {
      {"SANDLVL", confirmation('2'), 0},
      {"SANDUSE", kUsage, 0},
      {"SANDOSS", "", 1},
      {"SANDNEM", "Not enough memory\r\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DosRun& r = run(row.name);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.pattern_changes, 0);
    if (row.output.empty()) {
      EXPECT_EQ(r.output.substr(0, report.size()), report) << r.output;
    } else {
      EXPECT_EQ(r.output, row.output);
    }
    EXPECT_EQ(r.exit_status, row.exit_status);
    EXPECT_EQ(r.termination, 0);
  }
  EXPECT_EQ(run("SANDLVL").mixer, 0x80);
  EXPECT_EQ(run("SANDNEM").mixer, kSentinel);
}

TEST_F(PipvolInDosbox, GraphicsScrollBlanksToBackground) {
  // A start on the last row scrolls once at the start and once after the line: the row
  // scrolled in last must be background, pixel value 0, across its whole width.
  for (const char* name : {"G12LAST", "G13LAST", "G04LAST"}) {
    SCOPED_TRACE(name);
    const DosRun& r = run(name);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.mixer, 0x80);
    EXPECT_EQ(r.row_pixels, 0);
  }
  // The cell counted at the start cursor is 8x16, as in mode 12h: the display's last
  // row, which is never written.
  EXPECT_EQ(run("G12LAST").lit_pixels, 0);
  EXPECT_EQ(run("G12LAST").cursor, "1C00 1C00");
  EXPECT_EQ(run("G13LAST").cursor, "1700 1700");
}

TEST_F(PipvolInDosbox, RunTimeErrorReportIgnoresTheFitRule) {
  // 40 columns: error and location are 59 characters, still one line between two ends.
  const DosRun& r = run("ERR40");
  const std::string head = "\r\nOut of string space in module PIPVOL   at address ";
  ASSERT_EQ(r.output.size(), head.size() + 9 + 2) << r.output;
  EXPECT_EQ(r.output.substr(0, head.size()), head);
  EXPECT_EQ(r.output.substr(head.size() + 9), "\r\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(PipvolInDosbox, MemoryLadderFromRefusalToUsage) {
  // From too little memory upwards: "Not enough memory", then the command tail that
  // does not fit the string space, then the usage text.
  std::string previous = "none";
  int refused = 0, tail_failures = 0, usage = 0;
  int tail_offset = -1;
  for (int step = 0; step < kLadderSteps; ++step) {
    SCOPED_TRACE(ladder_name(step));
    const DosRun& r = run(ladder_name(step));
    if (!r.started) continue;
    std::string kind = r.output == "Not enough memory\r\n"                               ? "refused"
                       : r.output.rfind(kNoVariable + "\r\nOut of string space", 0) == 0 ? "tail"
                       : r.output == kNoVariable + kUsage                                ? "usage"
                                                                                         : r.output;
    if (kind == "refused") {
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_TRUE(previous == "none" || previous == "refused") << previous;
      ++refused;
    } else if (kind == "tail") {
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_NE(previous, "usage");
      ++tail_failures;
      tail_offset = failure_offset(r.output);
    } else {
      EXPECT_EQ(kind, "usage");
      EXPECT_EQ(r.exit_status, 0);
      ++usage;
    }
    previous = kind;
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(tail_failures, 0);
  EXPECT_GT(usage, 0);

  // The BLASTER lookup fails at another call than the command tail read, and both places
  // lie inside the image.
  int lookup_offset = failure_offset(run("NOROOM").output);
  EXPECT_NE(lookup_offset, tail_offset);
  for (int offset : {lookup_offset, tail_offset}) {
    EXPECT_GE(offset, 0x100);
    EXPECT_LT(offset, 0x100 + image_size());
  }
}

TEST_F(PipvolInDosbox, DosOneEndsWithoutAStatus) {
  // DOS 1 has no function 4Ch: a run there ends at once, with nothing written. The
  // refusal for too little memory takes the same way out as the one for a processor
  // older than the 386, which DOSBox cannot show.
  for (const char* name : {"DOS10", "DOS1LOW"}) {
    SCOPED_TRACE(name);
    const DosRun& r = run(name);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.termination, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.mixer, kSentinel);
  }
}

// The run's output as the strict cases check it: a console run's screen, the head and
// place of a run-time error report, or handle 1 byte for byte.
void expect_strict_output(const DosRun& r, const DosCase& c, const std::string& output, bool break_met) {
  if (c.console) {
    // The report and the prompt as on the plain DOS; then DOS's "^C" on the next row
    // where it met the break at the exit call.
    ASSERT_EQ(r.rows.size(), 25u);
    EXPECT_EQ(r.rows[3].substr(0, kReportText.size()), kReportText);
    EXPECT_EQ(r.rows[5], "Hit any key to return to system" + std::string(49, 'f'));
    EXPECT_EQ(r.rows[6], (break_met ? "^C" + std::string(78, 'g') : std::string(80, 'g')));
    EXPECT_EQ(r.keys_left, 0);
    EXPECT_EQ(r.key_cursor, kAfterThePrompt) << std::hex << r.key_cursor;
  } else if (output == kReportHead) {
    ASSERT_EQ(r.output.size(), kReportHead.size() + 9 + 2) << r.output;
    EXPECT_EQ(r.output.substr(0, kReportHead.size()), kReportHead);
    EXPECT_EQ(r.output.substr(kReportHead.size() + 9), "\r\n");
  } else {
    EXPECT_EQ(r.output, output);
  }
}

// A break wherever it falls goes to the caller's handler with break checking already the
// caller's again, a printer's mode too, and the stack and registers DOS gives it; the
// handler's answer holds. With the caller's break checking off, DOS meets the break only
// after the run, at the caller's next call that looks for one. DOS never meets it in a
// cooked write to a device with break checking off, where FreeDOS's kernels fail. After a
// run-time error PIPVOL keeps the break, and the run ends with status 1.
TEST_F(PipvolInDosbox, BreaksGoOnToTheCallersHandler) {
  for (const BreakPlace& place : break_places()) {
    for (const BreakOutput& output : outputs_of(place)) {
      for (const CallerHandler& handler : kCallerHandlers) {
        for (int checking : {1, 0}) {
          const std::string name = break_case_name(place, output, handler, checking);
          SCOPED_TRACE(name);
          const DosRun& r = run(name);
          const bool met = place.looked == Looked::kWithChecking && checking == 1;
          const bool caller_has_it = met && place.caller_has_it;
          const bool ended = caller_has_it && handler.ends;
          const bool nothing_written = ended && place.before_output;
          EXPECT_TRUE(r.started);
          EXPECT_EQ(r.break_flags, checking == 1 ? "01 01" : "00 00");
          EXPECT_TRUE(r.vectors_same) << "changed: " << r.changed_vectors;
          EXPECT_EQ(r.memory_after, r.memory_before);
          EXPECT_EQ(r.termination, ended ? handler.termination : 0);
          EXPECT_EQ(r.exit_status, ended ? 0 : place.exit_status);
          EXPECT_EQ(r.mixer, nothing_written ? kSentinel : place.mixer);
          expect_strict_output(r, place.run, nothing_written ? "" : place.output, met);
          EXPECT_EQ(r.caller_calls, caller_has_it ? 1 : 0);
          EXPECT_EQ(r.caller_saw, caller_has_it ? checking : 0xFF);
          EXPECT_TRUE(r.caller_given_right);
          ASSERT_EQ(r.faults.size(), 7u);
          EXPECT_EQ(r.faults[0], met ? 1 : 0);  // "^C" written and INT 23h called
          EXPECT_EQ(r.faults[1] + r.faults[2] + r.faults[3] + r.faults[4] + r.faults[5], 0);
          EXPECT_EQ(r.faults[6], 0);
          EXPECT_EQ(r.unchecked_breaks, 0);
          const int waiting = met || place.looked == Looked::kNever ? 0 : place.as_key ? 1 : 2;
          EXPECT_EQ(r.waiting_break, waiting) << "1: a Ctrl-C key, 2: DOS's break flag";
          if (output.device >= 0) {
            EXPECT_EQ(r.device_before, output.device);
            EXPECT_EQ(r.device_after, output.device);
            if (caller_has_it) {
              EXPECT_EQ(r.device_at_caller, output.device);
            }
            if (!nothing_written) {
              EXPECT_EQ(r.device_at_write, output.device | kRawBit);
            }
          }
        }
      }
    }
  }
}

TEST_F(PipvolInDosbox, BreakMetInACookedWriteReachesTheCallerInItsOwnState) {
  for (const CallerHandler& handler : kCallerHandlers) {
    for (int checking : {1, 0}) {
      const std::string name = no_raw_case_name(handler, checking);
      SCOPED_TRACE(name);
      const DosRun& r = run(name);
      EXPECT_EQ(r.unchecked_breaks, 1);
      EXPECT_EQ(r.caller_calls, 1);
      EXPECT_EQ(r.caller_saw, checking);
      EXPECT_TRUE(r.caller_given_right);
      EXPECT_EQ(r.device_at_caller, kPrinterCooked);
      EXPECT_EQ(r.device_after, kPrinterCooked);
      EXPECT_EQ(r.break_flags, checking == 1 ? "01 01" : "00 00");
      EXPECT_EQ(r.termination, handler.ends ? handler.termination : 0);
      EXPECT_EQ(r.exit_status, 0);
      EXPECT_EQ(r.output, handler.ends ? "PC speake" : kConfirmation2);
      EXPECT_EQ(r.mixer, 0x80);
      if (!handler.ends) {
        EXPECT_EQ(r.checking_at_write, checking);
      }
      ASSERT_EQ(r.faults.size(), 7u);
      EXPECT_EQ(r.faults[0], 1);
      EXPECT_EQ(r.faults[6], 0);
    }
  }
}

// Where the caller's handler lets the run go on, the run is PIPVOL's again: DOS meets a
// break before the run writes only in the take-over, whose restarted call switches break
// checking off again, and at the exit call, after the writes.
TEST_F(PipvolInDosbox, RunTheCallerLetsGoOnWritesWithBreakCheckingOff) {
  for (const BreakPlace& place : break_places()) {
    if (place.run.console || !place.caller_has_it) continue;
    for (const BreakOutput& output : outputs_of(place)) {
      for (const CallerHandler& handler : kCallerHandlers) {
        if (handler.ends) continue;
        for (int checking : {1, 0}) {
          const std::string name = break_case_name(place, output, handler, checking);
          SCOPED_TRACE(name);
          EXPECT_EQ(run(name).checking_at_write, 0);
        }
      }
    }
  }
}

// Every write to handle 1 meets a write fault. A critical error that allows neither
// ignore nor fail is an abort, after which DOS restores no break checking and no device
// mode: PIPVOL gives both back at the end address DOS goes to.
TEST_F(PipvolInDosbox, CriticalErrorsLeaveBreakCheckingAsTheCallerHadIt) {
  for (const CriticalCase& c : critical_table()) {
    for (int checking : {1, 0}) {
      const std::string name = c.run.name + std::to_string(checking);
      SCOPED_TRACE(name);
      const DosRun& r = run(name);
      EXPECT_TRUE(r.started);
      EXPECT_EQ(r.break_flags, checking == 1 ? "01 01" : "00 00");
      EXPECT_TRUE(r.vectors_same) << "changed: " << r.changed_vectors;
      EXPECT_EQ(r.memory_after, r.memory_before);
      EXPECT_EQ(r.termination, c.termination);
      EXPECT_EQ(r.exit_status, c.exit_status);
      EXPECT_EQ(r.mixer, c.mixer);
      EXPECT_EQ(r.output, "");
      EXPECT_EQ(r.checking_at_write, c.checking_at_write);
      EXPECT_EQ(r.caller_calls, 0);
      ASSERT_EQ(r.faults.size(), 7u);
      EXPECT_EQ(r.faults[0], 0);
      EXPECT_EQ(r.faults[1], c.errors);
      EXPECT_EQ(r.faults[2], c.errors);  // every one answered "ignore"
      EXPECT_EQ(r.faults[3] + r.faults[4] + r.faults[5], 0);
      EXPECT_EQ(r.faults[6], 0) << "a handler returned in a way DOS could not take, or a call DOS could not serve";
      if (c.device >= 0) {
        EXPECT_EQ(r.device_before, c.device);
        EXPECT_EQ(r.device_at_write, c.device | kRawBit);
        EXPECT_EQ(r.device_after, c.device);
      }
      // After an abort, INT 22h put back and break checking (and a printer's mode) given
      // back, all once DOS has ended the run.
      if (c.termination == 2) {
        EXPECT_EQ(r.calls_after_end, c.device >= 0 ? 3 : 2);
      }
    }
  }
}

TEST_F(PipvolInDosbox, OnlyCharacterDevicesOtherThanTheConsoleGoRaw) {
  for (const DeviceCase& c : device_table()) {
    SCOPED_TRACE(c.run.name);
    const DosRun& r = run(c.run.name);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.mixer, 0x80);
    EXPECT_EQ(r.device_before, c.device);
    EXPECT_EQ(r.device_after, c.device);
    if (c.console) {
      EXPECT_EQ(r.output, "");  // on the screen
      EXPECT_EQ(r.device_sets, 0);
    } else {
      EXPECT_EQ(r.output, kConfirmation2);
      EXPECT_EQ(r.device_at_write, c.device | kRawBit);
    }
  }
}

TEST_F(PipvolInDosbox, OutputToAFileOnAnyDriveIsRedirected) {
  const DosRun& r = run(kOutputOnDriveD.name);
  EXPECT_EQ(r.device_before, kFileOnDriveD);
  EXPECT_EQ(r.output, kConfirmation2);
  EXPECT_EQ(r.device_sets, 0);
  EXPECT_EQ(r.device_after, kFileOnDriveD);
  EXPECT_EQ(r.mixer, 0x80);
  EXPECT_EQ(r.exit_status, 0);
}

// A run whose output DOS did not take in full ends with status 1, with the level set when
// the port writes came first and the output as far as it got; the run ends as any other.
TEST_F(PipvolInDosbox, LostOutputEndsWithStatusOne) {
  for (const LostOutputCase& c : lost_output_table()) {
    for (int checking : {1, 0}) {
      const std::string name = c.run.name + std::to_string(checking);
      SCOPED_TRACE(name);
      const DosRun& r = run(name);
      EXPECT_TRUE(r.started);
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_EQ(r.termination, 0);
      EXPECT_EQ(r.output, c.output);
      EXPECT_EQ(r.mixer, c.mixer);
      EXPECT_EQ(r.break_flags, checking == 1 ? "01 01" : "00 00");
      EXPECT_TRUE(r.vectors_same) << "changed: " << r.changed_vectors;
      EXPECT_EQ(r.memory_after, r.memory_before);
      ASSERT_EQ(r.faults.size(), 7u);
      EXPECT_EQ(r.faults, std::vector<int>(7, 0));
      EXPECT_EQ(r.caller_calls, 0);
    }
  }
}

// The page's record from a text-mode console run; an empty one, failing the test, when
// the run reported none.
const TextPage& page_of(const DosRun& r, int page) {
  static const TextPage missing;
  auto found = r.pages.find(page);
  EXPECT_NE(found, r.pages.end()) << "no record of page " << page;
  if (found == r.pages.end()) return missing;
  EXPECT_EQ(found->second.rows.size(), kTextRows);
  EXPECT_EQ(found->second.attributes.size(), kTextRows);
  return found->second;
}

// The rows that `scrolls` scrolls brought in, up from the one above the display's last,
// have the plain attribute in every cell, under the characters written on them too;
// every other row keeps the known screen's attribute, also where characters were
// written on it.
void expect_attributes(const TextPage& page, size_t scrolls, int filler) {
  for (size_t row = 0; row < page.attributes.size(); ++row) {
    bool scrolled_in = row + 1 + scrolls >= kTextRows && row + 1 < kTextRows;
    EXPECT_EQ(page.attributes[row], attribute_row(scrolled_in ? kPlainAttribute : filler)) << "row " << row;
  }
}

// The known screen as it was prepared: nothing written, nothing scrolled.
void expect_untouched(const TextPage& page, char first_letter, int filler) {
  for (size_t row = 0; row < page.rows.size(); ++row) {
    EXPECT_EQ(page.rows[row], known_row(first_letter, row)) << "row " << row;
  }
  expect_attributes(page, 0, filler);
  EXPECT_EQ(page.cursor, "0000 0000");
}

// A start on the bottom row with one line to write: a scroll at the start and one after
// the line, which stands on the window's last row; the display's last row is kept.
void expect_line_from_the_bottom_row(const TextPage& page, char first_letter, int filler, const std::string& line) {
  ASSERT_EQ(page.rows.size(), kTextRows);
  for (size_t row = 0; row < kTextRows - 3; ++row) {
    EXPECT_EQ(page.rows[row], known_row(first_letter, row + 2)) << "row " << row;
  }
  EXPECT_EQ(page.rows[22], screen_rows(line)[0]);
  EXPECT_EQ(page.rows[23], std::string(kTextColumns, ' '));
  EXPECT_EQ(page.rows[24], known_row(first_letter, 24));
  expect_attributes(page, 2, filler);
  EXPECT_EQ(page.cursor, "1700 1700");
}

TEST_F(PipvolInDosbox, RowsScrolledInCarryThePlainAttribute) {
  // Mode 3, page 0; the rows above the scrolled ones and those never scrolled keep the
  // known screen's attribute.
  struct Row {
    const char* name;
    size_t scrolls;
  };
  const Row rows[] = {
      {"SCREEN", 0}, {"FIT", 0},     {"FULLROW", 0}, {"KEYWAIT", 0},
      {"BOTTOM", 3}, {"FITLAST", 3}, {"USELAST", 5}, {"KEYLAST", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_attributes(page_of(run(row.name), 0), row.scrolls, kFillerAttribute);
  }
}

TEST_F(PipvolInDosbox, BottomRowStartsScrollForEveryLineEnd) {
  const TextPage& fit = page_of(run("FITLAST"), 0);
  ASSERT_EQ(fit.rows.size(), kTextRows);
  // The line that does not fit after column 60 starts a row of its own.
  EXPECT_EQ(fit.rows[20], known_row('a', 23));
  EXPECT_EQ(fit.rows[21], std::string(kTextColumns, ' '));
  EXPECT_EQ(fit.rows[22], screen_rows(confirmation('2'))[0]);
  EXPECT_EQ(fit.rows[23], std::string(kTextColumns, ' '));
  EXPECT_EQ(fit.rows[24], known_row('a', 24));
  EXPECT_EQ(fit.cursor, "1700 1700");
  EXPECT_EQ(run("FITLAST").mixer, 0x80);

  const TextPage& usage = page_of(run("USELAST"), 0);
  ASSERT_EQ(usage.rows.size(), kTextRows);
  EXPECT_EQ(usage.rows[18], known_row('a', 23));
  std::vector<std::string> lines = screen_rows(kUsage);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(usage.rows[19 + i], lines[i]);
  EXPECT_EQ(usage.rows[23], std::string(kTextColumns, ' '));
  EXPECT_EQ(usage.rows[24], known_row('a', 24));
  EXPECT_EQ(usage.cursor, "1700 1700");

  // The run-time error report and its key wait.
  const DosRun& key = run("KEYLAST");
  const TextPage& report = page_of(key, 0);
  ASSERT_EQ(report.rows.size(), kTextRows);
  EXPECT_EQ(report.rows[18], known_row('a', 23));
  EXPECT_EQ(report.rows[19], std::string(kTextColumns, ' '));
  EXPECT_EQ(report.rows[20].substr(0, kReportHead.size() - 2), kReportHead.substr(2));
  EXPECT_EQ(report.rows[21], std::string(kTextColumns, ' '));
  EXPECT_EQ(report.rows[22], screen_rows("Hit any key to return to system\r\n")[0]);
  EXPECT_EQ(report.rows[23], std::string(kTextColumns, ' '));
  EXPECT_EQ(report.cursor, "1700 1700");
  EXPECT_EQ(key.keys_left, 0);
  EXPECT_EQ(key.exit_status, 1);
}

TEST_F(PipvolInDosbox, GraphicsLinesAreDrawnInAVisibleColour) {
  // The row the line went to, from column 0.
  for (const char* name : {"G12LINE", "G13LINE", "G04LINE"}) {
    SCOPED_TRACE(name);
    const DosRun& r = run(name);
    EXPECT_GT(r.row_pixels, 100);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.mixer, 0x80);
  }
}

TEST_F(PipvolInDosbox, ActiveDisplayPageGetsTheLineAndItsCursor) {
  const DosRun& middle = run("PAGE1");
  const TextPage& shown = page_of(middle, 1);
  ASSERT_EQ(shown.rows.size(), kTextRows);
  EXPECT_EQ(shown.rows[5], known_row_with('F', 10, "PC speaker volume set to 3 "));
  EXPECT_EQ(shown.rows[6], known_row('A', 6));
  expect_attributes(shown, 0, kOtherPageAttribute);
  EXPECT_EQ(shown.cursor, "0600 0600");
  EXPECT_EQ(middle.mixer, 0xC0);
  {
    SCOPED_TRACE("PAGE1LST");
    expect_line_from_the_bottom_row(page_of(run("PAGE1LST"), 1), 'A', kOtherPageAttribute, confirmation('2'));
  }
  // Page 0, not shown, is left as it was: text, attributes and cursor.
  for (const char* name : {"PAGE1", "PAGE1LST", "CGAP1LST"}) {
    SCOPED_TRACE(name);
    expect_untouched(page_of(run(name), 0), 'a', kFillerAttribute);
  }
}

TEST_F(PipvolInDosbox, MonochromeTextGoesToItsOwnMemory) {
  // Mode 7's text memory is at B000h.
  const TextPage& page = page_of(run("MDA"), 0);
  ASSERT_EQ(page.rows.size(), kTextRows);
  EXPECT_EQ(page.rows[4], known_row('a', 4));
  EXPECT_EQ(page.rows[5], known_row_with('f', 10, "PC speaker volume set to 3 "));
  EXPECT_EQ(page.rows[6], known_row('a', 6));
  expect_attributes(page, 0, kFillerAttribute);
  EXPECT_EQ(page.cursor, "0600 0600");
}

TEST_F(PipvolInDosbox, AdaptersWithoutFontInformationHaveTwentyFiveRows) {
  struct Row {
    const char* name;
    int page;
    char first_letter;
    int filler;
  };
  const Row rows[] = {
      {"CGALAST", 0, 'a', kFillerAttribute},
      {"CGAP1LST", 1, 'A', kOtherPageAttribute},
      {"MDALAST", 0, 'a', kFillerAttribute},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DosRun& r = run(row.name);
    expect_line_from_the_bottom_row(page_of(r, row.page), row.first_letter, row.filler, confirmation('2'));
    EXPECT_EQ(r.exit_status, 0);
  }
}

// A redirected run against its expectation, the block it ran in included.
void expect_run(const DosRun& r, const RunExpectation& e) {
  EXPECT_TRUE(r.started);
  if (e.whole_output) {
    EXPECT_EQ(r.output, e.output);
  } else {
    EXPECT_EQ(r.output.substr(0, e.output.size()), e.output) << r.output;
    EXPECT_EQ(r.output.size(), e.output.size() + 9 + 2) << r.output;  // SSSS:OOOO, CR LF
  }
  EXPECT_EQ(r.exit_status, e.exit_status);
  EXPECT_EQ(r.termination, 0);
  EXPECT_EQ(r.mixer, e.mixer);
  if (e.block >= 0) {
    EXPECT_EQ(r.block, e.block);
  }
}

TEST_F(PipvolInDosbox, MemoryCheckEdgesAtExactBlockSizes) {
  // Derived from the image's own symbols; a little more than the image and its segment
  // prefix.
  int least = least_running_block();
  ASSERT_GT(least, (0x100 + image_size()) / 16);
  for (const RunExpectation& e : exact_block_table()) {
    SCOPED_TRACE(e.run.name);
    expect_run(run(e.run.name), e);
  }
}

TEST_F(PipvolInDosbox, JunkInTheUpperRegisterHalvesAtEntryIsHarmless) {
  for (const RunExpectation& e : junk_register_table()) {
    SCOPED_TRACE(e.run.name);
    expect_run(run(e.run.name), e);
  }
  const DosRun& console = run("JUNKSCR");
  const TextPage& page = page_of(console, 0);
  ASSERT_EQ(page.rows.size(), kTextRows);
  EXPECT_EQ(page.rows[5], known_row_with('f', 10, "PC speaker volume set to 3 "));
  EXPECT_EQ(page.cursor, "0600 0600");
  EXPECT_EQ(console.mixer, 0xC0);
}

TEST_F(PipvolInDosbox, DirectionFlagSetAtEntryIsHarmless) {
  for (const RunExpectation& e : direction_flag_table()) {
    SCOPED_TRACE(e.run.name);
    expect_run(run(e.run.name), e);
  }
}

}  // namespace
