// RUNPV's screen and display pages: the known screen of a console run in text mode, on
// page 0 or another page, a graphics mode, a text mode of the run's own, and what the run
// left on them.
// dos harness: 16-bit real mode, a 386 or later.
#include "harness/dos/data_areas.h"
#include "harness/dos/helper_text.h"
#include "harness/dos/runpv_setups.h"

namespace {

constexpr uint16_t kMonochromeText = 0xB000;
constexpr uint8_t kMonochromeMode = 7;

// A known screen's text and attributes are told apart from the cells a run scrolls in
// (blank, plain attribute 07h) and from the other page's.
constexpr uint8_t kFillerAttribute = 0x70;
constexpr uint8_t kOtherPageAttribute = 0x1F;

uint8_t home_mode;  // the display mode DOSBox's machine starts in

// Every row of a page in one letter, 'a' or 'A' on the first row and counting up.
void fill_text_page(uint16_t segment, uint16_t offset, char first_letter, uint8_t attribute) {
  for (uint8_t row = 0; row < kRows; ++row) {
    for (uint8_t column = 0; column < kColumns; ++column) {
      uint16_t cell = static_cast<uint16_t>(offset + (row * kColumns + column) * 2);
      poke_far(segment, cell, static_cast<uint8_t>(first_letter + row));
      poke_far(segment, static_cast<uint16_t>(cell + 1), attribute);
    }
  }
}

void prepare_screen(const Case& c) {
  bios_set_video_mode(3);
  fill_text_page(kVideoText, 0, 'a', kFillerAttribute);
  bios_set_cursor(0, c.row, c.column);
}

// Where `page` of the current text mode starts in memory, from the mode and the page
// size alone.
FarPointer text_page_memory(const Case& c, uint8_t page) {
  uint16_t segment = c.text_page && c.page_mode == kMonochromeMode ? kMonochromeText : kVideoText;
  return FarPointer{static_cast<uint16_t>(page * peek_far_word(bda::kSegment, bda::kPageBytes)), segment};
}

void prepare_text_page(const Case& c) {
  bios_set_video_mode(c.page_mode);
  FarPointer zero = text_page_memory(c, 0);
  fill_text_page(zero.segment, zero.offset, 'a', kFillerAttribute);
  if (c.page != 0) {
    FarPointer shown = text_page_memory(c, c.page);
    fill_text_page(shown.segment, shown.offset, 'A', kOtherPageAttribute);
  }
  bios_select_page(c.page);
  bios_set_cursor(c.page, c.row, c.column);
}

void capture_page(const Case& c, uint8_t page, PageCapture& capture) {
  capture.page = page;
  capture.cursor = bios_cursor(static_cast<uint16_t>(page << 8));
  capture.recorded = peek_far_word(bda::kSegment, static_cast<uint16_t>(bda::kCursorPositions + page * 2));
  FarPointer memory = text_page_memory(c, page);
  for (uint16_t i = 0; i < sizeof capture.cells; ++i) {
    capture.cells[i] = peek_far(memory.segment, static_cast<uint16_t>(memory.offset + i));
  }
}

// The lit pixels of text row `row` across the whole display, cell height and column
// count as the BIOS keeps them for the current mode.
uint16_t lit_pixels_of_row(uint8_t row) {
  uint16_t width = static_cast<uint16_t>(peek_far_word(bda::kSegment, bda::kColumns) * 8);
  uint16_t height = peek_far(bda::kSegment, bda::kCharacterHeight);
  uint16_t lit = 0;
  for (uint16_t y = 0; y < height; ++y) {
    for (uint16_t x = 0; x < width; ++x) {
      lit = static_cast<uint16_t>(lit + (bios_read_pixel(x, static_cast<uint16_t>(row * height + y)) != 0));
    }
  }
  return lit;
}

// The lit pixels of the 8x16 cell at (row, column) of a graphics mode.
uint16_t lit_pixels_of_cell(uint8_t row, uint8_t column) {
  uint16_t lit = 0;
  for (uint16_t y = 0; y < 16; ++y) {
    for (uint16_t x = 0; x < 8; ++x) {
      lit = static_cast<uint16_t>(
          lit + (bios_read_pixel(static_cast<uint16_t>(column * 8 + x), static_cast<uint16_t>(row * 16 + y)) != 0));
    }
  }
  return lit;
}

}  // namespace

void remember_home_mode() { home_mode = static_cast<uint8_t>(bios_video_state().mode_and_columns); }

void set_up_screen(const Case& c) {
  if (c.screen) prepare_screen(c);
  if (c.graphics_mode != 0) {
    bios_set_video_mode(c.graphics_mode);
    bios_set_cursor(0, c.row, c.column);
  }
  if (c.text_page) prepare_text_page(c);
}

void set_text_mode(const Case& c) {
  if (c.text_mode != 0) bios_set_video_mode(c.text_mode);
}

void end_text_mode(const Case& c) {
  if (c.text_mode != 0) bios_set_video_mode(3);
}

void capture_screen(const Case& c, RunRecord& record) {
  record.page_count = 0;
  if (c.screen || c.text_page) {
    capture_page(c, 0, record.pages[record.page_count++]);
    if (c.page != 0) capture_page(c, c.page, record.pages[record.page_count++]);
  }
  record.cursor = bios_cursor(0);
  record.recorded = peek_far_word(bda::kSegment, bda::kCursorPositions);
}

void measure_and_restore_screen(const Case& c, RunRecord& record) {
  if (c.screen) bios_set_video_mode(3);
  if (c.count_row) record.row_pixels = lit_pixels_of_row(c.lit_row);
  if (c.graphics_mode != 0) {
    record.pixels = lit_pixels_of_cell(c.row, c.column);
    bios_set_video_mode(3);
  }
  if (c.text_page) {
    bios_select_page(0);
    bios_set_video_mode(home_mode);
  }
}
