// Handle 1 and the display as the console model's sink and screen on DOS.
// dos: through bios.h only.
#pragma once

#include "host/console.h"

/// Redirected mode: INT 21h function 40h on handle 1, one byte a request.
class HandleOneSink final : public ByteSink {
 public:
  void put(uint8_t byte) override;
};

/// Console mode: characters stored straight into the text memory of the active page (or
/// drawn with INT 10h function 09h in a graphics mode), the BIOS cursor record kept in
/// step after each one, and INT 10h for cursor moves and scrolling.
class DisplayScreen final : public Screen {
 public:
  /// Reads what it needs from the BIOS for the mode found at start-up.
  void start(uint8_t mode, uint8_t page, uint8_t columns);

  void put_cell(uint16_t row, uint16_t column, uint8_t byte) override;
  void place_cursor(uint16_t row, uint16_t column) override;
  void scroll_window(uint16_t top, uint16_t bottom) override;

 private:
  void record_cursor(uint16_t row, uint16_t column);

  // Initialised here so that the object needs no constructor at run time.
  uint16_t memory_segment_ = 0;  // 0 in a graphics mode
  uint16_t page_offset_ = 0;
  uint8_t page_ = 0;
  uint8_t columns_ = 0;
};
