// The speaker volume register write and its confirmation line.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

/// The speaker volume register value for a level character: '0' to '3' give 0x00, 0x40,
/// 0x80, 0xC0; codes below '0' count as '0' and codes above '3' as '3'.
uint8_t level_byte_for(uint8_t level_character);

/// Writes register 0x3B through the mixer at `base_port`, then the confirmation line.
void set_speaker_level(uint16_t base_port, uint8_t level_character);
