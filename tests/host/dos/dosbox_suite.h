// The DOSBox suite's shared fixture: PIPVOL.COM inside DOSBox with an emulated SB16. One
// DOSBox start per table of cases (dosbox_suite.cpp) runs every case through the RUNPV
// harness, for the tests of every file; each file then reads what the runs of its area
// left behind: output file, exit status, break flag, vectors, cursor, screen and the
// mixer's speaker volume register. The areas, a file each:
//   dosbox_output_test.cpp     redirected output, devices as handle 1, lost output
//   dosbox_screen_test.cpp     the console in text and graphics modes, pages, adapters
//   dosbox_startup_test.cpp    DOS versions, memory blocks, the state at entry
//   dosbox_key_wait_test.cpp   the run-time error's key wait
//   dosbox_breaks_test.cpp     breaks and critical errors on a strict DOS
//   dosbox_every_run_test.cpp  what every run of every area gives back
// Each area file gives the fixture its cases through the functions declared at the end.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "harness/dosbox/runpv_session.h"
#include "tests/fixtures/expected_text.h"

// ---- What the areas share ----

inline constexpr int kSentinel = 0x5A;  // bits 5..0 set: no level byte can leave it there

inline const std::string& kNoVariable = kNoVariableNotice;
inline const std::string& kNoAddress = kNoAddressNotice;
inline const std::string kSb = "BLASTER=A220 I5 D1 T3";
// A BLASTER value too long for the string space of a run in 0x160 paragraphs.
inline const std::string kLongBlaster = "BLASTER=A220 " + std::string(3000, 'x');
inline const std::string kConfirmation2 = confirmation('2');
inline const std::string kUsageStart = kUsage.substr(0, 29);  // the 30th write meets the break
inline const std::string kReportText = "Out of string space in module PIPVOL   at address ";
inline const std::string kReportHead = "\r\n" + kReportText;

// A printer's device information, cooked and raw (RUNPV's printer word, with bit 5 for raw).
inline constexpr int kPrinterCooked = 0xA0C0, kPrinterRaw = 0xA0E0, kRawBit = 0x20;

// "Hit any key to return to system" on row 5 of a run-time error from row 2: its last
// character in column 30, the recorded cursor after it in column 31.
inline constexpr int kPromptEndCell = 30;
inline constexpr int kAfterThePrompt = 0x0500 | (kPromptEndCell + 1);

/// A RUNPV directive with one hexadecimal value, CR LF ended.
std::string hex_line(const char* directive, int value);

/// RUNPV's TEXTPAGE directive: the known screen in text `mode` on display `page`.
std::string text_page_line(int mode, int page);

/// PIPVOL.COM's size: it decides how little memory is too little, so the cases that
/// depend on it are sized from the built file.
int image_size();

/// Paragraphs of the first run of the memory ladder: a little below what the image, a
/// minimal stack and the program segment prefix need.
int ladder_start();

/// The run of each row of `table` with break checking on (1) and off (0) before it, the
/// digit after its name.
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

// ---- Text screens ----
// The known screen of a text-mode console run: every row one letter, 'a' on page 0's
// first row and 'A' on another page's, in an attribute that no cell a run scrolls in has.

inline constexpr int kPlainAttribute = 0x07;
inline constexpr int kFillerAttribute = 0x70;
inline constexpr int kOtherPageAttribute = 0x1F;
inline constexpr size_t kTextRows = 25;
inline constexpr size_t kTextColumns = 80;

/// Row `row` of the known screen whose first row is `first_letter`.
std::string known_row(char first_letter, size_t row);

/// A known row with `text` written over it from `column` on.
std::string known_row_with(char letter, size_t column, const std::string& text);

/// The page's record from a text-mode console run; an empty one, failing the test, when
/// the run reported none.
const TextPage& page_of(const DosRun& r, int page);

// ---- The fixture ----

class PipvolInDosbox : public testing::Test {
 protected:
  /// Every DOSBox start of the suite, several at once.
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  /// The run of the case `name`; an empty one, failing the test, when it left no result
  /// or never ended.
  static const DosRun& run(const std::string& name);

  static std::map<std::string, DosRun>* runs_;
  static double seconds_;
  static std::string trouble_;  // what went wrong with the DOSBox starts themselves
};

// ---- The cases each area gives the fixture's tables ----

// dosbox_output_test.cpp
std::vector<DosCase> redirected_cases();  // MAIN's first
DosCase typical_case();                    // at base 0x240
std::vector<DosCase> lost_output_cases();
std::vector<DosCase> device_cases();       // DEVICES' first, with a file on drive D
extern const std::vector<std::string> kMountDriveD;

// dosbox_screen_test.cpp
std::vector<DosCase> console_cases();        // in MAIN, after the redirected runs
std::vector<DosCase> graphics_last_row_cases();  // in SMALL, after the small blocks
DosCase forty_columns_case();                // SMALL's last
std::vector<DosCase> scrolling_console_cases();
std::vector<DosCase> display_page_cases();
std::vector<Session> other_adapter_sessions();

// dosbox_startup_test.cpp
DosCase out_of_string_space_case();          // in MAIN, after the console runs
std::vector<CaseFile> dos_version_files();   // after MAIN
std::vector<DosCase> small_block_cases();    // SMALL's first
std::vector<DosCase> memory_ladder_cases();
CaseFile dos1_in_little_memory_file();       // after LADDER
std::vector<DosCase> exact_block_cases();
std::vector<DosCase> entry_state_cases();

// dosbox_key_wait_test.cpp
std::vector<DosCase> main_key_wait_cases();  // MAIN's last
DosCase input_on_drive_d_case();             // DEVICES' last
std::vector<DosCase> key_wait_cases();

// dosbox_breaks_test.cpp
std::vector<CaseFile> break_case_files();    // one a caller's break handler
std::vector<DosCase> critical_cases();
