// The device information word DOS gives for a handle (INT 21h 4400h): the bits PIPVOL.COM
// reads of it, for the start-up's choice of output mode and the take-over's raw mode.
// dos: constants only, no code.
#pragma once
#include <stdint.h>

namespace device_information {
constexpr uint16_t kCharacterDevice = 0x0080;  // a character device, not a file
constexpr uint16_t kConsoleInOrOut = 0x0003;   // on a character device: the console's input
                                               // or output (NUL, PRN and AUX have neither)
constexpr uint8_t kRawMode = 0x20;             // on a character device: raw mode
}  // namespace device_information
