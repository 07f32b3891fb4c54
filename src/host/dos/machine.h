// The machine as PIPVOL.COM reaches it: every DOS (INT 21h) and BIOS (INT 10h, INT 16h)
// call, far-memory access and port write of the DOS host, as small named functions.
// Nothing else in the program holds inline assembly, and nothing here is unused by it.
// dos: 16-bit real mode, g++ -m16; needs a 386 (FS is used for far memory).
#pragma once
#include <stdint.h>

// ---- INT 21h ---------------------------------------------------------------------------
// The function numbers and other constants live inside the assembly: given to the
// compiler, every one of them would cost a 32-bit move.

/// Major version << 8 | minor version (0x020A for 2.10), so that versions compare as
/// numbers.
inline uint16_t dos_version() {
  uint16_t ax;
  asm volatile("mov $0x3000, %%ax; int $0x21; xchg %%al, %%ah" : "=a"(ax) : : "bx", "cx", "cc");
  return ax;
}

/// The device information word of `handle`, or 0 when DOS refuses the request.
inline uint16_t dos_device_information(uint16_t handle) {
  uint16_t dx;
  asm volatile("mov $0x4400, %%ax; int $0x21; jnc 1f; xor %%dx, %%dx; 1:"
               : "=d"(dx)
               : "b"(handle)
               : "ax", "cc");
  return dx;
}

/// Sets a character device's information from the low byte of `information`: DOS keeps
/// the high byte, and wants DH zero.
inline void dos_set_device_information(uint16_t handle, uint16_t information) {
  asm volatile("xor %%dh, %%dh; mov $0x4401, %%ax; int $0x21"
               : "+d"(information)
               : "b"(handle)
               : "ax", "cc");
}

/// Writes `count` bytes at `buffer` to `handle`; true when DOS took them all. A full disk
/// answers with carry clear and fewer bytes than asked, a failed write with carry set.
inline bool dos_write(uint16_t handle, const void* buffer, uint16_t count) {
  uint16_t ax;
  bool failed;
  asm volatile("mov $0x40, %%ah; int $0x21"
               : "=a"(ax), "=@ccc"(failed)
               : "b"(handle), "c"(count), "d"(static_cast<uint16_t>(reinterpret_cast<uint32_t>(buffer)))
               : "memory");
  return !failed && ax == count;
}

/// The break-checking flag (0 off, 1 on).
inline uint8_t dos_break_checking() {
  uint8_t dl;
  asm volatile("mov $0x3300, %%ax; int $0x21" : "=d"(dl) : : "ax", "cc");
  return dl;
}

inline void dos_set_break_checking(uint8_t on) {
  asm volatile("mov $0x3301, %%ax; int $0x21" : : "d"(on) : "ax", "cc");
}

/// Points `number` at `handler` in this program's code segment. The handler is a link-time
/// constant: loaded as a 16-bit immediate, it takes half the bytes the compiler's 32-bit
/// move would.
[[gnu::always_inline]] inline void dos_set_near_vector(uint8_t number, void (*handler)()) {
  asm volatile("mov %1, %%dx; mov $0x25, %%ah; int $0x21"
               : "+a"(number)
               : "i"(handler)
               : "dx", "cc", "memory");
}

// ---- INT 10h and INT 16h ---------------------------------------------------------------

/// AL = video mode, AH = text columns, BH = the active display page.
struct VideoState {
  uint16_t mode_and_columns;
  uint16_t page;  // high byte
};
inline VideoState bios_video_state() {
  VideoState state;
  asm volatile("mov $0x0F, %%ah; int $0x10" : "=a"(state.mode_and_columns), "=b"(state.page) : : "cc");
  return state;
}

/// Rows - 1 of the current text mode from the font information call; `fallback` where
/// the adapter (CGA, MDA) does not have that call and leaves DL alone.
inline uint8_t bios_last_row(uint8_t fallback) {
  uint8_t dl = fallback;
  // The call returns ES:BP; both belong to the compiler.
  asm volatile("push %%bp; mov $0x1130, %%ax; xor %%bh, %%bh; int $0x10; pop %%bp; pushw %%ds; popw %%es"
               : "+d"(dl)
               :
               : "ax", "bx", "cx", "cc");
  return dl;
}

