// Guest side of the Linux VM suite: sets and reads the speaker register, writes markers,
// and reads or locks the sound driver's control of the register.
// Runs as root inside the QEMU guest only; static, so the guest needs no libraries for it.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <sound/asound.h>  // after <sys/ioctl.h>, whose macros it uses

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

// The driver's control of the speaker register on card `card`, opened and looked up by
// name; exits when there is none.
int open_control(const char* card, snd_ctl_elem_info& info) {
  char device[32];
  snprintf(device, sizeof device, "/dev/snd/controlC%lu", number(card));
  int fd = open(device, O_RDWR);
  if (fd < 0) {
    perror("mixer_probe: open");
    exit(2);
  }
  memset(&info, 0, sizeof info);
  info.id.iface = SNDRV_CTL_ELEM_IFACE_MIXER;
  strcpy(reinterpret_cast<char*>(info.id.name), "Beep Volume");
  if (ioctl(fd, SNDRV_CTL_IOCTL_ELEM_INFO, &info) != 0) {
    perror("mixer_probe: Beep Volume");
    exit(2);
  }
  return fd;
}

// Prints the control's values, one a channel, as "N" or "N,N", and a line end.
void print_control(const char* card) {
  snd_ctl_elem_info info;
  int fd = open_control(card, info);
  static snd_ctl_elem_value value;
  value.id = info.id;
  if (ioctl(fd, SNDRV_CTL_IOCTL_ELEM_READ, &value) != 0) {
    perror("mixer_probe: read");
    exit(2);
  }
  for (unsigned i = 0; i < info.count; ++i) printf(i == 0 ? "%ld" : ",%ld", value.value.integer.value[i]);
  printf("\n");
  close(fd);
}

// Prints the bytes of the file at `path` as hexadecimal digits, and a line end.
void print_hex(const char* path) {
  FILE* file = fopen(path, "rb");
  for (int byte; file != nullptr && (byte = fgetc(file)) != EOF;) printf("%02x", byte);
  if (file != nullptr) fclose(file);
  printf("\n");
}

uint8_t speaker_register(const char* base) { return inb(select_speaker_register(base)); }

// Adds a control of the speaker register's name to card `card`, as a program may add one
// of its own: `type` integer or boolean, with `count` channels, `min` to `max`, and `access`
// rw or r. It stays after the probe ends, unlocked, until removed.
void add_control(const char* card, const char* type, const char* count, const char* min, const char* max,
                 const char* access) {
  char device[32];
  snprintf(device, sizeof device, "/dev/snd/controlC%lu", number(card));
  int fd = open(device, O_RDWR);
  snd_ctl_elem_info info;
  memset(&info, 0, sizeof info);
  info.id.iface = SNDRV_CTL_ELEM_IFACE_MIXER;
  strcpy(reinterpret_cast<char*>(info.id.name), "Beep Volume");
  info.type = strcmp(type, "boolean") == 0 ? SNDRV_CTL_ELEM_TYPE_BOOLEAN : SNDRV_CTL_ELEM_TYPE_INTEGER;
  info.access = strcmp(access, "r") == 0 ? SNDRV_CTL_ELEM_ACCESS_READ : SNDRV_CTL_ELEM_ACCESS_READWRITE;
  info.count = static_cast<unsigned>(number(count));
  info.value.integer.min = static_cast<long>(number(min));
  info.value.integer.max = static_cast<long>(number(max));
  if (fd < 0 || ioctl(fd, SNDRV_CTL_IOCTL_ELEM_ADD, &info) != 0) {
    perror("mixer_probe: add");
    exit(2);
  }
  close(fd);
}

// Removes the control `add` gave card `card`.
void remove_control(const char* card) {
  snd_ctl_elem_info info;
  int fd = open_control(card, info);
  if (ioctl(fd, SNDRV_CTL_IOCTL_ELEM_REMOVE, &info.id) != 0) {
    perror("mixer_probe: remove");
    exit(2);
  }
  close(fd);
}

