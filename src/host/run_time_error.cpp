// The run-time error report: the error, the module and the address, and a key wait when
// a person is at the console.
// portable: no OS headers, no assembly, no heap.
#include "host/run_time_error.h"

#include "host/host_state.h"
#include "host/platform.h"

namespace {

// The location text: the module name is always eight characters.
const uint8_t kLocation[] = " in module PIPVOL   at address ";
const uint8_t kHitAnyKey[] = "Hit any key to return to system";

}  // namespace

void end_with_run_time_error(Text error, const void* code_address) {
  FailurePlace place = failure_place(code_address);
  // SSSS:OOOO, each half as four upper-case hexadecimal digits.
  uint8_t address[9];
  uint8_t* at = address;
  uint16_t value = place.segment;
  for (uint8_t digit = 0; digit < 8; ++digit, value = static_cast<uint16_t>(value << 4)) {
    if (digit == 4) {
      *at++ = ':';
      value = place.offset;
    }
    uint8_t nibble = static_cast<uint8_t>(value >> 12);
    *at++ = static_cast<uint8_t>(nibble < 10 ? '0' + nibble : 'A' - 10 + nibble);
  }

  // The report is one line whatever the width: its parts are not fitted.
  Console& console = host_state.console;
  console.line_end();
  console.write_unfitted(error);
  console.write_unfitted(text_of(kLocation));
  console.write_unfitted(Text{address, sizeof address});
  console.line_end();
  if (host_state.input_is_console && host_state.output_is_console) {
    console.line_end();
    console.write_text(text_of(kHitAnyKey));
    wait_for_key();
    console.line_end();
  }
  end_run(1);
}
