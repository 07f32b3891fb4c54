// The main sequence: base port, command tail, then the level or the usage text.
// portable: no OS headers, no assembly, no heap.
#include "app/main_sequence.h"

#include "app/base_port.h"
#include "app/mixer.h"
#include "app/speaker_level.h"
#include "host/host.h"

namespace {

const uint8_t kUsage1[] = "Usage : PIPVOL x ";
const uint8_t kUsage2[] = "x is a number between 0 (mute) and 3 (loudest)";
const uint8_t kUsage3[] = "SB Mixer Emulation must be enabled in KNOBS util";
const uint8_t kUsage4[] = "Program uses BLASTER environment variable for the address";
constexpr Text kUsage[] = {text_of(kUsage1), text_of(kUsage2), text_of(kUsage3), text_of(kUsage4)};

}  // namespace

void run_main_sequence() {
  uint16_t base_port = select_base_port(kDefaultBasePort);
  Text tail = read_command_tail();
  if (tail.length == 1) {
    set_speaker_level(base_port, tail.bytes[0]);
    return;
  }
  for (const Text& line : kUsage) write_line(line);
}
