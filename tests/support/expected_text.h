// What PIPVOL prints in redirected mode, written out once for every suite that checks it.
#pragma once

#include <string>

inline const std::string kUsage =
    "Usage : PIPVOL x \r\n"
    "x is a number between 0 (mute) and 3 (loudest)\r\n"
    "SB Mixer Emulation must be enabled in KNOBS util\r\n"
    "Program uses BLASTER environment variable for the address\r\n";
inline const std::string kNoVariableNotice = "No BLASTER variable, assuming A220\r\n";
inline const std::string kTooShortNotice =
    "BLASTER variable is too short to be useful... assuming A220\r\n";
inline const std::string kNoAddressNotice = "BLASTER variable missing A2xx, assuming A220\r\n";

/// The confirmation line for level `digit`, CR LF included: 29 bytes.
inline std::string confirmation(char digit) {
  return std::string("PC speaker volume set to ") + digit + " \r\n";
}
