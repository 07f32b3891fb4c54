// The host operations over the run's host state that the platform filled in.
// portable: no OS headers, no assembly, no heap.
#include "host/host.h"

#include "host/command_tail.h"
#include "host/host_state.h"
#include "host/run_time_error.h"

HostState host_state;

namespace {

const uint8_t kIllegalFunctionCall[] = "Illegal function call";
const uint8_t kOutOfStringSpace[] = "Out of string space";

// The reads below may be inlined into their callers, so their own return address can
// be that of some enclosing function. The calls of these two functions, which are never
// inlined, lie inside the failing read wherever it ended up: their return address is
// the place the report gives.

// Ends the run with `error` at the place of this call.
[[noreturn, gnu::noinline]] void fail_here(Text error) {
  end_with_run_time_error(error, __builtin_return_address(0));
}

// Room in the string space, or the report placed at this call.
[[gnu::noinline]] uint8_t* take_string_space(uint32_t length) {
  // A text value counts its bytes in 16 bits; a longer value can never be held.
  uint8_t* room = length <= 0xFFFFu ? host_state.strings.take(length) : nullptr;
  if (room == nullptr) end_with_run_time_error(text_of(kOutOfStringSpace), __builtin_return_address(0));
  return room;
}

}  // namespace

Text read_environment_value(Text name) {
  if (!is_variable_name(name)) fail_here(text_of(kIllegalFunctionCall));
  ValueSpan span = find_environment_value(host_state.environment, name);
  uint8_t* value = take_string_space(span.length);
  for (uint32_t i = 0; i < span.length; ++i) {
    value[i] = host_state.environment.read(host_state.environment.context, span.offset + i);
  }
  return Text{value, static_cast<uint16_t>(span.length)};
}

Text read_command_tail() {
  TailSpan span = find_command_tail(host_state.raw_command_tail);
  uint8_t* tail = take_string_space(span.length);
  copy_tail_raising_letters(host_state.raw_command_tail + span.offset, span.length, tail);
  return Text{tail, span.length};
}

void write_text(Text text) { host_state.console.write_text(text); }

void write_line(Text text) { host_state.console.write_line(text); }

void write_number_line(Single value) { host_state.console.write_number_line(value); }
