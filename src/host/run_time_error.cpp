// The run-time error report: the error, the module and the address, and a key wait when
// a person is at the console.
// portable: no OS headers, no assembly, no heap.
#include "host/run_time_error.h"

#include "host/platform.h"

namespace {

const uint8_t kIn[] = " in module ";
const uint8_t kModuleName[] = "PIPVOL  ";
const uint8_t kAtAddress[] = " at address ";
const uint8_t kHitAnyKey[] = "Hit any key to return to system";

uint8_t* append(Text text, uint8_t* out) {
  for (uint16_t i = 0; i < text.length; ++i) *out++ = text.bytes[i];
  return out;
}

uint8_t* append_hex(uint16_t value, uint8_t* out) {
  for (int8_t shift = 12; shift >= 0; shift -= 4) {
    uint8_t nibble = (value >> shift) & 0xF;
    *out++ = static_cast<uint8_t>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
  }
  return out;
}

}  // namespace

void end_with_run_time_error(Text error, const void* code_address) {
  // The error texts are short constants; the rest of the line has a fixed length.
  uint8_t line[64 + sizeof kIn + sizeof kModuleName + sizeof kAtAddress + 9];
  uint8_t* at = append(error.length <= 64 ? error : Text{error.bytes, 64}, line);
  at = append(text_of(kIn), at);
  at = append(text_of(kModuleName), at);
  at = append(text_of(kAtAddress), at);
  FailurePlace place = failure_place(code_address);
  at = append_hex(place.segment, at);
  *at++ = ':';
  at = append_hex(place.offset, at);

  Console& console = host.console;
  console.line_end();
  console.write_line(Text{line, static_cast<uint16_t>(at - line)});
  if (host.input_is_console && host.output_is_console) {
    console.line_end();
    console.write_text(text_of(kHitAnyKey));
    wait_for_key();
    console.line_end();
  }
  end_run(1);
}
