// The DOSBox suite's screens and adapters: console runs on a known text screen, from the
// bottom row and past the fit rule, graphics modes drawn through the BIOS, 40 columns,
// display page 1, and the CGA and MDA adapters.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/dos/dosbox_suite.h"

namespace {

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

}  // namespace

std::vector<DosCase> console_cases() {
  return {
      {.name = "SCREEN", .environment = {kSb}, .tail = " 3", .console = true, .row = 5, .column = 10},
      {.name = "ODDCOL", .environment = {kSb}, .tail = " 3", .console = true, .row = 7, .column = 33},
      {.name = "BOTTOM", .tail = " 1", .console = true, .row = 24},
      {.name = "FIT", .environment = {kSb}, .tail = " 2", .console = true, .row = 3, .column = 60},
      {.name = "FULLROW", .environment = {kSb}, .tail = "", .console = true, .row = 10},
      {.name = "VGA12", .environment = {kSb}, .tail = " 2", .console = true, .row = 2, .graphics_mode = 0x12},
      {.name = "VGA12NO", .environment = {kSb}, .tail = "", .console = true, .row = 2, .graphics_mode = 0x12},
  };
}

// Graphics runs from the last row, whose row scrolled in after the line is counted.
std::vector<DosCase> graphics_last_row_cases() {
  std::vector<DosCase> cases;
  auto last_row = [&](const char* name, int mode, int rows) {
    DosCase c{
        .name = name, .environment = {kSb}, .tail = " 2", .console = true, .row = rows - 1, .graphics_mode = mode};
    c.directives = hex_line("LITROW", rows - 2);  // the row scrolled in after the line
    cases.push_back(c);
  };
  last_row("G12LAST", 0x12, 30);
  last_row("G13LAST", 0x13, 25);
  last_row("G04LAST", 0x04, 25);
  return cases;
}

// A run-time error report in 40 columns.
DosCase forty_columns_case() {
  DosCase forty{.name = "ERR40", .environment = {kLongBlaster}, .tail = " 1", .memory = 0x160};
  forty.directives = hex_line("MODE", 1);
  return forty;
}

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

namespace {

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

}  // namespace
