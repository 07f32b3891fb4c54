// The DOSBox suite's key wait: the run-time error's "Hit any key to return to system" at
// the console, the fresh key it waits for, the cursor record while it waits, the pause
// before it, and no wait where standard input is not the console.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/host/dos/dosbox_suite.h"

namespace {

// A run-time error at the console from row 2 whose key wait Enter ends `key_ticks` ticks
// into the run.
DosCase key_wait(const char* name, int key_ticks) {
  return {.name = name, .environment = {kLongBlaster}, .tail = " 1", .console = true, .row = 2, .memory = 0x160,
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

// The run-time error at the console with standard input from `input`: no key is typed.
DosCase input_from(const char* name, const char* input) {
  DosCase c = key_wait(name, 0);
  c.directives = std::string("STDIN ") + input + "\r\n";
  return c;
}

}  // namespace

std::vector<DosCase> main_key_wait_cases() {
  DosCase pause = key_wait("KEYPAUSE", 18);
  // The x typed two ticks into the run, after the prompt, while the wait pauses.
  pause.early_key_ticks = 2;
  // Standard input not the console: no key wait, so no key is typed.
  return {key_wait("KEYWAIT", 18), input_from("NOKEYIN", "NUL"), pause};
}

DosCase input_on_drive_d_case() { return input_from("NOKEYD", "D:RUNPV.COM"); }

// Key waits on display page 1 and in a graphics mode, and keys placed to the tick after
// the prompt: each lasts until its Enter, some tenths of a second, so they have a DOSBox
// start of their own.
std::vector<DosCase> key_wait_cases() {
  DosCase page = key_wait("P1KEY", 8), graphics = key_wait("G12KEY", 8);
  page.directives = text_page_line(3, 1);
  graphics.graphics_mode = 0x12;
  return {page, graphics, x_after_the_prompt("PAUSE3", 3), x_after_the_prompt("PAUSE4", 4)};
}

namespace {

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

}  // namespace
