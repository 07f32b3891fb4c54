// The process side of the DOS host: what the run takes over, the report's place, the
// key wait, and the end.
// dos: through machine.h only.
#include "host/dos/process.h"

#include "host/dos/console_device.h"
#include "host/dos/data_areas.h"
#include "host/dos/machine.h"
#include "host/platform.h"

// In handlers.S.
extern "C" void break_handler();
extern "C" void critical_error_handler();
extern "C" void resume_after_break();

// The caller's break checking (0 off, 1 on), read by the handlers too.
extern "C" {
[[gnu::used]] uint8_t saved_break_checking;
}

namespace {

constexpr uint8_t kBreakVector = 0x23;
constexpr uint8_t kCriticalErrorVector = 0x24;

}  // namespace

void take_over_system() {
  saved_break_checking = dos_break_checking();
  // DOS keeps the caller's vectors 23h and 24h in the program segment prefix and puts
  // them back when the program ends, however it ends, so they need no saving here; the
  // break handler hands breaks on to the one kept there. It comes first, so that break
  // checking is never off without it.
  dos_set_near_vector(kBreakVector, break_handler);
  dos_set_near_vector(kCriticalErrorVector, critical_error_handler);
  dos_set_break_checking(0);
}

FailurePlace failure_place(const void* code_address) {
  return FailurePlace{code_segment(), static_cast<uint16_t>(reinterpret_cast<uint32_t>(code_address))};
}

void wait_for_key() {
  // A short pause of about a sixth of a second, so that a key already on its way
  // counts as typed before.
  uint16_t start = peek_bios_word(bda::kTimerTicks);
  while (static_cast<uint16_t>(peek_bios_word(bda::kTimerTicks) - start) < 3) {
  }
  while (bios_key_waiting()) bios_read_key();
  bios_read_key();
}

// Reached only after take_over_system(): the refusals before it leave through start.S.
void end_run(uint8_t status) {
  // A run-time error ends with its status whatever key ended the wait. Break checking
  // is still off here, so DOS does not act on a pending break during this call.
  if (status != 0) dos_set_near_vector(kBreakVector, resume_after_break);
  // Lost output fails the run too, but a break typed meanwhile is the caller's, as on
  // any run.
  if (redirected_output_lost) status = 1;
  dos_set_break_checking(saved_break_checking);
  dos_exit(status);
}
