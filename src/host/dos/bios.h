// Every interrupt call, port access and far-memory access of the DOS host, as small
// named functions. Nothing else in the program holds inline assembly.
// dos: 16-bit real mode, g++ -m16; needs a 386 (FS is used for far memory).
#pragma once
#include <stdint.h>

/// A real-mode address as DOS and the BIOS store it.
struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};

// ---- INT 21h ---------------------------------------------------------------------------

/// AL = major version, AH = minor version (10 for 2.10).
inline uint16_t dos_version() {
  uint16_t ax = 0x3000, bx = 0, cx = 0;
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx) : : "cc");
  return ax;
}

/// The device information word of `handle`, or 0 when DOS refuses the request.
inline uint16_t dos_device_information(uint16_t handle) {
  uint16_t ax = 0x4400, dx = 0;
  uint8_t failed;
  asm volatile("int $0x21; setc %1" : "+a"(ax), "=qm"(failed), "+d"(dx) : "b"(handle) : "cc");
  return failed ? 0 : dx;
}

/// Writes `count` bytes at `buffer` to `handle`; the result is not looked at.
inline void dos_write(uint16_t handle, const void* buffer, uint16_t count) {
  uint16_t ax = 0x4000;
  asm volatile("int $0x21"
               : "+a"(ax)
               : "b"(handle), "c"(count), "d"(static_cast<uint16_t>(reinterpret_cast<uint32_t>(buffer)))
               : "cc", "memory");
}

/// The break-checking flag (0 off, 1 on).
inline uint8_t dos_break_checking() {
  uint16_t ax = 0x3300, dx = 0;
  asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "cc");
  return static_cast<uint8_t>(dx);
}

inline void dos_set_break_checking(uint8_t on) {
  uint16_t ax = 0x3301;
  asm volatile("int $0x21" : "+a"(ax) : "d"(static_cast<uint16_t>(on)) : "cc");
}

inline FarPointer dos_vector(uint8_t number) {
  uint16_t ax = static_cast<uint16_t>(0x3500 | number), bx, segment;
  // ES comes back holding the vector's segment; the compiler expects ES = DS.
  asm volatile("int $0x21; mov %%es, %1; mov %%ds, %%dx; mov %%dx, %%es"
               : "+a"(ax), "=c"(segment), "=b"(bx)
               :
               : "dx", "cc");
  return FarPointer{bx, segment};
}

inline void dos_set_vector(uint8_t number, FarPointer vector) {
  uint16_t ax = static_cast<uint16_t>(0x2500 | number);
  asm volatile("mov %%ds, %%si; mov %%cx, %%ds; int $0x21; mov %%si, %%ds"
               : "+a"(ax)
               : "c"(vector.segment), "d"(vector.offset)
               : "si", "cc", "memory");
}

[[noreturn]] inline void dos_exit(uint8_t status) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | status)) : "memory");
  __builtin_unreachable();
}

/// The end for DOS 1, which has no exit code: INT 20h with CS at the program segment
/// prefix, as it always is in a .COM program.
[[noreturn]] inline void dos_terminate_without_status() {
  asm volatile("int $0x20" : : : "memory");
  __builtin_unreachable();
}

// ---- INT 10h and INT 16h ---------------------------------------------------------------

/// AL = video mode, AH = text columns; `page` gets the active display page.
inline uint16_t bios_video_mode(uint8_t* page) {
  uint16_t ax = 0x0F00, bx = 0;
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "cc");
  *page = static_cast<uint8_t>(bx >> 8);
  return ax;
}

/// Rows - 1 of the current text mode from the font information call; `fallback` where
/// the adapter (CGA, MDA) does not have that call and leaves DL alone.
inline uint8_t bios_last_row(uint8_t fallback) {
  uint16_t ax = 0x1130, bx = 0, cx = 0, dx = fallback;
  // The call returns ES:BP; both belong to the compiler.
  asm volatile("mov %%bp, %%di; int $0x10; mov %%di, %%bp; mov %%ds, %%si; mov %%si, %%es"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
               :
               : "si", "di", "cc");
  return static_cast<uint8_t>(dx);
}

/// DH = row, DL = column of the cursor on `page`, from 0.
inline uint16_t bios_cursor(uint8_t page) {
  uint16_t ax = 0x0300, bx = static_cast<uint16_t>(page << 8), cx = 0, dx = 0;
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "cc");
  return dx;
}

inline void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  uint16_t ax = 0x0200;
  asm volatile("int $0x10"
               : "+a"(ax)
               : "b"(static_cast<uint16_t>(page << 8)), "d"(static_cast<uint16_t>(row << 8 | column))
               : "cc");
}

/// Scrolls rows top..bottom, columns left..right, up one row, blanking with `attribute`.
inline void bios_scroll_up(uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                           uint8_t right) {
  uint16_t ax = 0x0601;
  // Some BIOSes lose BP in this call.
  asm volatile("mov %%bp, %%di; int $0x10; mov %%di, %%bp"
               : "+a"(ax)
               : "b"(static_cast<uint16_t>(attribute << 8)), "c"(static_cast<uint16_t>(top << 8 | left)),
                 "d"(static_cast<uint16_t>(bottom << 8 | right))
               : "di", "cc", "memory");
}

/// Draws `byte` at the cursor of `page` in `attribute` (the colour in graphics modes).
inline void bios_write_character(uint8_t page, uint8_t byte, uint8_t attribute) {
  uint16_t ax = static_cast<uint16_t>(0x0900 | byte);
  asm volatile("int $0x10"
               : "+a"(ax)
               : "b"(static_cast<uint16_t>(page << 8 | attribute)), "c"(static_cast<uint16_t>(1))
               : "cc", "memory");
}

inline bool bios_key_waiting() {
  uint16_t ax = 0x0100;
  uint8_t none;
  asm volatile("int $0x16; setz %1" : "+a"(ax), "=qm"(none) : : "cc");
  return !none;
}

inline uint16_t bios_read_key() {
  uint16_t ax = 0;
  asm volatile("int $0x16" : "+a"(ax) : : "cc");
  return ax;
}

// ---- Far memory, ports, registers ------------------------------------------------------

inline uint8_t peek_far(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("mov %w1, %%fs; movb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

inline uint16_t peek_far_word(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("mov %w1, %%fs; movw %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

inline void poke_far(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("mov %w0, %%fs; movb %2, %%fs:(%1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
               : "memory");
}

inline void poke_far_word(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("mov %w0, %%fs; movw %2, %%fs:(%1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
               : "memory");
}

inline void outb(uint8_t value, uint16_t port) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline uint16_t code_segment() {
  uint16_t segment;
  asm("mov %%cs, %0" : "=r"(segment));
  return segment;
}

inline uint16_t stack_pointer() {
  uint16_t sp;
  asm volatile("mov %%sp, %0" : "=r"(sp));
  return sp;
}
