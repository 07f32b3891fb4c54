// Guest side of the Linux VM suite: sets and reads the speaker register, writes markers.
// Runs as root inside the QEMU guest only; static, so the guest needs no libraries for it.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/io.h>

#include "app/mixer.h"

namespace {

// QEMU's isa-debugcon: the bytes written here bracket one program's writes in the trace.
constexpr uint16_t kMarkerPort = 0xE9;

unsigned long number(const char* text) { return strtoul(text, nullptr, 0); }

void grant(uint16_t port, uint16_t count) {
  if (ioperm(port, count, 1) != 0) {
    perror("mixer_probe: ioperm");
    exit(2);
  }
}

// Selects the speaker register of the card at `base`; returns its data port.
uint16_t select_speaker_register(const char* base_text) {
  uint16_t base = static_cast<uint16_t>(number(base_text));
  uint16_t address_port = static_cast<uint16_t>(base + kMixerAddressOffset);
  grant(address_port, 2);
  outb(kSpeakerVolumeRegister, address_port);
  return static_cast<uint16_t>(base + kMixerDataOffset);
}

}  // namespace

// mixer_probe set BASE VALUE: the speaker register of the card at BASE becomes VALUE.
// mixer_probe get BASE: prints the speaker register of the card at BASE as 0xNN.
// mixer_probe mark VALUE: writes VALUE to the marker port.
int main(int argc, char** argv) {
  if (argc == 3 && argv[1][0] == 'm') {
    grant(kMarkerPort, 1);
    outb(static_cast<uint8_t>(number(argv[2])), kMarkerPort);
    return 0;
  }
  if (argc == 4 && argv[1][0] == 's') {
    uint16_t data_port = select_speaker_register(argv[2]);
    outb(static_cast<uint8_t>(number(argv[3])), data_port);
    return 0;
  }
  if (argc == 3 && argv[1][0] == 'g') {
    uint16_t data_port = select_speaker_register(argv[2]);
    printf("0x%02X\n", inb(data_port));
    return 0;
  }
  fprintf(stderr, "usage: mixer_probe set BASE VALUE | get BASE | mark VALUE\n");
  return 2;
}
