// Port output on Linux: the mixer's register pair, carried by the sound driver's control
// where a driver's card sits at the base, by the ports themselves otherwise.
// posix: may use POSIX calls; the system calls themselves are in port_io.cpp,
// mixer_control.cpp and proc_file.cpp.
#include <errno.h>

#include "app/mixer.h"
#include "host/platform.h"
#include "host/posix/mixer_control.h"
#include "host/posix/port_io.h"
#include "host/posix/proc_file.h"
#include "host/posix/refusal.h"
#include "host/posix/sound_cards.h"

namespace {

enum class Route : uint8_t {
  kUndecided,  // before the first write
  kDriver,     // the card's control, through its driver; no port is touched
  kPorts,      // ioperm and OUT
};
Route route = Route::kUndecided;
constexpr uint8_t kLevelShift = 6;  // the control's level is the data byte's bits 7 and 6
uint16_t address_port;  // the first write's port, base + 4
uint8_t selected_register;

// /proc/asound/cards, two lines a card, as long as the kernel makes it (as many cards as
// it was built for, up to 256): read whole, and kept for the run, since the refusals
// name a card by its line.
char* cards = nullptr;
CardAtBase card;
SpeakerControl control;

void take_ports(uint16_t first) {
  PortRefusal refusal;
  if (!take_free_ports(first, refusal)) refuse_ports(first, refusal);
  address_port = first;
  route = Route::kPorts;
}

// The first write goes to the mixer address port, so `port` less 4 is the card's base.
// A driver that owns a card there writes its mixer under its own lock, through the same
// two ports; its control is then the only safe way to the register.
void choose_route(uint16_t port) {
  long length = read_whole_file("/proc/asound/cards", &cards);
  if (length == -ENOENT) length = 0;  // no sound driver is loaded at all
  if (length < 0) refuse_unread_cards(port, static_cast<int>(-length));
  card = find_card_at(cards, static_cast<size_t>(length), static_cast<uint16_t>(port - kMixerAddressOffset));
  if (!card.found) {
    take_ports(port);
    return;
  }
  ControlFailure failure;
  if (!open_speaker_control(card.number, control, failure)) refuse_control(card, cards, control, failure);
  address_port = port;
  route = Route::kDriver;
}

}  // namespace

/// The logic writes a register number to the mixer address port (base + 4), then its
/// value to the data port after it. The first write settles what carries the pair:
/// - an ALSA card whose long name in /proc/asound/cards says it sits at the base: its
///   driver, through the control of register 0x3B (the data byte's bits 7 and 6 are the
///   level); no port is touched, and the driver keeps the register's other bits;
/// - no such card: the two ports, granted by ioperm once /proc/ioports shows that no
///   driver holds them, and written with OUT.
/// A write that cannot be carried writes nothing, says why on standard error and ends the
/// run with status 1.
void write_port_byte(uint16_t port, uint8_t value) {
  if (route == Route::kUndecided) choose_route(port);
  if (route == Route::kPorts) {
    // Another pair than the granted one needs a grant of its own.
    if (port != address_port && port != address_port + 1) take_ports(port);
    out_byte(port, value);
    return;
  }
  if (port == address_port) {
    selected_register = value;
    return;
  }
  if (port != address_port + 1 || selected_register != kSpeakerVolumeRegister) {
    refuse_other_register(card, cards, port, value);
  }
  ControlFailure failure;
  unsigned level = static_cast<unsigned>(value >> kLevelShift);
  if (!set_speaker_control(control, level, failure)) refuse_control(card, cards, control, failure);
}
