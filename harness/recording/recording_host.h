// A host for in-process tests: a crafted environment block and command tail, output
// captured byte for byte, port writes recorded instead of made.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/text.h"

struct PortWrite {
  uint16_t port;
  uint8_t value;
  bool operator==(const PortWrite& other) const {
    return port == other.port && value == other.value;
  }
};

struct RunResult {
  std::string output;  // redirected-mode bytes, CR LF line ends included
  std::vector<PortWrite> port_writes;
  int exit_status;
  bool wrote_past_string_space = false;  // a byte after the string space's end changed
};

/// A display of rows × columns cells for console-mode runs, every cell '.' to begin with;
/// rows and columns from 1. From its making on, the console's screen calls land on it.
struct RecordingScreen {
  RecordingScreen(uint16_t rows, uint16_t columns);
  RecordingScreen(const RecordingScreen&) = delete;
  RecordingScreen& operator=(const RecordingScreen&) = delete;
  ~RecordingScreen();

  void put_cell(uint16_t row, uint16_t column, uint8_t byte);
  void place_cursor(uint16_t row, uint16_t column);
  void scroll_window(uint16_t top, uint16_t bottom);

  std::vector<std::string> cells;
  uint16_t recorded_row = 0;  // where the display's record puts the cursor
  uint16_t recorded_column = 0;
  int cursor_moves = 0;
  int scrolls = 0;
};

/// Redirected-mode bytes from now on go to the end of `bytes`.
void bind_redirected_output(std::string* bytes);

/// The environment block made of `entries` in order (each gets its NUL, the block its
/// closing NUL) and the raw command tail `tail` followed by CR.
struct RunSetup {
  std::vector<std::string> entries{};
  std::string tail{};
  size_t string_space = 0xFFFF;
  uint16_t line_width = 80;  // the display width the fit rule uses
};

/// Runs `body` against a fresh redirected host built from `setup`; a run-time error or
/// any end_run() ends it early with that exit status, as the process would.
RunResult run_on_recording_host(const RunSetup& setup, void (*body)());

/// Runs the whole main sequence that way; a normal end gives exit status 0.
RunResult run_program(const RunSetup& setup);

/// A text value over a std::string's bytes.
Text text(const std::string& bytes);

/// The environment block's bytes for `entries`.
std::string environment_block(const std::vector<std::string>& entries);
