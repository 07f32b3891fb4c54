// The program segment prefix and the BIOS data area: where DOS and the BIOS keep what a
// program reads of them. PIPVOL.COM reads some of these fields, its harness the others.
// dos: layout only, no code; start.S reads the memory top (offset 2) on its own.
#pragma once
#include <stdint.h>

/// The 256 bytes DOS puts before a program, at offset 0 of its segment.
namespace psp {
constexpr uint16_t kInt20 = 0x00;             // word: CD 20, an INT 20h
constexpr uint16_t kMemoryTop = 0x02;         // word: the first paragraph past the block
constexpr uint16_t kEndAddress = 0x0A;        // far pointer: where DOS goes once the program
                                              // has ended (handlers.S)
constexpr uint16_t kBreakVector = 0x0E;       // far pointer: the caller's INT 23h (handlers.S)
constexpr uint16_t kParent = 0x16;            // word: the parent's program segment prefix
constexpr uint16_t kEnvironment = 0x2C;       // word: the environment block's segment
constexpr uint16_t kCommandTail = 0x81;       // the tail's bytes, ended by a CR
constexpr uint16_t kInt20Instruction = 0x20CD;
}  // namespace psp

/// The BIOS data area at segment 0040h.
namespace bda {
constexpr uint16_t kSegment = 0x0040;
constexpr uint16_t kKeyHead = 0x1A;           // word: the next key's place in the ring
constexpr uint16_t kKeyTail = 0x1C;           // word: where the next key typed goes
constexpr uint16_t kKeyRingStart = 0x1E;      // 16 words of scan code << 8 | character ...
constexpr uint16_t kKeyRingEnd = 0x3E;        // ... up to here
constexpr uint16_t kColumns = 0x4A;           // word: text columns of the mode
constexpr uint16_t kPageBytes = 0x4C;         // word: the size of one display page
constexpr uint16_t kPageStart = 0x4E;         // word: the active page's offset in memory
constexpr uint16_t kCursorPositions = 0x50;   // a word per page: row << 8 | column
constexpr uint16_t kTimerTicks = 0x6C;        // double word: 18.2 ticks a second
constexpr uint16_t kLastRow = 0x84;           // byte: rows - 1 (EGA and later)
constexpr uint16_t kCharacterHeight = 0x85;   // word: scan lines per character
}  // namespace bda
