// Which controls a driver describes can take the speaker's levels, and a write the kernel refuses.
#include "host/posix/mixer_control.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <sound/asound.h>  // after <sys/ioctl.h>, whose macros it uses

namespace {

// "Beep Volume" as the SB16 mixer's driver describes it: one channel, 0 to 3, read and write.
snd_ctl_elem_info speaker_control() {
  snd_ctl_elem_info info{};
  info.type = SNDRV_CTL_ELEM_TYPE_INTEGER;
  info.access = SNDRV_CTL_ELEM_ACCESS_READWRITE;
  info.count = 1;
  info.value.integer.min = 0;
  info.value.integer.max = 3;
  return info;
}

TEST(SuitsSpeakerLevels, AWritableIntegerOfZeroToThreeWithOneTo128Channels) {
  struct Row {
    const char* why;
    void (*change)(snd_ctl_elem_info&);
    bool suits;
  };
  const Row rows[] = {
      {"as the driver has it", [](snd_ctl_elem_info&) {}, true},
      {"two channels", [](snd_ctl_elem_info& i) { i.count = 2; }, true},
      {"128 channels, the most a write carries", [](snd_ctl_elem_info& i) { i.count = 128; }, true},
      {"129 channels", [](snd_ctl_elem_info& i) { i.count = 129; }, false},
      {"no channel: a write would set nothing", [](snd_ctl_elem_info& i) { i.count = 0; }, false},
      {"a switch", [](snd_ctl_elem_info& i) { i.type = SNDRV_CTL_ELEM_TYPE_BOOLEAN; }, false},
      {"an enumeration", [](snd_ctl_elem_info& i) { i.type = SNDRV_CTL_ELEM_TYPE_ENUMERATED; }, false},
      {"read-only", [](snd_ctl_elem_info& i) { i.access = SNDRV_CTL_ELEM_ACCESS_READ; }, false},
      {"write-only", [](snd_ctl_elem_info& i) { i.access = SNDRV_CTL_ELEM_ACCESS_WRITE; }, true},
      {"levels from 1", [](snd_ctl_elem_info& i) { i.value.integer.min = 1; }, false},
      {"levels from -1", [](snd_ctl_elem_info& i) { i.value.integer.min = -1; }, false},
      {"levels up to 2", [](snd_ctl_elem_info& i) { i.value.integer.max = 2; }, false},
      {"levels up to 4", [](snd_ctl_elem_info& i) { i.value.integer.max = 4; }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    snd_ctl_elem_info info = speaker_control();
    row.change(info);
    EXPECT_EQ(suits_speaker_levels(info), row.suits);
  }
}

}  // namespace

// A write the kernel refuses (here: no device behind the descriptor) is the write's
// failure, with its errno, after every channel of the most a write carries was filled in.
TEST(SetSpeakerControl, AWriteTheKernelRefusesFailsWithItsReason) {
  SpeakerControl control{"/dev/snd/controlC0", -1, 7, 128};
  ControlFailure failure{ControlFailure::Step::kOpen, 0};
  EXPECT_FALSE(set_speaker_control(control, 2, failure));
  EXPECT_EQ(failure.step, ControlFailure::Step::kWrite);
  EXPECT_EQ(failure.error, EBADF);
}
