// Start-up of PIPVOL.COM: the version check, the snapshot from the program segment
// prefix and the BIOS, then the main sequence.
// dos: through machine.h only.
#include "app/main_sequence.h"
#include "host/dos/machine.h"
#include "host/dos/console_device.h"
#include "host/dos/data_areas.h"
#include "host/dos/device_information.h"
#include "host/dos/process.h"
#include "host/host_state.h"
#include "host/platform.h"

extern "C" uint8_t __bss_end[];

/// In start.S: writes the '$'-ended `message` and ends with exit status 1; below DOS 2
/// it writes nothing and ends at once.
extern "C" [[noreturn]] void refuse_run(const char* message);

namespace {

constexpr uint16_t kLargestEnvironment = 32768;
constexpr uint8_t kDefaultLastRow = 24;

constexpr uint16_t kLeastDosVersion = 0x020A;  // 2.10
const char kRequiresDos[] = "\r\nRequires DOS 2.10 or later\r\n$";

// The program has one environment block, so its segment needs no context pointer.
uint16_t environment_segment;

uint8_t read_environment_byte(const void*, uint32_t offset) {
  return peek_far(environment_segment, static_cast<uint16_t>(offset));
}

// A character device that is the console's input or output.
bool is_console(uint16_t information) {
  using namespace device_information;
  return (information & kCharacterDevice) != 0 && (information & kConsoleInOrOut) != 0;
}

}  // namespace

// Entered from start.S with the stack inside the program's memory block; the string
// space runs from the end of the data to `string_space_end`, where the stack's reserve
// begins.
extern "C" [[noreturn]] void dos_main(uint16_t string_space_end) {
  if (dos_version() < kLeastDosVersion) refuse_run(kRequiresDos);
  // Read before the take-over, which needs it too.
  uint16_t output = dos_device_information(1);
  take_over_system(output);

  uint16_t program_segment = code_segment();
  environment_segment = peek_far_word(program_segment, psp::kEnvironment);
  // DOS ends the block with an empty entry; the bound only keeps a damaged one inside
  // the largest block DOS makes.
  host_state.environment = ByteBlock{read_environment_byte, nullptr, kLargestEnvironment};
  host_state.raw_command_tail = reinterpret_cast<const uint8_t*>(static_cast<uint32_t>(psp::kCommandTail));
  host_state.strings.reset(__bss_end, reinterpret_cast<uint8_t*>(static_cast<uint32_t>(string_space_end)));

  VideoState video = bios_video_state();
  uint8_t mode = static_cast<uint8_t>(video.mode_and_columns);
  uint8_t columns = static_cast<uint8_t>(video.mode_and_columns >> 8);
  uint8_t rows = static_cast<uint8_t>(bios_last_row(kDefaultLastRow) + 1);
  uint16_t cursor = bios_cursor(video.page);

  host_state.output_is_console = is_console(output);
  host_state.input_is_console = is_console(dos_device_information(0));
  if (host_state.output_is_console) {
    start_display(mode, static_cast<uint8_t>(video.page >> 8), columns);
    host_state.console.start_on_screen(columns, rows, static_cast<uint16_t>((cursor >> 8) + 1),
                                       static_cast<uint16_t>((cursor & 0xFF) + 1));
  } else {
    host_state.console.start_redirected(columns);
  }
  run_main_sequence();
  end_run(0);
}
