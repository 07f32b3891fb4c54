// Standard output as the console model's sink and screen on a POSIX system.
// posix: may use POSIX calls.
#include "host/posix/console_device.h"

#include <unistd.h>

namespace {

// A failed write is not noticed, as on DOS: the remaining bytes are still offered.
void write_byte(uint8_t byte) {
  ssize_t ignored = write(STDOUT_FILENO, &byte, 1);
  (void)ignored;
}

}  // namespace

void StandardOutputSink::put(uint8_t byte) { write_byte(byte); }

void TerminalScreen::put_cell(uint16_t, uint16_t, uint8_t byte) { write_byte(byte); }

void TerminalScreen::place_cursor(uint16_t, uint16_t) {
  write_byte('\r');
  write_byte('\n');
}

void TerminalScreen::scroll_window(uint16_t, uint16_t) {}
