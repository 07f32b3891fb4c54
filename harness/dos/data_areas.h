// The fields of the program segment prefix and the BIOS data area that only the harness
// reads, beside the product's own in host/dos/data_areas.h: one definition of each field.
// dos harness: layout only, no code; key_timer.S keeps the keyboard ring's in step.
#pragma once
#include <stdint.h>

#include "host/dos/data_areas.h"

namespace psp {
constexpr uint16_t kInt20 = 0x00;             // word: CD 20, an INT 20h
constexpr uint16_t kParent = 0x16;            // word: the parent's program segment prefix
constexpr uint16_t kInt20Instruction = 0x20CD;
}  // namespace psp

namespace bda {
constexpr uint16_t kKeyHead = 0x1A;           // word: the next key's place in the ring
constexpr uint16_t kKeyTail = 0x1C;           // word: where the next key typed goes
constexpr uint16_t kKeyRingStart = 0x1E;      // 16 words of scan code << 8 | character ...
constexpr uint16_t kKeyRingEnd = 0x3E;        // ... up to here
constexpr uint16_t kColumns = 0x4A;           // word: text columns of the mode
constexpr uint16_t kPageBytes = 0x4C;         // word: the size of one display page
constexpr uint16_t kLastRow = 0x84;           // byte: rows - 1 (EGA and later)
constexpr uint16_t kCharacterHeight = 0x85;   // word: scan lines per character
}  // namespace bda
