// The console model: output column, fit rule, line ends, and the two output modes.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

#include "host/single.h"
#include "host/text.h"

// Every byte goes to the platform's output device (host/platform.h).
class Console {
 public:
  /// Redirected mode: every byte to redirected_put(), line ends as CR LF, column counted
  /// from 1.
  void start_redirected(uint16_t line_width);

  /// Console mode on the screen, with the cursor where the display reports it. Output
  /// stays in rows 1 to rows - 1; a cursor on the bottom row moves up one, and the
  /// window scrolls once before any output.
  void start_on_screen(uint16_t line_width, uint16_t rows, uint16_t cursor_row, uint16_t cursor_column);

  /// The fit rule, then the text; the line stays open.
  void write_text(Text text);
  /// The fit rule, then the text and a line end.
  void write_line(Text text);
  /// The number text and one blank, fitted as one item, then a line end.
  void write_number_line(Single value);
  /// The line end alone: CR LF, or column 1 of the next row.
  void line_end();
  /// The text's bytes with no fit rule before them: the parts of the run-time error
  /// report. Console mode still continues a long text on the next row.
  void write_unfitted(Text text);

  uint16_t column() const { return column_; }

 private:
  void fit(uint16_t length);
  void put(uint8_t byte);
  void next_row();

  // Zero, so that the host's console is a constant the DOS program needs no constructor
  // for, until a start function sets what its mode reads: row_ and window_bottom_ only the
  // screen has.
  bool on_screen_ = false;
  uint16_t width_ = 0;
  uint16_t column_ = 0;
  uint16_t row_ = 0;
  uint16_t window_bottom_ = 0;
};
