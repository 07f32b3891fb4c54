// Standard output as the console model's output device on a POSIX system: one write(2)
// request per byte. A terminal gives no cell addresses, but the console model only ever
// writes in reading order, so a cell is the next byte and a new row is CR LF; the
// terminal scrolls by itself.
// posix: may use POSIX calls.
#include <unistd.h>

#include "host/platform.h"

namespace {

// A failed write is not noticed, as on DOS: the remaining bytes are still offered.
void write_byte(uint8_t byte) {
  ssize_t ignored = write(STDOUT_FILENO, &byte, 1);
  (void)ignored;
}

}  // namespace

void redirected_put(uint8_t byte) { write_byte(byte); }

void screen_put_cell(uint16_t, uint16_t, uint8_t byte) { write_byte(byte); }

void screen_place_cursor(uint16_t, uint16_t) {
  write_byte('\r');
  write_byte('\n');
}

void screen_scroll_window(uint16_t, uint16_t) {}
