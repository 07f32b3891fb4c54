// Handle 1 and the display as the console model's output device on DOS.
// dos: through machine.h only.
#include "host/dos/console_device.h"

#include "host/platform.h"
#include "host/dos/data_areas.h"
#include "host/dos/machine.h"

namespace {

constexpr uint16_t kColourTextMemory = 0xB800;
constexpr uint16_t kMonochromeTextMemory = 0xB000;
constexpr uint8_t kMonochromeTextMode = 7;
constexpr uint8_t kLastColourTextMode = 3;
constexpr uint8_t kPlainAttribute = 0x07;  // light grey on black
constexpr uint8_t kBackground = 0;         // the fill colour of a graphics mode

// Set by start_display before any use; memory_segment stays 0 in a graphics mode.
struct Display {
  uint16_t memory_segment;
  uint16_t page_offset;
  uint16_t page;           // the page number << 8, as BH takes it
  uint16_t cursor_record;  // the page's cursor record in the BIOS data area
  uint8_t columns;
};
Display display;  // zero, as static storage starts

// INT 10h positions: row << 8 | column, from 0.
uint16_t bios_position(uint16_t row, uint16_t column) {
  return static_cast<uint16_t>((row - 1) << 8 | (column - 1));
}

}  // namespace

void start_display(uint8_t mode, uint8_t page, uint8_t columns) {
  display.page = static_cast<uint16_t>(page << 8);
  display.columns = columns;
  if (mode <= kLastColourTextMode) display.memory_segment = kColourTextMemory;
  if (mode == kMonochromeTextMode) display.memory_segment = kMonochromeTextMemory;
  display.cursor_record = static_cast<uint16_t>(bda::kCursorPositions + page * 2);
  display.page_offset = peek_bios_word(bda::kPageStart);
}

bool redirected_output_lost;

void redirected_put(uint8_t byte) {
  if (!dos_write(1, &byte, 1)) redirected_output_lost = true;
}

void screen_put_cell(uint16_t row, uint16_t column, uint8_t byte) {
  if (display.memory_segment != 0) {
    uint16_t cell = static_cast<uint16_t>((row - 1) * display.columns + (column - 1));
    poke_far(display.memory_segment, static_cast<uint16_t>(display.page_offset + cell * 2), byte);
  } else {
    bios_set_cursor(display.page, bios_position(row, column));
    bios_write_character(display.page | kPlainAttribute, byte);
  }
  poke_bios_word(display.cursor_record, bios_position(row, static_cast<uint16_t>(column + 1)));
}

void screen_place_cursor(uint16_t row, uint16_t column) {
  bios_set_cursor(display.page, bios_position(row, column));
}

void screen_scroll_window(uint16_t top, uint16_t bottom) {
  // In a graphics mode the attribute is the colour the new row is filled with.
  uint8_t fill = display.memory_segment != 0 ? kPlainAttribute : kBackground;
  bios_scroll_up(static_cast<uint16_t>(fill << 8), bios_position(top, 1),
                 bios_position(bottom, display.columns));
}
