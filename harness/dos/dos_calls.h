// The DOS and BIOS calls of the harness's DOS programs (RUNPV with its strict DOS, and the
// screen dump) beyond those PIPVOL itself makes: the exit, files, handles, memory,
// EXEC, vectors, the cursor, video modes, keys, and reading a port.
// dos harness: 16-bit real mode, g++ -m16.
#pragma once
#include <stdint.h>

#include "host/dos/machine.h"

[[noreturn]] inline void dos_exit(uint8_t status) {
  asm volatile("mov $0x4C, %%ah; int $0x21" : : "a"(status) : "memory");
  __builtin_unreachable();
}

/// A real-mode address as DOS and the BIOS store it.
struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};

/// The current vector of interrupt `number`.
inline FarPointer dos_vector(uint8_t number) {
  uint16_t bx, segment;
  // ES comes back holding the vector's segment; the compiler expects ES = DS.
  asm volatile("mov $0x35, %%ah; int $0x21; mov %%es, %1; mov %%ds, %%dx; mov %%dx, %%es"
               : "+a"(number), "=c"(segment), "=b"(bx)
               :
               : "dx", "cc");
  return FarPointer{bx, segment};
}

inline void dos_set_vector(uint8_t number, FarPointer vector) {
  asm volatile("mov $0x25, %%ah; mov %%ds, %%si; mov %%cx, %%ds; int $0x21; mov %%si, %%ds"
               : "+a"(number)
               : "c"(vector.segment), "d"(vector.offset)
               : "si", "cc", "memory");
}

/// The cursor of `page` to (`row`, `column`), from 0.
inline void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  bios_set_cursor(static_cast<uint16_t>(page << 8), static_cast<uint16_t>(row << 8 | column));
}

inline uint16_t near_offset(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uint32_t>(pointer));
}

/// The handle of a new (or emptied) file, or 0xFFFF.
inline uint16_t dos_create(const char* name) {
  uint16_t ax = 0x3C00;
  uint8_t failed;
  asm volatile("int $0x21; setc %1" : "+a"(ax), "=qm"(failed) : "c"(static_cast<uint16_t>(0)), "d"(near_offset(name)) : "cc", "memory");
  return failed ? 0xFFFF : ax;
}

inline uint16_t dos_open(const char* name) {
  uint16_t ax = 0x3D00;
  uint8_t failed;
  asm volatile("int $0x21; setc %1" : "+a"(ax), "=qm"(failed) : "d"(near_offset(name)) : "cc", "memory");
  return failed ? 0xFFFF : ax;
}

/// The handle of an existing file opened for writing, placed at its end, or 0xFFFF.
inline uint16_t dos_open_at_end(const char* name) {
  uint16_t ax = 0x3D01;
  uint8_t failed;
  asm volatile("int $0x21; setc %1" : "+a"(ax), "=qm"(failed) : "d"(near_offset(name)) : "cc", "memory");
  if (failed) return 0xFFFF;
  uint16_t handle = ax;
  ax = 0x4202;
  asm volatile("int $0x21" : "+a"(ax) : "b"(handle), "c"(static_cast<uint16_t>(0)), "d"(static_cast<uint16_t>(0)) : "cc");
  return handle;
}

inline uint16_t dos_read(uint16_t handle, void* buffer, uint16_t count) {
  uint16_t ax = 0x3F00;
  uint8_t failed;
  asm volatile("int $0x21; setc %1" : "+a"(ax), "=qm"(failed) : "b"(handle), "c"(count), "d"(near_offset(buffer)) : "cc", "memory");
  return failed ? 0 : ax;
}

inline void dos_close(uint16_t handle) {
  uint16_t ax = 0x3E00;
  asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "cc");
}

inline uint16_t dos_duplicate(uint16_t handle) {
  uint16_t ax = 0x4500;
  asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "cc");
  return ax;
}

inline void dos_force_duplicate(uint16_t handle, uint16_t onto) {
  uint16_t ax = 0x4600;
  asm volatile("int $0x21" : "+a"(ax) : "b"(handle), "c"(onto) : "cc");
}

/// Resizes the block at `segment` to `paragraphs`.
inline void dos_resize(uint16_t segment, uint16_t paragraphs) {
  uint16_t ax = 0x4A00;
  asm volatile("mov %w1, %%es; int $0x21; mov %%ds, %%si; mov %%si, %%es"
               : "+a"(ax)
               : "r"(segment), "b"(paragraphs)
               : "si", "cc", "memory");
}

/// The largest block DOS could give now, in paragraphs.
inline uint16_t dos_largest_block() {
  uint16_t ax = 0x4800, bx = 0xFFFF;
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc");
  return bx;
}

/// A new block of `paragraphs`; its segment, or 0.
inline uint16_t dos_allocate(uint16_t paragraphs) {
  uint16_t ax = 0x4800;
  uint8_t failed;
  asm volatile("int $0x21; setc %1" : "+a"(ax), "=qm"(failed) : "b"(paragraphs) : "cc");
  return failed ? 0 : ax;
}

