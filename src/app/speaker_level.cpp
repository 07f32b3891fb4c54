// Setting the speaker level: clamp, two port writes, one confirmation line.
// portable: no OS headers, no assembly, no heap, no floating point.
#include "app/speaker_level.h"

#include "app/mixer.h"
#include "host/host.h"

namespace {

const uint8_t kConfirmation[] = "PC speaker volume set to";

constexpr int16_t kLowestCode = '0';
constexpr int16_t kHighestCode = '3';
constexpr uint8_t kLevelStepPower = 6;  // each level is 64 steps of the register

}  // namespace

uint8_t level_byte_for(uint8_t level_character) {
  int16_t code = level_character;  // read without sign: 128..255 are loud, not negative
  if (code < kLowestCode) code = kLowestCode;
  if (code > kHighestCode) code = kHighestCode;
  return static_cast<uint8_t>((code - kLowestCode) << kLevelStepPower);
}

void set_speaker_level(uint16_t base_port, uint8_t level_character) {
  uint8_t level_byte = level_byte_for(level_character);
  write_port_byte(static_cast<uint16_t>(base_port + kMixerAddressOffset), kSpeakerVolumeRegister);
  write_port_byte(static_cast<uint16_t>(base_port + kMixerDataOffset), level_byte);
  write_text(text_of(kConfirmation));
  // The level reported is the byte written, as a real: level byte / 64.0.
  write_number_line(single_over_power_of_two(level_byte, kLevelStepPower));
}
