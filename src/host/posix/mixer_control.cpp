// The speaker control of an ALSA card, set through the kernel's control interface on
// /dev/snd/controlCN: only the two requests one control needs, its info and its write.
// posix: may use POSIX calls and the kernel's <sound/asound.h>.
#include "host/posix/mixer_control.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <sound/asound.h>  // after <sys/ioctl.h>, whose macros it uses

namespace {

constexpr long kLowestLevel = 0;
constexpr long kHighestLevel = 3;
static_assert(sizeof kSpeakerControlName <= SNDRV_CTL_ELEM_ID_NAME_MAXLEN, "the name fits the kernel's field");

// The request that writes the speaker control: its number and the level for each
// channel. Large (over a kilobyte): kept out of the stack. Zero from the start, and
// filled in once.
snd_ctl_elem_value speaker_write;

}  // namespace

bool suits_speaker_levels(const snd_ctl_elem_info& info) {
  // A write carries at most 128 values, one a channel; one with none would set nothing.
  return info.type == SNDRV_CTL_ELEM_TYPE_INTEGER && (info.access & SNDRV_CTL_ELEM_ACCESS_WRITE) != 0 &&
         info.count >= 1 && info.count <= 128 && info.value.integer.min == kLowestLevel &&
         info.value.integer.max == kHighestLevel;
}

bool open_speaker_control(unsigned card, SpeakerControl& control, ControlFailure& failure) {
  snprintf(control.device, sizeof control.device, "/dev/snd/controlC%u", card);
  control.fd = open(control.device, O_RDWR | O_CLOEXEC);
  if (control.fd < 0) {
    failure = ControlFailure{ControlFailure::Step::kOpen, errno};
    return false;
  }
  snd_ctl_elem_info info{};
  info.id.iface = SNDRV_CTL_ELEM_IFACE_MIXER;
  memcpy(info.id.name, kSpeakerControlName, sizeof kSpeakerControlName);
  if (ioctl(control.fd, SNDRV_CTL_IOCTL_ELEM_INFO, &info) != 0) {
    failure = ControlFailure{ControlFailure::Step::kFind, errno};
    return false;
  }
  if (!suits_speaker_levels(info)) {
    failure = ControlFailure{ControlFailure::Step::kUnsuited};
    return false;
  }
  control.numid = info.id.numid;
  control.channels = info.count;
  return true;
}

bool set_speaker_control(const SpeakerControl& control, unsigned level, ControlFailure& failure) {
  speaker_write.id.numid = control.numid;
  for (unsigned channel = 0; channel < control.channels; ++channel) {
    speaker_write.value.integer.value[channel] = static_cast<long>(level);
  }
  if (ioctl(control.fd, SNDRV_CTL_IOCTL_ELEM_WRITE, &speaker_write) != 0) {
    failure = ControlFailure{ControlFailure::Step::kWrite, errno};
    return false;
  }
  return true;
}
