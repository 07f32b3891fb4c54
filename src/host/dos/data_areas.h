// The program segment prefix and the BIOS data area: the fields PIPVOL.COM reads of them.
// The harness's own are in harness/dos/data_areas.h, so that the product's file holds
// only what the product depends on.
// dos: layout only, no code; start.S reads the memory top (offset 2) on its own.
#pragma once
#include <stdint.h>

/// The 256 bytes DOS puts before a program, at offset 0 of its segment.
namespace psp {
constexpr uint16_t kMemoryTop = 0x02;         // word: the first paragraph past the block
constexpr uint16_t kEndAddress = 0x0A;        // far pointer: where DOS goes once the program
                                              // has ended (handlers.S)
constexpr uint16_t kBreakVector = 0x0E;       // far pointer: the caller's INT 23h (handlers.S)
constexpr uint16_t kEnvironment = 0x2C;       // word: the environment block's segment
constexpr uint16_t kCommandTail = 0x81;       // the tail's bytes, ended by a CR
}  // namespace psp

/// The BIOS data area at segment 0040h (machine.h's BIOS-word access writes the segment
/// in its assembly).
namespace bda {
constexpr uint16_t kSegment = 0x0040;
constexpr uint16_t kPageStart = 0x4E;         // word: the active page's offset in memory
constexpr uint16_t kCursorPositions = 0x50;   // a word per page: row << 8 | column
constexpr uint16_t kTimerTicks = 0x6C;        // double word: 18.2 ticks a second
}  // namespace bda
