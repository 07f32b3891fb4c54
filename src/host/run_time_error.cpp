// The run-time error report: the error, the module and the address, and a key wait when
// a person is at the console.
// portable: no OS headers, no assembly, no heap.
#include "host/run_time_error.h"

#include "host/platform.h"

namespace {

// The location text: the module name is always eight characters.
const uint8_t kLocation[] = " in module PIPVOL   at address ";
const uint8_t kHitAnyKey[] = "Hit any key to return to system";

}  // namespace

void end_with_run_time_error(Text error, const void* code_address) {
  FailurePlace place = failure_place(code_address);
  uint32_t where = static_cast<uint32_t>(place.segment) << 16 | place.offset;
  uint8_t address[9];
  uint8_t* at = address;
  for (int8_t shift = 28; shift >= 0; shift = static_cast<int8_t>(shift - 4)) {
    if (shift == 12) *at++ = ':';
    uint8_t nibble = (where >> shift) & 0xF;
    *at++ = static_cast<uint8_t>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
  }

  Console& console = host.console;
  console.line_end();
  console.write_text(error);
  console.write_text(text_of(kLocation));
  console.write_line(Text{address, sizeof address});
  if (host.input_is_console && host.output_is_console) {
    console.line_end();
    console.write_text(text_of(kHitAnyKey));
    wait_for_key();
    console.line_end();
  }
  end_run(1);
}
