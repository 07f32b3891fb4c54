// The process side of the DOS host: what the run takes over, the report's place, the
// key wait, and the end.
// dos: through machine.h only.
#include "host/dos/process.h"

#include "host/dos/console_device.h"
#include "host/dos/data_areas.h"
#include "host/dos/device_information.h"
#include "host/dos/machine.h"
#include "host/platform.h"

// In handlers.S.
extern "C" void break_handler();
extern "C" void critical_error_handler();
extern "C" void resume_after_break();
extern "C" void end_of_run();
extern "C" [[noreturn]] void leave_run(uint8_t status);

extern "C" {
// The caller's state, read by the handlers too: break checking (0 off, 1 on), handle 1's
// device information when PIPVOL switched the device to raw mode (0 when it left handle 1
// alone), and where DOS goes once the program has ended.
[[gnu::used]] uint8_t saved_break_checking;
[[gnu::used]] uint16_t saved_output_device;
[[gnu::used]] FarAddress caller_end_address;
// The end address in the program segment prefix (handlers.S).
extern FarAddress program_end_address;
}

namespace {

constexpr uint8_t kBreakVector = 0x23;
constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kShortPauseTicks = 3;  // the key wait's pause: about a sixth of a second

}  // namespace

void take_over_system(uint16_t output) {
  // A break handed on gives back break checking, the device's mode once it has been
  // changed and the end address, whichever step it falls in: each is read before the
  // break handler is in, and saved_output_device stays 0 until the mode changes.
  saved_break_checking = dos_break_checking();
  caller_end_address = program_end_address;
  // DOS keeps the caller's vectors 23h and 24h in the program segment prefix and puts
  // them back when the program ends, however it ends, so they need no saving here; the
  // break handler hands breaks on to the one kept there. It comes first, so that break
  // checking is never off without it.
  dos_set_near_vector(kBreakVector, break_handler);
  dos_set_near_vector(kCriticalErrorVector, critical_error_handler);
  dos_set_break_checking(0);
  // A cooked write to a character device looks for a break whatever break checking
  // says, and some kernels (FreeDOS's) fail when they meet one there with break checking
  // off: output to a printer or serial port goes in raw mode, which never looks. Break
  // checking is off already, so neither call looks for a break either. Files and the
  // console are left as they are.
  using namespace device_information;
  if ((output & (kCharacterDevice | kConsoleInOrOut)) == kCharacterDevice) {
    saved_output_device = output;
    dos_set_device_information(kStandardOutput, static_cast<uint16_t>(output | kRawMode));
  }
  // From here on an abort on a critical error ends the run through end_of_run. A break
  // handed on during the take-over, whose caller then had DOS go on, put the caller's
  // end address back, but the restarted call made the run PIPVOL's again.
  store_code_address(program_end_address, end_of_run);
}

FailurePlace failure_place(const void* code_address) {
  return FailurePlace{code_segment(), static_cast<uint16_t>(reinterpret_cast<uint32_t>(code_address))};
}

void wait_for_key() {
  uint16_t start = peek_bios_word(bda::kTimerTicks);
  while (static_cast<uint16_t>(peek_bios_word(bda::kTimerTicks) - start) < kShortPauseTicks) {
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
  leave_run(status);
}
