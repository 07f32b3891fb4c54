// The console model shared by every host: the platforms supply only the output device.
// portable: no OS headers, no assembly, no heap.
#include "host/console.h"

#include "host/number_text.h"
#include "host/platform.h"

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

}  // namespace

void Console::start_redirected(uint16_t line_width) {
  on_screen_ = false;
  width_ = line_width;
  column_ = 1;
}

void Console::start_on_screen(uint16_t line_width, uint16_t rows, uint16_t cursor_row,
                              uint16_t cursor_column) {
  on_screen_ = true;
  width_ = line_width;
  // The display's last row is never written: the window ends one row above it.
  window_bottom_ = rows > 1 ? static_cast<uint16_t>(rows - 1) : 1;
  row_ = cursor_row;
  column_ = cursor_column;
  // A cursor on the bottom row moves up one; the window scrolls to make room before
  // anything is shown, since every run that gets here writes at least one line.
  if (row_ > window_bottom_) {
    row_ = window_bottom_;
    screen_scroll_window(1, window_bottom_);
  }
}

void Console::write_text(Text text) {
  fit(text.length);
  write_unfitted(text);
}

void Console::write_line(Text text) {
  write_text(text);
  line_end();
}

void Console::write_number_line(Single value) {
  uint8_t text[kNumberTextCapacity + 1];
  uint8_t length = format_number_text(value, text);
  text[length++] = ' ';  // fitted with the number, as one item
  write_line(Text{text, length});
}

void Console::line_end() {
  if (!on_screen_) {
    redirected_put(kCarriageReturn);
    redirected_put(kLineFeed);
    column_ = 1;
    return;
  }
  next_row();
}

void Console::write_unfitted(Text text) {
  for (uint16_t i = 0; i < text.length; ++i) put(text.bytes[i]);
}

void Console::fit(uint16_t length) {
  // c - 1 + n > width, in terms that cannot overflow 16 bits.
  if (column_ == 1) return;
  if (column_ > width_ || length > static_cast<uint16_t>(width_ + 1 - column_)) line_end();
}

void Console::put(uint8_t byte) {
  if (!on_screen_) {
    redirected_put(byte);
    ++column_;
    return;
  }
  if (column_ > width_) next_row();
  screen_put_cell(row_, column_, byte);
  ++column_;
}

void Console::next_row() {
  column_ = 1;
  if (row_ >= window_bottom_) {
    screen_scroll_window(1, window_bottom_);
  } else {
    ++row_;
  }
  screen_place_cursor(row_, column_);
}
