// Start-up of the native host: the snapshot as DOS would give it, then the main sequence;
// or, asked for alone, the version line.
// posix: may use POSIX calls.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "app/main_sequence.h"
#include "host/command_tail.h"
#include "host/host_state.h"
#include "host/platform.h"
#include "host/posix/console_device.h"
#include "host/posix/snapshot.h"

extern char** environ;

namespace {

constexpr uint16_t kStandardLineWidth = 80;

// As much as a 16-bit length can count: a longer value does not fit.
uint8_t string_space[0xFFFF];

// A standard stream closed at the start is given /dev/null, so that no file pipvol opens
// later takes its number and gets the output meant for it; standard output still counts
// as closed, so nothing written there passes for written.
void occupy_closed_standard_streams() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    if (stream == STDOUT_FILENO) note_standard_output_closed();
    // The lowest free number is this one, the streams below it being open by now.
    (void)open("/dev/null", O_RDWR);
  }
}

uint8_t read_block_byte(const void* context, uint32_t offset) {
  return static_cast<const RawBlock*>(context)->bytes[offset];
}

// `pipvol --version`, that one argument alone, as GNU's standards have it and packagers'
// tools expect: any other command line, --version beside another argument too, is a DOS
// command tail, whose rules PIPVOL.COM shares.
bool asks_for_version(int argc, char** argv) { return argc == 2 && strcmp(argv[1], "--version") == 0; }

/// The name and the version on one line; status 0, or 1 where the line could not be written.
[[noreturn]] void print_version() {
  for (const char* byte = "pipvol " PIPVOL_VERSION "\n"; *byte != '\0'; ++byte) redirected_put(static_cast<uint8_t>(*byte));
  end_run(0);
}

}  // namespace

int main(int argc, char** argv) {
  occupy_closed_standard_streams();
  if (asks_for_version(argc, argv)) print_version();
  static RawBlock environment = copy_environment(environ);
  static uint8_t raw_tail[kRawCommandTailSize];

  host_state.environment = ByteBlock{read_block_byte, &environment, environment.size};
  build_command_tail(argc, argv, raw_tail);
  host_state.raw_command_tail = raw_tail;
  host_state.strings.reset(string_space, string_space + sizeof string_space);
  host_state.output_is_console = isatty(STDOUT_FILENO) == 1;
  host_state.input_is_console = isatty(STDIN_FILENO) == 1;
  if (host_state.output_is_console) {
    winsize size{};
    uint16_t width = kStandardLineWidth;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0) width = size.ws_col;
    // The cursor cannot be asked for here: output starts in column 1 of an open-ended
    // screen, and the terminal keeps its own last row.
    host_state.console.start_on_screen(width, 0xFFFF, 1, 1);
  } else {
    host_state.console.start_redirected(kStandardLineWidth);
  }
  run_main_sequence();
  end_run(0);
}
