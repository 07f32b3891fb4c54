// What a BLASTER value says about the mixer's base port. Pure: it reads no environment
// and writes nothing, so it links without a host.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

#include "host/text.h"

/// The base port a value gives and, when it gives none, the notice that says so.
struct BasePortChoice {
  uint16_t base_port;  // the address read, or the default base port the notice assumes
  bool has_notice;
  Text notice;
};

/// Reads the first "A2" of `blaster_value` as a three-digit hexadecimal address
/// (0x200..0x2FF). An empty, short or address-less value names its notice instead.
BasePortChoice base_port_from_value(Text blaster_value);