/// DH = row, DL = column of the cursor on the page in BH (`page` << 8), from 0.
inline uint16_t bios_cursor(uint16_t page) {
  uint16_t dx;
  asm volatile("mov $0x03, %%ah; int $0x10" : "=d"(dx) : "b"(page) : "ax", "cx", "cc");
  return dx;
}

/// `page` << 8 in BH, the position as row << 8 | column.
inline void bios_set_cursor(uint16_t page, uint16_t position) {
  asm volatile("mov $0x02, %%ah; int $0x10" : : "b"(page), "d"(position) : "ax", "cc");
}

/// Scrolls the window from `top_left` to `bottom_right` (row << 8 | column) up one row,
/// blanking with the attribute or colour `fill` << 8.
inline void bios_scroll_up(uint16_t fill, uint16_t top_left, uint16_t bottom_right) {
  // Some BIOSes lose BP in this call.
  asm volatile("push %%bp; mov $0x0601, %%ax; int $0x10; pop %%bp"
               :
               : "b"(fill), "c"(top_left), "d"(bottom_right)
               : "ax", "cc", "memory");
}

/// Draws `byte` once at the cursor, with BX = page << 8 | attribute (the colour in
/// graphics modes).
inline void bios_write_character(uint16_t page_and_attribute, uint8_t byte) {
  asm volatile("mov $0x09, %%ah; mov $1, %%cx; int $0x10"
               : "+a"(byte)
               : "b"(page_and_attribute)
               : "cx", "cc", "memory");
}

inline bool bios_key_waiting() {
  bool none;
  asm volatile("mov $0x01, %%ah; int $0x16" : "=@ccz"(none) : : "ax");
  return !none;
}

inline uint16_t bios_read_key() {
  uint16_t ax;
  asm volatile("xor %%ax, %%ax; int $0x16" : "=a"(ax) : : "cc");
  return ax;
}

// ---- Far memory, ports, registers ------------------------------------------------------

// The offset goes in BX, so that the access needs no 32-bit address.
inline uint8_t peek_far(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("mov %w1, %%fs; movb %%fs:(%2), %0" : "=q"(value) : "r"(segment), "b"(offset) : "memory");
  return value;
}

inline uint16_t peek_far_word(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("mov %w1, %%fs; movw %%fs:(%2), %0" : "=r"(value) : "r"(segment), "b"(offset) : "memory");
  return value;
}

inline void poke_far(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("mov %w0, %%fs; movb %2, %%fs:(%1)" : : "r"(segment), "b"(offset), "q"(value) : "memory");
}

/// A word of the BIOS data area at segment 0040h.
inline uint16_t peek_bios_word(uint16_t offset) {
  uint16_t value;
  asm volatile("pushw $0x40; popw %%fs; movw %%fs:(%1), %0" : "=r"(value) : "b"(offset) : "memory");
  return value;
}

inline void poke_bios_word(uint16_t offset, uint16_t value) {
  asm volatile("pushw $0x40; popw %%fs; movw %1, %%fs:(%0)" : : "b"(offset), "r"(value) : "memory");
}

inline void outb(uint8_t value, uint16_t port) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

/// A far address as DOS keeps one: offset, then segment.
struct FarAddress {
  uint16_t offset;
  uint16_t segment;
};

/// Points `at` at `handler` in this program's code segment, a link-time constant stored
/// as it stands. Each word is an operand of its own, so that the segment's address is the
/// compiler's whatever `at` is (a symbol, or a register's pointer).
[[gnu::always_inline]] inline void store_code_address(FarAddress& at, void (*handler)()) {
  asm volatile("movw %2, %0; mov %%cs, %1" : "=m"(at.offset), "=m"(at.segment) : "i"(handler));
}

inline uint16_t code_segment() {
  uint16_t segment;
  asm("mov %%cs, %0" : "=r"(segment));
  return segment;
}
