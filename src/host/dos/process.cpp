// The process side of the DOS host: what the run takes over, the report's place, the
// key wait, and the end.
// dos: through machine.h only.
#include "host/dos/process.h"

#include "host/dos/machine.h"
#include "host/platform.h"

extern "C" void critical_error_handler();

namespace {

constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint16_t kTimerTicks = 0x006C;  // low word of the tick count, 18.2 a second

uint8_t saved_break_checking;

}  // namespace

void take_over_system() {
  saved_break_checking = dos_break_checking();
  dos_set_break_checking(0);
  // DOS keeps the caller's critical-error vector in the program segment prefix and puts
  // it back when the program ends, so it needs no saving here.
  dos_set_near_vector(kCriticalErrorVector, critical_error_handler);
}

FailurePlace failure_place(const void* code_address) {
  return FailurePlace{code_segment(), static_cast<uint16_t>(reinterpret_cast<uint32_t>(code_address))};
}

void wait_for_key() {
  // A short pause of about a sixth of a second, so that a key already on its way
  // counts as typed before.
  uint16_t start = peek_bios_word(kTimerTicks);
  while (static_cast<uint16_t>(peek_bios_word(kTimerTicks) - start) < 3) {
  }
  while (bios_key_waiting()) bios_read_key();
  bios_read_key();
}

// Reached only after take_over_system(): the refusals before it leave through start.S.
void end_run(uint8_t status) {
  dos_set_break_checking(saved_break_checking);
  dos_exit(status);
}
