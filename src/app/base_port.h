// The mixer's base port for the run, from the BLASTER variable.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

/// Reads BLASTER from the environment and returns the base port its value gives; when
/// it gives none, writes the notice that says so and returns `base_port` unchanged.
uint16_t select_base_port(uint16_t base_port);
