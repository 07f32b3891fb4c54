// What the portable host services need from the platform folder they are built with.
// portable: declarations only.
#pragma once
#include <stdint.h>

#include "host/console.h"
#include "host/environment.h"
#include "host/string_space.h"

/// The start-up snapshot. The platform fills it before the logic's first step and
/// leaves it alone afterwards. Every member has a constant initialiser: the DOS program
/// runs no constructors.
struct HostSnapshot {
  ByteBlock environment = {};
  const uint8_t* raw_command_tail = nullptr;  // kRawCommandTailSize bytes, as DOS stores them
  Console console;
  StringSpace strings;
  bool input_is_console = false;
  bool output_is_console = false;
};

extern HostSnapshot host;

/// Where a run-time error happened, as the report shows it: SSSS:OOOO.
struct FailurePlace {
  uint16_t segment;
  uint16_t offset;
};

/// The report's place for a code address inside the program.
FailurePlace failure_place(const void* code_address);

/// A short pause, then a wait for one key; keys typed before are dropped.
void wait_for_key();

/// Restores what start-up took over and ends the process with `status`.
[[noreturn]] void end_run(uint8_t status);
