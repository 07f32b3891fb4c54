// The console model: output column, fit rule, line ends, and the two output modes.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

#include "host/single.h"
#include "host/text.h"

/// Where redirected output goes: one call per byte, each handed over before it returns.
class ByteSink {
 public:
  virtual void put(uint8_t byte) = 0;

 protected:
  ~ByteSink() = default;
};

/// A text display as console mode sees it. Rows and columns count from 1.
class Screen {
 public:
  /// Shows `byte` at (row, column) and records the cursor one column to its right.
  virtual void put_cell(uint16_t row, uint16_t column, uint8_t byte) = 0;
  /// Moves the cursor to (row, column); called after every move to a new row.
  virtual void place_cursor(uint16_t row, uint16_t column) = 0;
  /// Scrolls rows top..bottom up by one, blanking the bottom one.
  virtual void scroll_window(uint16_t top, uint16_t bottom) = 0;

 protected:
  ~Screen() = default;
};

class Console {
 public:
  /// Redirected mode: every byte to `sink`, line ends as CR LF, column counted from 1.
  void start_redirected(ByteSink* sink, uint16_t line_width);

  /// Console mode over `screen`, with the cursor where the display reports it. Output
  /// stays in rows 1 to rows - 1; a cursor on the bottom row moves up one, and the
  /// window scrolls once before any output.
  void start_on_screen(Screen* screen, uint16_t line_width, uint16_t rows, uint16_t cursor_row,
                       uint16_t cursor_column);

  /// The fit rule, then the text; the line stays open.
  void write_text(Text text);
  /// The fit rule, then the text and a line end.
  void write_line(Text text);
  /// The number text and one blank, fitted as one item, then a line end.
  void write_number_line(Single value);
  /// The line end alone: CR LF, or column 1 of the next row.
  void line_end();

  uint16_t column() const { return column_; }

 private:
  void fit(uint32_t length);
  void put(uint8_t byte);
  void put_all(const uint8_t* bytes, uint32_t length);
  void next_row();

  // Zero here, so that a global Console needs no constructor and no image space; the
  // start functions set every member.
  ByteSink* sink_ = nullptr;
  Screen* screen_ = nullptr;
  uint16_t width_ = 0;
  uint16_t column_ = 0;
  uint16_t row_ = 0;
  uint16_t window_bottom_ = 0;
};
