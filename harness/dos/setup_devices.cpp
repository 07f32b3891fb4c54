// RUNPV's devices: standard output and input from the files or devices a case names, and
// the sound card's speaker volume register, marked before the run and read back after it.
// Handle 1 taken for a printer is the strict DOS's (strict_dos.h).
// dos harness: 16-bit real mode, a 386 or later.
#include "app/mixer.h"
#include "harness/dos/helper_text.h"
#include "harness/dos/runpv_setups.h"

namespace {

constexpr uint16_t kNoHandle = 0xFFFF;
uint16_t input = kNoHandle, saved_input = kNoHandle;
uint16_t output = kNoHandle, saved_output = kNoHandle;

// Selects the speaker volume register of the card at `base`; returns the data port that
// then reads or writes it.
uint16_t select_speaker_register(uint16_t base) {
  outb(kSpeakerVolumeRegister, static_cast<uint16_t>(base + kMixerAddressOffset));
  return static_cast<uint16_t>(base + kMixerDataOffset);
}

}  // namespace

void set_mixer_marker(const Case& c) {
  if (c.mixer) outb(c.sentinel, select_speaker_register(c.mixer_base));
}

void redirect_handles(const Case& c) {
  input = saved_input = kNoHandle;
  if (c.input[0] != 0) input = dos_open(c.input);
  if (input != kNoHandle) {
    saved_input = dos_duplicate(0);
    dos_force_duplicate(input, 0);
  }
  output = saved_output = kNoHandle;
  if (c.output[0] != 0) {
    output = dos_create(c.output);
    saved_output = dos_duplicate(1);
    dos_force_duplicate(output, 1);
  }
}

void restore_handles() {
  if (output != kNoHandle) {
    dos_force_duplicate(saved_output, 1);
    dos_close(saved_output);
    dos_close(output);
  }
  if (input != kNoHandle) {
    dos_force_duplicate(saved_input, 0);
    dos_close(saved_input);
    dos_close(input);
  }
}

void read_mixer(const Case& c, RunRecord& record) {
  if (c.mixer) record.mixer = inb(select_speaker_register(c.mixer_base));
}
