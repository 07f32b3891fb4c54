// The console model shared by every host: the platforms supply only a ByteSink or a
// Screen.
// portable: no OS headers, no assembly, no heap.
#include "host/console.h"

#include "host/number_text.h"

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

}  // namespace

void Console::start_redirected(ByteSink* sink, uint16_t line_width) {
  sink_ = sink;
  screen_ = nullptr;
  width_ = line_width;
  column_ = 1;
  row_ = 1;
  window_bottom_ = 1;
}

void Console::start_on_screen(Screen* screen, uint16_t line_width, uint16_t rows,
                              uint16_t cursor_row, uint16_t cursor_column) {
  sink_ = nullptr;
  screen_ = screen;
  width_ = line_width;
  // The display's last row is never written: the window ends one row above it.
  window_bottom_ = rows > 1 ? static_cast<uint16_t>(rows - 1) : 1;
  row_ = cursor_row;
  column_ = cursor_column;
  // A cursor on the bottom row moves up one; the window scrolls to make room before
  // anything is shown, since every run that gets here writes at least one line.
  if (row_ > window_bottom_) {
    row_ = window_bottom_;
    screen_->scroll_window(1, window_bottom_);
  }
}

void Console::write_text(Text text) {
  fit(text.length);
  put_all(text.bytes, text.length);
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
  if (screen_ == nullptr) {
    sink_->put(kCarriageReturn);
    sink_->put(kLineFeed);
    column_ = 1;
    return;
  }
  next_row();
}

void Console::fit(uint32_t length) {
  if (column_ != 1 && column_ - 1u + length > width_) line_end();
}

void Console::put_all(const uint8_t* bytes, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) put(bytes[i]);
}

void Console::put(uint8_t byte) {
  if (screen_ == nullptr) {
    sink_->put(byte);
    ++column_;
    return;
  }
  if (column_ > width_) next_row();
  screen_->put_cell(row_, column_, byte);
  ++column_;
}

void Console::next_row() {
  column_ = 1;
  if (row_ >= window_bottom_) {
    screen_->scroll_window(1, window_bottom_);
  } else {
    ++row_;
  }
  screen_->place_cursor(row_, column_);
}
