// The DOSBox suite's breaks and critical errors on a strict DOS. RUNPV runs these under
// its strict DOS, which acts on breaks and raises critical errors where DOSBox's own DOS
// does neither, and stands in for the caller's break handler: a break at each place it
// can fall, with each kind of handle 1 and each caller's handler, a printer whose mode DOS
// cannot change, and a write fault on every write.
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/dos/dosbox_suite.h"

namespace {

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
      {.run = {.name = "BRPT", .environment = {kLongBlaster}, .tail = " 1", .memory = 0x160,
               .directives = hex_line("BREAKAT 4C", 1)},
       .looked = Looked::kWithChecking, .caller_has_it = false, .output = kReportHead, .mixer = kSentinel,
       .exit_status = 1},
      {.run = {.name = "BKEY", .environment = {kLongBlaster}, .tail = " 1", .console = true, .row = 2, .memory = 0x160,
               .key_ticks = 8, .directives = "KEY 0\r\n"},
       .looked = Looked::kWithChecking, .caller_has_it = false, .mixer = kSentinel, .exit_status = 1},
      {.run = {.name = "BCKEY", .environment = {kLongBlaster}, .tail = " 1", .console = true, .row = 2, .memory = 0x160,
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

}  // namespace

std::vector<CaseFile> break_case_files() {
  std::vector<CaseFile> files;
  for (const CallerHandler& handler : kCallerHandlers) {
    std::vector<DosCase> cases = break_cases(handler);
    for (const DosCase& c : no_raw_cases(handler)) cases.push_back(c);
    files.push_back({.name = std::string("BREAKS") + handler.letter, .cases = cases});
  }
  return files;
}

std::vector<DosCase> critical_cases() { return with_break_checking_on_and_off(critical_table()); }

namespace {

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

}  // namespace
