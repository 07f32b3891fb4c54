// Why a mixer write was not carried: one line on standard error, then the end of the run
// with status 1. Nothing reached the card.
// posix: may use POSIX calls.
#include "host/posix/refusal.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "app/mixer.h"
#include "host/platform.h"

namespace {

void print_ports(uint16_t first) {
  fprintf(stderr, "pipvol: cannot write mixer ports 0x%X and 0x%X: ", first, static_cast<unsigned>(first + 1));
}

}  // namespace

void refuse_ports(uint16_t first, const PortRefusal& refusal) {
  print_ports(first);
  switch (refusal.reason) {
    case PortRefusal::Reason::kSystem:
      fprintf(stderr, "%s\n", refusal.error != 0 ? strerror(refusal.error) : "this system has no x86 port I/O");
      break;
    case PortRefusal::Reason::kUnreadable:
      fprintf(stderr, "cannot read /proc/ioports to see whether a driver holds them: %s\n", strerror(refusal.error));
      break;
    case PortRefusal::Reason::kHidden:
      fprintf(stderr,
              "/proc/ioports shows this process no addresses (it shows them to root alone), so pipvol cannot "
              "tell whether a driver holds these\n");
      break;
    case PortRefusal::Reason::kHeld:
      fprintf(stderr,
              "%.*s holds 0x%X to 0x%X (/proc/ioports), and no sound card says it sits at 0x%X "
              "(/proc/asound/cards), so no driver can be asked to set them\n",
              refusal.holder_length, refusal.holder, refusal.first, refusal.last,
              static_cast<unsigned>(first - kMixerAddressOffset));
      break;
  }
  end_run(1);
}

void refuse_unread_cards(uint16_t first, int error) {
  print_ports(first);
  fprintf(stderr, "cannot read /proc/asound/cards to see whether a sound driver owns them: %s\n", strerror(error));
  end_run(1);
}

void refuse_control(const CardAtBase& card, const char* cards, const SpeakerControl& control,
                    const ControlFailure& failure) {
  fprintf(stderr, "pipvol: cannot set the speaker volume through %s (card %u: %.*s): ", control.device, card.number,
          static_cast<int>(card.name_length), cards + card.name_offset);
  switch (failure.step) {
    case ControlFailure::Step::kOpen:
      fprintf(stderr, "cannot open it: %s", strerror(failure.error));
      break;
    case ControlFailure::Step::kFind:
      if (failure.error == ENOENT) {
        fprintf(stderr, "it has no control \"%s\"", kSpeakerControlName);
      } else {
        fprintf(stderr, "cannot look up its control \"%s\": %s", kSpeakerControlName, strerror(failure.error));
      }
      break;
    case ControlFailure::Step::kUnsuited:
      fprintf(stderr, "its control \"%s\" is no writable level of 0 to 3", kSpeakerControlName);
      break;
    case ControlFailure::Step::kWrite:
      fprintf(stderr, "the driver refused the write: %s", strerror(failure.error));
      break;
  }
  if (failure.step == ControlFailure::Step::kOpen && failure.error == EACCES) {
    // udev's rules open the control devices to group audio; joining it takes effect at the
    // next login. (EPERM would be a sandbox's refusal, which the group does not mend.)
    fprintf(stderr, "; members of group audio may use it (join it, then log in again)\n");
  } else if (failure.step == ControlFailure::Step::kWrite && failure.error == EPERM) {
    // The control is writable (its info said so): the kernel refuses it so while another
    // program holds its lock.
    fprintf(stderr, "; another program may hold the control locked\n");
  } else {
    fprintf(stderr, "; pipvol writes no port while the card's driver owns them\n");
  }
  end_run(1);
}

void refuse_other_register(const CardAtBase& card, const char* cards, uint16_t port, uint8_t value) {
  fprintf(stderr,
          "pipvol: cannot write 0x%02X to port 0x%X through the driver of card %u (%.*s), which carries the speaker "
          "volume alone\n",
          value, port, card.number, static_cast<int>(card.name_length), cards + card.name_offset);
  end_run(1);
}
