// The run's host state: where the start-up found the environment and the command tail,
// the output mode it chose, and the live console and string space that every host
// operation works on.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

#include "host/console.h"
#include "host/environment.h"
#include "host/string_space.h"

/// Filled in by the platform's start-up before the logic's first step. The start-up
/// facts stay as they are from then on; the console and the string space change with
/// every write and every value taken.
struct HostState {
  ByteBlock environment = {};
  const uint8_t* raw_command_tail = nullptr;  // kRawCommandTailSize bytes, as DOS stores them
  Console console;
  StringSpace strings;
  bool input_is_console = false;
  bool output_is_console = false;
};

extern HostState host_state;
