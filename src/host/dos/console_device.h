// Handle 1 and the display as the console model's output device on DOS.
// dos: through machine.h only.
#pragma once
#include <stdint.h>

/// Console mode: characters stored straight into the text memory of the active page (or
/// drawn with INT 10h function 09h in a graphics mode), the BIOS cursor record kept in
/// step after each one, and INT 10h for cursor moves and scrolling. Redirected mode needs
/// no start: INT 21h function 40h on handle 1, one byte a request.
void start_display(uint8_t mode, uint8_t page, uint8_t columns);

/// Set once a write to handle 1 took fewer bytes than asked or failed: the run then ends
/// with status 1. Later bytes are still offered.
extern bool redirected_output_lost;
