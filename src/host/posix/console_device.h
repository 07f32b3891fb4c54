// Standard output as the console model's sink and screen on a POSIX system.
// posix: may use POSIX calls.
#pragma once

#include "host/console.h"

/// Redirected mode: one write(2) request per byte on standard output.
class StandardOutputSink final : public ByteSink {
 public:
  void put(uint8_t byte) override;
};

/// Console mode on a terminal. A terminal gives no cell addresses, but the console model
/// only ever writes in reading order, so a cell is the next byte and a new row is CR LF;
/// the terminal scrolls by itself.
class TerminalScreen final : public Screen {
 public:
  void put_cell(uint16_t row, uint16_t column, uint8_t byte) override;
  void place_cursor(uint16_t row, uint16_t column) override;
  void scroll_window(uint16_t top, uint16_t bottom) override;
};
