// The native start-up's snapshot as DOS would give it: the arguments as a command tail,
// the environment as one block.
// posix: may use POSIX calls.
#pragma once
#include <stdint.h>

/// An environment block: `size` bytes of NUL-ended entries at `bytes`.
struct RawBlock {
  uint8_t* bytes;
  uint32_t size;
};

/// The entries of a null-ended list in their own order, each with its NUL, in one block
/// from malloc that the run keeps. An empty entry is skipped. `bytes` is null when the
/// memory cannot be had.
RawBlock copy_environment(char** entries);

/// The arguments after argv[0] as DOS hands a program its command line, each after one
/// blank, cut to 126 bytes and ended by a carriage return. `raw` holds
/// kRawCommandTailSize bytes; none after the carriage return is written.
void build_command_tail(int argc, char** argv, uint8_t* raw);
