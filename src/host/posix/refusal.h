// Why a mixer write was not carried: one line on standard error, then the end of the run
// with status 1. Nothing reached the card.
// posix: may use POSIX calls.
#pragma once
#include <stdint.h>

#include "host/posix/mixer_control.h"
#include "host/posix/port_io.h"
#include "host/posix/sound_cards.h"

/// The ports from `first` were not granted: "pipvol: cannot write mixer ports 0x224 and
/// 0x225: " and the reason.
[[noreturn]] void refuse_ports(uint16_t first, const PortRefusal& refusal);

/// /proc/asound/cards exists but could not be read (`error`), so no one can tell whether
/// a sound driver owns the ports from `first`.
[[noreturn]] void refuse_unread_cards(uint16_t first, int error);

/// The card's control could not be used: the device, the card and its long name (from
/// `cards`), the reason, and what usually mends it.
[[noreturn]] void refuse_control(const CardAtBase& card, const char* cards, const SpeakerControl& control,
                                 const ControlFailure& failure);

/// The driver's control carries the speaker register alone; `port` was to get `value`.
[[noreturn]] void refuse_other_register(const CardAtBase& card, const char* cards, uint16_t port, uint8_t value);
