// The host operations as the program's logic sees them. The logic reaches the system
// through these six calls and no other way.
// portable: no OS headers, no assembly, no heap.
#pragma once
#include <stdint.h>

#include "host/single.h"
#include "host/text.h"

/// The value of the environment variable `name`, in the string space; empty when it is
/// absent or set to nothing. A name that is empty or holds a blank or '=' ends the run
/// with "Illegal function call".
Text read_environment_value(Text name);

/// The command tail without its leading blanks, cut before the first CR or NUL, with a
/// to z raised to A to Z; at most 126 bytes, in the string space.
Text read_command_tail();

/// Writes `text` after the fit rule and leaves the line open.
void write_text(Text text);

/// Writes `text` after the fit rule, then a line end.
void write_line(Text text);

/// Writes the number text of `value` and a blank, fitted as one item, then a line end.
void write_number_line(Single value);

/// One 8-bit write of `value` to I/O port `port`: the platform's own (host/platform.h),
/// declared again here because the logic reaches it through this header alone.
void write_port_byte(uint16_t port, uint8_t value);