inline void dos_free(uint16_t segment) {
  uint16_t ax = 0x4900;
  asm volatile("mov %w1, %%es; int $0x21; mov %%ds, %%si; mov %%si, %%es"
               : "+a"(ax)
               : "r"(segment)
               : "si", "cc", "memory");
}

/// The EXEC parameter block for function 4B00h.
struct ExecParameters {
  uint16_t environment_segment;
  FarPointer command_tail;
  FarPointer first_fcb;
  FarPointer second_fcb;
} __attribute__((packed));

extern "C" uint16_t exec_saved_sp;
extern "C" uint16_t exec_saved_ss;
extern "C" uint8_t exec_failed;
/// SP and DS as the EXEC call returned, before they are put back by hand.
extern "C" uint16_t exec_return_sp;
extern "C" uint16_t exec_return_ds;
/// Where the EXEC call returns to: DOS's end address for the run.
extern "C" char exec_return[];
/// Not 0: the upper half of every 32-bit general register at EXEC (ESP's too), as a
/// caller that uses them might leave them; DOS promises the program only the lower halves.
extern "C" uint16_t exec_upper_halves;
/// Not 0: the direction flag set at EXEC, which DOS does not promise the program clear.
extern "C" uint8_t exec_direction_down;

/// Runs `program` with `parameters`; false when DOS could not start it. EXEC in DOS 2
/// keeps no register but CS:IP, so the stack and segments are put back by hand.
inline bool dos_exec(const char* program, const ExecParameters* parameters) {
  uint16_t ax = 0x4B00;
  uint8_t failed;
  asm volatile(
      "pushal\n\t"
      "mov %%sp, %%cs:exec_saved_sp\n\t"
      "mov %%ss, %%cs:exec_saved_ss\n\t"
      "cmpw $0, %%cs:exec_upper_halves\n\t"
      "je 1f\n\t"
      // With ESP rotated, SP is not the stack: no interrupt may push meanwhile.
      "cli\n\t"
      ".irp reg, ax, bx, cx, dx, si, di, bp, sp\n\t"
      "ror $16, %%e\\reg\n\t"
      "mov %%cs:exec_upper_halves, %%\\reg\n\t"
      "ror $16, %%e\\reg\n\t"
      ".endr\n\t"
      "sti\n"
      "1:\n\t"
      "cmpb $0, %%cs:exec_direction_down\n\t"
      "je 2f\n\t"
      "std\n"
      "2:\n\t"
      "int $0x21\n"
      ".globl exec_return\n"
      "exec_return:\n\t"
      // The compiled code counts on the direction flag clear, whatever the run left.
      "cld\n\t"
      "mov %%sp, %%cs:exec_return_sp\n\t"
      "mov %%ds, %%cs:exec_return_ds\n\t"
      "cli\n\t"
      "mov %%cs:exec_saved_ss, %%ss\n\t"
      "mov %%cs:exec_saved_sp, %%sp\n\t"
      // -m16 code addresses the stack through all of ESP.
      "movzwl %%sp, %%esp\n\t"
      "sti\n\t"
      "setc %%cs:exec_failed\n\t"
      "mov %%cs, %%si\n\t"
      "mov %%si, %%ds\n\t"
      "mov %%si, %%es\n\t"
      "popal\n\t"
      "movb %%cs:exec_failed, %1"
      : "+a"(ax), "=q"(failed)
      : "d"(near_offset(program)), "b"(near_offset(parameters))
      : "cc", "memory");
  return !failed;
}

/// AH = how the last child ended (0 normal), AL = its exit code.
inline uint16_t dos_child_status() {
  uint16_t ax = 0x4D00;
  asm volatile("int $0x21" : "+a"(ax) : : "cc");
  return ax;
}

inline uint8_t inb(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void bios_set_video_mode(uint8_t mode) {
  uint16_t ax = mode;
  asm volatile("mov %%bp, %%di; int $0x10; mov %%di, %%bp" : "+a"(ax) : : "di", "cc", "memory");
}

/// Makes `page` the active display page.
inline void bios_select_page(uint8_t page) {
  uint16_t ax = static_cast<uint16_t>(0x0500 | page);
  asm volatile("int $0x10" : "+a"(ax) : : "cc");
}

/// The colour of the pixel at (x, y) of page 0 in a graphics mode.
inline uint8_t bios_read_pixel(uint16_t x, uint16_t y) {
  uint16_t ax = 0x0D00;
  asm volatile("int $0x10" : "+a"(ax) : "b"(static_cast<uint16_t>(0)), "c"(x), "d"(y) : "cc");
  return static_cast<uint8_t>(ax);
}

/// Puts a key (scan code << 8 | character) into the BIOS keyboard buffer.
inline void bios_store_key(uint16_t key) {
  uint16_t ax = 0x0500;
  asm volatile("int $0x16" : "+a"(ax) : "c"(key) : "cc");
}
