// The host operations over the start-up snapshot that the platform took.
// portable: no OS headers, no assembly, no heap.
#include "host/host.h"

#include "host/command_tail.h"
#include "host/platform.h"
#include "host/run_time_error.h"

HostSnapshot host;

namespace {

const uint8_t kIllegalFunctionCall[] = "Illegal function call";
const uint8_t kOutOfStringSpace[] = "Out of string space";

// Room in the string space, or the report for the host call made at `caller`.
uint8_t* take_string_space(uint32_t length, const void* caller) {
  // A text value counts its bytes in 16 bits; a longer value can never be held.
  uint8_t* room = length <= 0xFFFFu ? host.strings.take(length) : nullptr;
  if (room == nullptr) end_with_run_time_error(text_of(kOutOfStringSpace), caller);
  return room;
}

}  // namespace

// The two reads stay functions of their own: inlined, their return address would be
// that of whatever function they were inlined into, not the place of the call.
[[gnu::noinline]] Text read_environment_value(Text name) {
  const void* caller = __builtin_return_address(0);
  if (!is_variable_name(name)) end_with_run_time_error(text_of(kIllegalFunctionCall), caller);
  ValueSpan span = find_environment_value(host.environment, name);
  uint8_t* value = take_string_space(span.length, caller);
  for (uint32_t i = 0; i < span.length; ++i) {
    value[i] = host.environment.read(host.environment.context, span.offset + i);
  }
  return Text{value, static_cast<uint16_t>(span.length)};
}

[[gnu::noinline]] Text read_command_tail() {
  TailSpan span = find_command_tail(host.raw_command_tail);
  uint8_t* tail = take_string_space(span.length, __builtin_return_address(0));
  copy_command_tail(host.raw_command_tail + span.offset, span.length, tail);
  return Text{tail, span.length};
}

void write_text(Text text) { host.console.write_text(text); }

void write_line(Text text) { host.console.write_line(text); }

void write_number_line(Single value) { host.console.write_number_line(value); }
