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
};

/// A display for console-mode tests. The console's platform functions, as the tests
/// bind them, hand every screen call to the one that bind_screen() named.
class TestScreen {
 public:
  virtual void put_cell(uint16_t row, uint16_t column, uint8_t byte) = 0;
  virtual void place_cursor(uint16_t row, uint16_t column) = 0;
  virtual void scroll_window(uint16_t top, uint16_t bottom) = 0;

 protected:
  ~TestScreen() = default;
};
void bind_screen(TestScreen* screen);

/// Redirected-mode bytes from now on go to the end of `bytes`.
void bind_redirected_output(std::string* bytes);

/// The environment block made of `entries` in order (each gets its NUL, the block its
/// closing NUL) and the raw command tail `tail` followed by CR.
struct RunSetup {
  std::vector<std::string> entries;
  std::string tail;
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
