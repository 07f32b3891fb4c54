// The speaker control of an ALSA card, set through the kernel's control interface on
// /dev/snd/controlCN, as the card's driver offers it.
// posix: may use POSIX calls and the kernel's <sound/asound.h>.
#pragma once
#include <stdint.h>

/// The sound drivers' name for the speaker input's level, register 0x3B's bits 7 and 6:
/// every ALSA driver of a Sound Blaster 16-style mixer names it so.
inline constexpr char kSpeakerControlName[] = "Beep Volume";

/// The control of register 0x3B's level bits on one card, once found.
struct SpeakerControl {
  char device[32];  // /dev/snd/controlCN
  int fd;
  unsigned numid;     // the kernel's number for the control
  unsigned channels;  // values the control has; each is set
};

/// What went wrong on the way to the control: the step, and errno where the kernel gave one.
struct ControlFailure {
  enum class Step {
    kOpen,      // the device could not be opened
    kFind,      // the kernel knows no control of that name on the card
    kUnsuited,  // the control is there but is no writable integer of 0 to 3
    kWrite,     // the driver refused the write
  } step;
  int error = 0;  // errno; none for kUnsuited
};

struct snd_ctl_elem_info;

/// Whether a control, as the kernel describes it, is one whose every channel can be set
/// to the levels 0 to 3: a writable integer of 0 to 3, with 1 to 128 channels.
bool suits_speaker_levels(const snd_ctl_elem_info& info);

/// Opens the control device of card `card` and looks up its speaker control. False, with
/// `failure` filled in, when it cannot be used.
bool open_speaker_control(unsigned card, SpeakerControl& control, ControlFailure& failure);

/// Sets every channel of the control to `level` (0 to 3). False, with `failure` filled
/// in, when the driver refuses.
bool set_speaker_control(const SpeakerControl& control, unsigned level, ControlFailure& failure);
