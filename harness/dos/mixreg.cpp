// MIXREG BASE [VALUE]: the speaker volume register (mixer register 3Bh) of the card at
// BASE (hex), for the tests that type a user's own lines at DOSBox's prompt, where RUNPV
// does not stand around PIPVOL.COM to set and read it. Writes VALUE (hex) there first
// when given, then prints what the register holds: two hex digits and CR LF.
// dos harness: 16-bit real mode.
#include "app/mixer.h"
#include "harness/dos/helper_text.h"

namespace {

OutputBuffer out;

}  // namespace

extern "C" [[noreturn]] void dos_main() {
  char word[8];
  if (!tail_word(0, word, sizeof word)) dos_exit(2);
  uint16_t base = parse_hex(word);
  outb(kSpeakerVolumeRegister, static_cast<uint16_t>(base + kMixerAddressOffset));
  uint16_t data = static_cast<uint16_t>(base + kMixerDataOffset);
  if (tail_word(1, word, sizeof word)) outb(static_cast<uint8_t>(parse_hex(word)), data);
  out.add_hex(inb(data), 2);
  out.add_line_end();
  out.flush(1);
  dos_exit(0);
}
