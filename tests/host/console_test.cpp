// The console model: the fit rule and line ends in redirected mode, and console mode
// over an in-memory screen (cells, cursor, output window, scrolling).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/console.h"
#include "harness/recording/recording_host.h"

namespace {

// Redirected-mode output from its creation on.
struct BytesSink {
  BytesSink() { bind_redirected_output(&bytes); }
  std::string bytes;
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

TEST(RedirectedConsole, FitRuleAndLineEnds) {
  struct Case {
    const char* name;
    void (*write)(Console&);
    std::string bytes;
  };
  static const std::string forty = repeat('b', 40);
  static const std::string fifty = repeat('a', 50);
  static const std::string thirty = repeat('c', 30);
  static const std::string notice = "BLASTER variable is too short to be useful... assuming A220";
  const Case cases[] = {
      {"empty line is CR LF", [](Console& c) { c.write_line(text("")); }, "\r\n"},
      {"59-character notice is 61 bytes", [](Console& c) { c.write_line(text(notice)); },
       notice + "\r\n"},
      {"item that does not fit starts a new line",
       [](Console& c) {
         c.write_text(text(fifty));
         c.write_line(text(forty));
       },
       fifty + "\r\n" + forty + "\r\n"},
      {"item that fits exactly stays on the line",
       [](Console& c) {
         c.write_text(text(fifty));
         c.write_line(text(thirty));
       },
       fifty + thirty + "\r\n"},
      {"long item at column 1 is never preceded by a line end",
       [](Console& c) { c.write_line(text(repeat('x', 200))); }, repeat('x', 200) + "\r\n"},
      {"confirmation line has no break between its parts",
       [](Console& c) {
         c.write_text(text("PC speaker volume set to"));
         c.write_number_line(Single{0x40000000u});
       },
       "PC speaker volume set to 2 \r\n"},
      // Column 80 of 80 still takes one character: c - 1 + n = 80 is not past the width.
      {"one character fits in the last column",
       [](Console& c) {
         c.write_text(text(repeat('m', 79)));
         c.write_text(text("!"));
         c.line_end();
       },
       repeat('m', 79) + "!\r\n"},
      // The longest number text there is, thirteen characters, and its blank.
      {"longest number text", [](Console& c) { c.write_number_line(Single{0x9E6933FFu}); }, "-1.234567E-20 \r\n"},
      {"number and its blank are fitted together",
       [](Console& c) {
         c.write_text(text(repeat('n', 78)));
         c.write_number_line(Single{0x40000000u});  // " 2 " needs columns 79 to 81
       },
       repeat('n', 78) + "\r\n 2 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BytesSink sink;
    Console console;
    console.start_redirected(80);
    c.write(console);
    EXPECT_EQ(sink.bytes, c.bytes);
    EXPECT_EQ(console.column(), 1);
  }
}

TEST(RedirectedConsole, ColumnCountsBytesSinceTheLineEnd) {
  BytesSink sink;
  Console console;
  console.start_redirected(80);
  console.write_text(text("abc"));
  EXPECT_EQ(console.column(), 4);
  console.line_end();
  EXPECT_EQ(console.column(), 1);
}

// A console started on the screen and then redirected writes bytes, as one started
// redirected does: the start sets the mode, whatever came before.
TEST(RedirectedConsole, StartAfterAScreenStartWritesBytes) {
  RecordingScreen screen(25, 80);
  BytesSink sink;
  Console console;
  console.start_on_screen(80, 25, 3, 5);
  console.start_redirected(80);
  console.write_line(text("PC"));
  EXPECT_EQ(sink.bytes, "PC\r\n");
  EXPECT_EQ(screen.cells[2], repeat('.', 80));
}

TEST(ScreenConsole, WritesAtTheCursor) {
  RecordingScreen screen(25, 80);
  Console console;
  console.start_on_screen(80, 25, 3, 5);
  console.write_text(text("PC"));
  EXPECT_EQ(screen.cells[2].substr(0, 8), "....PC..");
  EXPECT_EQ(screen.recorded_row, 3);
  EXPECT_EQ(screen.recorded_column, 7);
  EXPECT_EQ(console.column(), 7);
  console.line_end();
  EXPECT_EQ(screen.recorded_row, 4);
  EXPECT_EQ(screen.recorded_column, 1);
  EXPECT_EQ(screen.scrolls, 0);
}

TEST(ScreenConsole, FullWidthLineThenLineEndIsOneNewRow) {
  RecordingScreen screen(25, 80);
  Console console;
  console.start_on_screen(80, 25, 1, 1);
  console.write_line(text(repeat('w', 80)));
  EXPECT_EQ(screen.cells[0], repeat('w', 80));
  EXPECT_EQ(screen.cells[1], repeat('.', 80));
  EXPECT_EQ(screen.recorded_row, 2);
  EXPECT_EQ(screen.recorded_column, 1);
  EXPECT_EQ(console.column(), 1);
}

TEST(ScreenConsole, LongItemContinuesOnTheNextRow) {
  RecordingScreen screen(25, 40);
  Console console;
  console.start_on_screen(40, 25, 1, 1);
  console.write_line(text(repeat('x', 45)));
  EXPECT_EQ(screen.cells[0], repeat('x', 40));
  EXPECT_EQ(screen.cells[1].substr(0, 6), "xxxxx.");
  EXPECT_EQ(screen.recorded_row, 3);
}

TEST(ScreenConsole, FitRuleUsesTheLineWidth) {
  RecordingScreen screen(25, 40);
  Console console;
  console.start_on_screen(40, 25, 1, 30);  // 11 columns left on the row
  console.write_line(text(repeat('y', 12)));
  EXPECT_EQ(screen.cells[0], repeat('.', 40));
  EXPECT_EQ(screen.cells[1].substr(0, 13), repeat('y', 12) + ".");
}

TEST(ScreenConsole, BottomRowStartScrollsOnceAndLeavesTheLastRowAlone) {
  RecordingScreen screen(25, 80);
  for (size_t row = 0; row < 25; ++row) screen.cells[row] = repeat(static_cast<char>('A' + row), 80);
  Console console;
  console.start_on_screen(80, 25, 25, 1);
  EXPECT_EQ(screen.scrolls, 1);  // before anything is shown
  console.write_text(text("hi"));
  EXPECT_EQ(screen.scrolls, 1);
  EXPECT_EQ(screen.cells[0], repeat('B', 80));  // row 1 scrolled away
  EXPECT_EQ(screen.cells[23].substr(0, 3), "hi ");
  EXPECT_EQ(screen.cells[24], repeat('Y', 80));  // the last row is never touched
}

TEST(ScreenConsole, LineEndOnTheWindowBottomScrollsOneRow) {
  RecordingScreen screen(25, 80);
  Console console;
  console.start_on_screen(80, 25, 24, 1);
  console.write_line(text("one"));
  EXPECT_EQ(screen.scrolls, 1);
  EXPECT_EQ(screen.cells[22].substr(0, 4), "one.");
  EXPECT_EQ(screen.recorded_row, 24);
  console.write_line(text("two"));
  EXPECT_EQ(screen.scrolls, 2);
  EXPECT_EQ(screen.cells[21].substr(0, 4), "one.");
  EXPECT_EQ(screen.cells[22].substr(0, 4), "two ");  // written on the row the scroll blanked
  EXPECT_EQ(screen.cells[24], repeat('.', 80));
}

// A line end on the window's bottom row scrolls the whole window, its first row included.
TEST(ScreenConsole, ScrollTakesTheWindowsFirstRowAway) {
  RecordingScreen screen(25, 80);
  for (size_t row = 0; row < 25; ++row) screen.cells[row] = repeat(static_cast<char>('A' + row), 80);
  Console console;
  console.start_on_screen(80, 25, 24, 1);
  console.write_line(text("one"));
  EXPECT_EQ(screen.cells[0], repeat('B', 80));
  EXPECT_EQ(screen.cells[22].substr(0, 4), "one" + std::string(1, 'X'));
  EXPECT_EQ(screen.cells[23], repeat(' ', 80));
  EXPECT_EQ(screen.cells[24], repeat('Y', 80));
}

// A display that reports a single row (a BIOS that answers the row count with 0) has no
// row to leave alone: the output takes that row, and each line end scrolls it.
TEST(ScreenConsole, ADisplayOfOneRowIsItsOwnWindow) {
  RecordingScreen screen(1, 80);
  Console console;
  console.start_on_screen(80, 1, 1, 1);
  EXPECT_EQ(screen.scrolls, 0);
  console.write_text(text("ab"));
  EXPECT_EQ(screen.cells[0].substr(0, 3), "ab.");
  console.line_end();
  EXPECT_EQ(screen.scrolls, 1);
  EXPECT_EQ(screen.cells[0], repeat(' ', 80));
  EXPECT_EQ(screen.recorded_row, 1);
  EXPECT_EQ(screen.recorded_column, 1);
}

}  // namespace
