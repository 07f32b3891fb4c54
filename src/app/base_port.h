// The choice of the mixer's base port from the BLASTER variable.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

#include "host/text.h"

/// The base port to use and, when the value gives none, the notice that says so.
struct BasePortChoice {
  uint16_t base_port;
  bool has_notice;
  Text notice;
};

/// Reads the first "A2" of `value` as a three-digit hexadecimal address (0x200..0x2FF).
/// An empty, short or address-less value keeps `base_port` and names its notice.
BasePortChoice choose_base_port(Text value, uint16_t base_port);

/// Looks up BLASTER, writes the notice if there is one, and returns the base port.
uint16_t select_base_port(uint16_t base_port);