// Locks the control, so that the kernel refuses every other process's write to it, then
// creates `ready` and waits to be killed; the lock goes with the process.
[[noreturn]] void hold_lock(const char* card, const char* ready) {
  snd_ctl_elem_info info;
  int fd = open_control(card, info);
  if (ioctl(fd, SNDRV_CTL_IOCTL_ELEM_LOCK, &info.id) != 0) {
    perror("mixer_probe: lock");
    exit(2);
  }
  close(open(ready, O_WRONLY | O_CREAT, 0644));
  for (;;) pause();
}

}  // namespace

// mixer_probe set BASE VALUE: the speaker register of the card at BASE becomes VALUE;
//   prints what it then reads back, as 0xNN.
// mixer_probe get BASE: prints the speaker register of the card at BASE as 0xNN.
// mixer_probe mark VALUE: writes VALUE to the marker port.
// mixer_probe control CARD: prints the value of each channel of card CARD's Beep Volume.
// mixer_probe lock CARD FILE: locks that control, creates FILE, and holds the lock until killed.
// mixer_probe add CARD integer|boolean COUNT MIN MAX rw|r: gives card CARD a Beep Volume
//   control of that kind, as a program may add one of its own.
// mixer_probe remove CARD: removes it again.
// mixer_probe hex FILE: prints the bytes of FILE as hexadecimal digits.
// mixer_probe report ID STATUS BEFORE BASE CARD|- OUT ERR: the guest's report lines of
//   case ID, from its exit status, the register before it, the register and (unless CARD
//   is -) the control now, and its standard output and error files; one start of the
//   probe instead of one a line, for a guest where each start is slow.
int main(int argc, char** argv) {
  const char* command = argc > 1 ? argv[1] : "";
  if (argc == 3 && strcmp(command, "control") == 0) {
    print_control(argv[2]);
    return 0;
  }
  if (argc == 4 && strcmp(command, "lock") == 0) hold_lock(argv[2], argv[3]);
  if (argc == 3 && strcmp(command, "mark") == 0) {
    grant(kMarkerPort, 1);
    outb(static_cast<uint8_t>(number(argv[2])), kMarkerPort);
    return 0;
  }
  if (argc == 4 && strcmp(command, "set") == 0) {
    uint16_t data_port = select_speaker_register(argv[2]);
    outb(static_cast<uint8_t>(number(argv[3])), data_port);
    printf("0x%02X\n", speaker_register(argv[2]));
    return 0;
  }
  if (argc == 3 && strcmp(command, "get") == 0) {
    printf("0x%02X\n", speaker_register(argv[2]));
    return 0;
  }
  if (argc == 8 && strcmp(command, "add") == 0) {
    add_control(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]);
    return 0;
  }
  if (argc == 3 && strcmp(command, "remove") == 0) {
    remove_control(argv[2]);
    return 0;
  }
  if (argc == 3 && strcmp(command, "hex") == 0) {
    print_hex(argv[2]);
    return 0;
  }
  if (argc == 9 && strcmp(command, "report") == 0) {
    const char* id = argv[2];
    printf("case %s status %s before %s after 0x%02X\n", id, argv[3], argv[4], speaker_register(argv[5]));
    if (strcmp(argv[6], "-") != 0) {
      printf("case %s control ", id);
      print_control(argv[6]);
    }
    printf("case %s out ", id);
    print_hex(argv[7]);
    printf("case %s err ", id);
    print_hex(argv[8]);
    return 0;
  }
  fprintf(stderr,
          "usage: mixer_probe set BASE VALUE | get BASE | mark VALUE | control CARD | lock CARD FILE |\n"
          "  add CARD TYPE COUNT MIN MAX ACCESS | remove CARD | hex FILE |\n"
          "  report ID STATUS BEFORE BASE CARD|- OUT ERR\n");
  return 2;
}
