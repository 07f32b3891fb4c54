// Handle 1 and the display as the console model's sink and screen on DOS.
// dos: through bios.h only.
#include "host/dos/console_device.h"

#include "host/dos/bios.h"

namespace {

constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kPageStartOffset = 0x004E;  // word: the active page's offset in memory
constexpr uint16_t kCursorRecords = 0x0050;    // one word per page: row << 8 | column
constexpr uint16_t kColourTextMemory = 0xB800;
constexpr uint16_t kMonochromeTextMemory = 0xB000;
constexpr uint8_t kMonochromeTextMode = 7;
constexpr uint8_t kLastColourTextMode = 3;
constexpr uint8_t kPlainAttribute = 0x07;  // light grey on black

}  // namespace

void HandleOneSink::put(uint8_t byte) { dos_write(1, &byte, 1); }

void DisplayScreen::start(uint8_t mode, uint8_t page, uint8_t columns) {
  page_ = page;
  columns_ = columns;
  memory_segment_ = 0;
  if (mode <= kLastColourTextMode) memory_segment_ = kColourTextMemory;
  if (mode == kMonochromeTextMode) memory_segment_ = kMonochromeTextMemory;
  page_offset_ = peek_far_word(kBiosDataSegment, kPageStartOffset);
}

void DisplayScreen::put_cell(uint16_t row, uint16_t column, uint8_t byte) {
  if (memory_segment_ != 0) {
    uint16_t cell = static_cast<uint16_t>((row - 1) * columns_ + (column - 1));
    poke_far(memory_segment_, static_cast<uint16_t>(page_offset_ + cell * 2), byte);
  } else {
    bios_set_cursor(page_, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
    bios_write_character(page_, byte, kPlainAttribute);
  }
  record_cursor(row, static_cast<uint16_t>(column + 1));
}

void DisplayScreen::place_cursor(uint16_t row, uint16_t column) {
  bios_set_cursor(page_, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

void DisplayScreen::scroll_window(uint16_t top, uint16_t bottom) {
  bios_scroll_up(kPlainAttribute, static_cast<uint8_t>(top - 1), 0, static_cast<uint8_t>(bottom - 1),
                 static_cast<uint8_t>(columns_ - 1));
}

void DisplayScreen::record_cursor(uint16_t row, uint16_t column) {
  poke_far_word(kBiosDataSegment, static_cast<uint16_t>(kCursorRecords + page_ * 2),
                static_cast<uint16_t>((row - 1) << 8 | (column - 1)));
}
