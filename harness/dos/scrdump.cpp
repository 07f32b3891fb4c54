// SCRDUMP FILE: writes the text screen of page 0 to FILE, for the README's screenshot:
// four bytes (columns, rows, cursor row, cursor column, from 0), then each cell's
// character and attribute in reading order.
// dos harness: 16-bit real mode.
#include "harness/dos/helper_text.h"
#include "harness/dos/data_areas.h"

namespace {

constexpr uint16_t kVideoText = 0xB800;

uint8_t dump[4 + 132 * 60 * 2];

}  // namespace

extern "C" [[noreturn]] void dos_main() {
  char file[80];
  if (!tail_word(0, file, sizeof file)) dos_exit(2);
  uint16_t columns = peek_far_word(bda::kSegment, bda::kColumns);
  uint16_t rows = static_cast<uint16_t>(peek_far(bda::kSegment, bda::kLastRow) + 1);
  uint16_t size = static_cast<uint16_t>(columns * rows * 2);
  if (4u + size > sizeof dump) dos_exit(3);
  uint16_t cursor = bios_cursor(0);
  dump[0] = static_cast<uint8_t>(columns);
  dump[1] = static_cast<uint8_t>(rows);
  dump[2] = static_cast<uint8_t>(cursor >> 8);
  dump[3] = static_cast<uint8_t>(cursor);
  for (uint16_t i = 0; i < size; ++i) dump[4 + i] = peek_far(kVideoText, i);
  uint16_t handle = dos_create(file);
  if (handle == 0xFFFF) dos_exit(4);
  dos_write(handle, dump, static_cast<uint16_t>(4 + size));
  dos_close(handle);
  dos_exit(0);
}
