// Standard output as the console model's output device on a POSIX system: one write(2)
// request per byte. A terminal gives no cell addresses, but the console model only ever
// writes in reading order, so a cell is the next byte and a new row is CR LF; the
// terminal scrolls by itself.
// posix: may use POSIX calls.
#include "host/posix/console_device.h"

#include <errno.h>
#include <unistd.h>

#include "host/platform.h"

namespace {

bool output_closed;
int first_error;

// A byte that is not written is lost, and the run ends with status 1 for it; the remaining
// bytes are still offered, as on DOS.
void write_byte(uint8_t byte) {
  ssize_t written = -1;
  if (output_closed) {
    errno = EBADF;
  } else {
    do {
      written = write(STDOUT_FILENO, &byte, 1);
    } while (written < 0 && errno == EINTR);
  }
  if (written != 1 && first_error == 0) first_error = written < 0 ? errno : EIO;
}

}  // namespace

void note_standard_output_closed() { output_closed = true; }

int standard_output_error() { return first_error; }

void redirected_put(uint8_t byte) { write_byte(byte); }

void screen_put_cell(uint16_t, uint16_t, uint8_t byte) { write_byte(byte); }

void screen_place_cursor(uint16_t, uint16_t) {
  write_byte('\r');
  write_byte('\n');
}

void screen_scroll_window(uint16_t, uint16_t) {}
