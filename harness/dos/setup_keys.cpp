// RUNPV's keys and breaks: break checking before and after the run, and the keys typed
// into it by the timer hook of key_timer.S (an early key, then Enter or another key some
// ticks into the run). The breaks typed at DOS calls are the strict DOS's (strict_dos.h).
// dos harness: 16-bit real mode, a 386 or later.
#include "harness/dos/helper_text.h"
#include "harness/dos/runpv_setups.h"

// Shared with key_timer.S.
extern "C" {
[[gnu::used]] volatile uint16_t key_countdown;
[[gnu::used]] uint16_t key_to_type;
[[gnu::used]] volatile uint16_t early_key_countdown;
[[gnu::used]] uint16_t early_key;
[[gnu::used]] volatile uint8_t early_key_watching;  // the count waits for the cell to change
[[gnu::used]] uint16_t early_watch_offset;           // the cell's character in text memory ...
[[gnu::used]] uint8_t early_watch_byte;              // ... and what it held at the start
[[gnu::used]] volatile uint16_t key_cursor_record;   // as the key was typed
[[gnu::used]] FarPointer previous_timer_tick;
void key_timer_handler();
}

namespace {

constexpr uint8_t kTimerTickVector = 0x1C;
constexpr uint16_t kEarlyKey = 0x2D78;  // x

}  // namespace

void set_break_checking(const Case& c, RunRecord& record) {
  dos_set_break_checking(c.break_off ? 0 : 1);
  record.break_before = dos_break_checking();
}

void start_keys(const Case& c) {
  if (c.key_ticks == 0) return;
  while (bios_key_waiting()) bios_read_key();
  early_key = kEarlyKey;
  early_key_countdown = c.early_key_ticks;
  early_key_watching = c.early_watch;
  early_watch_offset = static_cast<uint16_t>((c.watch_row * kColumns + c.watch_column) * 2);
  early_watch_byte = peek_far(kVideoText, early_watch_offset);
  key_cursor_record = 0;
  if (c.early_key_ticks == 0) bios_store_key(kEarlyKey);
  previous_timer_tick = dos_vector(kTimerTickVector);
  key_to_type = c.key;
  key_countdown = c.key_ticks;
  dos_set_vector(kTimerTickVector,
                 FarPointer{near_offset(reinterpret_cast<const void*>(&key_timer_handler)), code_segment()});
}

void finish_keys(const Case& c, RunRecord& record) {
  record.keys_left = 0;
  if (c.key_ticks != 0) {
    // An early key whose cell the run never wrote is never typed.
    while (key_countdown != 0 || (early_key_countdown != 0 && early_key_watching == 0)) {
    }
    early_key_countdown = 0;
    dos_set_vector(kTimerTickVector, previous_timer_tick);
    for (; bios_key_waiting(); ++record.keys_left) bios_read_key();
  }
  record.key_cursor = key_cursor_record;
}

void read_break_checking(RunRecord& record) { record.break_after = dos_break_checking(); }
