// The Sound Blaster mixer interface as PIPVOL drives it.
// portable: constants only.
#pragma once
#include <stdint.h>

constexpr uint16_t kDefaultBasePort = 0x220;
constexpr uint16_t kMixerAddressOffset = 4;
constexpr uint16_t kMixerDataOffset = 5;
constexpr uint8_t kSpeakerVolumeRegister = 0x3B;
