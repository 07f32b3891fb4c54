// Port output on DOS: one 8-bit OUT, nothing checked and nothing read.
// dos: real mode; the instruction itself is in machine.h.
#include "host/dos/machine.h"
#include "host/platform.h"

void write_port_byte(uint16_t port, uint8_t value) { outb(value, port); }
