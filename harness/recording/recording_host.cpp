// The recording host: the platform operations of the portable host, for tests.
#include "harness/recording/recording_host.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "app/main_sequence.h"
#include "host/command_tail.h"
#include "host/host.h"
#include "host/host_state.h"
#include "host/platform.h"

namespace {

// The portable host calls free functions that carry no object, so these pointers lead each call to
// the test's own: redirected bytes to a string, screen calls to the newest screen, exit status and
// port writes to the running result. One run or screen is served at a time.
std::string* redirected_bytes = nullptr;
RecordingScreen* bound_screen = nullptr;
RunResult* current = nullptr;
// Filled by setjmp in run_on_recording_host; end_run may jump here only while that call's body is
// still running.
std::jmp_buf run_end;

uint8_t read_string_byte(const void* context, uint32_t offset) {
  return static_cast<uint8_t>((*static_cast<const std::string*>(context))[offset]);
}

}  // namespace

RecordingScreen::RecordingScreen(uint16_t rows, uint16_t columns) : cells(rows, std::string(columns, '.')) {
  bound_screen = this;
}

RecordingScreen::~RecordingScreen() {
  // A screen made later has taken over the binding, and destroying an older one must leave it in
  // place.
  if (bound_screen == this) bound_screen = nullptr;
}

void RecordingScreen::put_cell(uint16_t row, uint16_t column, uint8_t byte) {
  cells.at(row - 1).at(column - 1) = static_cast<char>(byte);
  recorded_row = row;
  // Not wrapped: a byte put in column 80 of an 80-column screen records column 81.
  recorded_column = static_cast<uint16_t>(column + 1);
}

void RecordingScreen::place_cursor(uint16_t row, uint16_t column) {
  recorded_row = row;
  recorded_column = column;
  ++cursor_moves;
}

void RecordingScreen::scroll_window(uint16_t top, uint16_t bottom) {
  // Rows count from 1 and cells from 0, so cells.at(row) is the line below. With top 2 and bottom
  // 4, cells 1 and 2 take cells 2 and 3, then cell 3 is blanked.
  for (uint16_t row = top; row < bottom; ++row) cells.at(row - 1) = cells.at(row);
  cells.at(bottom - 1) = std::string(cells[0].size(), ' ');
  ++scrolls;
}

void bind_redirected_output(std::string* bytes) { redirected_bytes = bytes; }

void redirected_put(uint8_t byte) { redirected_bytes->push_back(static_cast<char>(byte)); }

void screen_put_cell(uint16_t row, uint16_t column, uint8_t byte) {
  bound_screen->put_cell(row, column, byte);
}

void screen_place_cursor(uint16_t row, uint16_t column) { bound_screen->place_cursor(row, column); }

void screen_scroll_window(uint16_t top, uint16_t bottom) { bound_screen->scroll_window(top, bottom); }

FailurePlace failure_place(const void*) { return FailurePlace{0x1234, 0xABCD}; }

void wait_for_key() {}

void end_run(uint8_t status) {
  current->exit_status = status;
  // Never returns to its caller. The frames it leaves are dropped without unwinding, so they must
  // hold no object whose destructor has work to do.
  std::longjmp(run_end, 1);
}

void write_port_byte(uint16_t port, uint8_t value) {
  current->port_writes.push_back(PortWrite{port, value});
}

Text text(const std::string& bytes) {
  // Borrows the string's bytes, so the string must outlive the result and be at most 65,535 bytes
  // long.
  return Text{reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint16_t>(bytes.size())};
}

std::string environment_block(const std::vector<std::string>& entries) {
  std::string block;
  for (const std::string& entry : entries) {
    block += entry;
    block.push_back('\0');
  }
  // {"A=1", "B=2"} gives 9 bytes: two entries of 4 with their NULs, then this one.
  block.push_back('\0');
  return block;
}

RunResult run_on_recording_host(const RunSetup& setup, void (*body)()) {
  // Static because host_state keeps pointers into these buffers after the function returns.
  static std::string block;
  static std::vector<uint8_t> strings;
  static uint8_t raw_tail[kRawCommandTailSize];

  // Guard bytes after the string space show a write past its end.
  constexpr size_t kGuardBytes = 16;
  constexpr uint8_t kGuard = 0xA5;
  RunResult result{{}, {}, 0};
  current = &result;
  bind_redirected_output(&result.output);
  block = environment_block(setup.entries);
  strings.assign(setup.string_space + kGuardBytes, kGuard);
  std::fill(strings.begin(), strings.begin() + static_cast<std::ptrdiff_t>(setup.string_space), 0xEE);
  std::memset(raw_tail, 0xEE, sizeof raw_tail);
  // A longer tail is cut so that the closing CR still fits.
  size_t tail_length = std::min(setup.tail.size(), sizeof raw_tail - 1);
  std::memcpy(raw_tail, setup.tail.data(), tail_length);
  raw_tail[tail_length] = '\r';

  host_state.environment = ByteBlock{read_string_byte, &block, static_cast<uint32_t>(block.size())};
  host_state.raw_command_tail = raw_tail;
  host_state.strings.reset(strings.data(), strings.data() + setup.string_space);
  host_state.input_is_console = false;
  host_state.output_is_console = false;
  host_state.console.start_redirected(setup.line_width);
  // The first return is 0 and runs the body; end_run comes back here with 1, skipping it, so both
  // endings share the steps below.
  if (setjmp(run_end) == 0) body();
  current = nullptr;
  result.wrote_past_string_space =
      std::any_of(strings.begin() + static_cast<std::ptrdiff_t>(setup.string_space), strings.end(),
                  [](uint8_t byte) { return byte != kGuard; });
  return result;
}

RunResult run_program(const RunSetup& setup) { return run_on_recording_host(setup, run_main_sequence); }
