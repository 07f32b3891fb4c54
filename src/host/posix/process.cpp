// The process side of the POSIX host: the report's place, the key wait, and the end.
// posix: may use POSIX calls.
#include <stdint.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "host/platform.h"

// Start of the program's image, provided by the GNU linker.
extern "C" const char __executable_start;

FailurePlace failure_place(const void* code_address) {
  // The offset into the executable, as two groups of four digits; it does not move with
  // address-space randomisation.
  uintptr_t offset = reinterpret_cast<uintptr_t>(code_address) -
                     reinterpret_cast<uintptr_t>(&__executable_start);
  return FailurePlace{static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset)};
}

void wait_for_key() {
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  usleep(500000);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);  // TCSAFLUSH drops keys typed before
  char key;
  ssize_t ignored = read(STDIN_FILENO, &key, 1);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void end_run(uint8_t status) { _exit(status); }
