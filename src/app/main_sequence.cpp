// The main sequence: base port, command tail, then the level or the usage text.
// portable: no OS headers, no assembly, no heap.
#include "app/main_sequence.h"

#include "app/base_port.h"
#include "app/mixer.h"
#include "app/speaker_level.h"
#include "host/host.h"

namespace {

// The usage text, one line after the other.
constexpr uint8_t kUsage[] =
    "Usage : PIPVOL x \0"
    "x is a number between 0 (mute) and 3 (loudest)\0"
    "SB Mixer Emulation must be enabled in KNOBS util\0"
    "Program uses BLASTER environment variable for the address";
constexpr uint8_t kUsageLines = 4;
static_assert(texts_in_run(kUsage) == kUsageLines, "the usage text has four lines");

}  // namespace

void run_main_sequence() {
  uint16_t base_port = select_base_port(kDefaultBasePort);
  Text tail = read_command_tail();
  if (tail.length == 1) {
    set_speaker_level(base_port, tail.bytes[0]);
    return;
  }
  for (uint8_t line = 0; line < kUsageLines; ++line) write_line(text_in_run(kUsage, line));
}
