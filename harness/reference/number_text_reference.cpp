// The reference number text. glibc prints a double's exact decimal expansion when asked
// for enough digits, and every binary32 value has at most 112 significant digits, so
// %.119e leaves nothing out.
#include "harness/reference/number_text_reference.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/number_text.h"

std::string reference_number_text(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  std::string sign = (bits >> 31) != 0 && (bits & 0x7FFFFFFFu) != 0 ? "-" : " ";
  if ((bits & 0x7F800000u) == 0x7F800000u) return sign + ((bits & 0x7FFFFFu) ? "NAN" : "INF");
  if ((bits & 0x7FFFFFFFu) == 0) return " 0";

  char expansion[160];
  std::snprintf(expansion, sizeof expansion, "%.119e", static_cast<double>(value));
  const char* at = expansion + (expansion[0] == '-' ? 1 : 0);
  std::string digits;
  for (; *at != 'e'; ++at) {
    if (*at != '.') digits.push_back(*at);
  }
  int exponent = std::atoi(at + 1);  // value = d.ddd... × 10^exponent

  // Seven digits, half up at the eighth; a carry out of the first digit adds one.
  bool round_up = digits[7] >= '5';
  digits.resize(7);
  for (size_t i = 7; round_up && i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      round_up = false;
    }
  }
  if (round_up) {
    digits = "1" + digits.substr(0, 6);
    ++exponent;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  int n = static_cast<int>(digits.size());
  int last_place = exponent - n + 1;  // the power of ten of the last digit
  std::string body;
  if (exponent <= 6 && last_place >= -7) {
    if (last_place >= 0) {
      body = digits + std::string(static_cast<size_t>(last_place), '0');
    } else if (exponent >= 0) {
      body = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
             digits.substr(static_cast<size_t>(exponent + 1));
    } else {
      body = "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
  } else {
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    body = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + tail;
  }
  return sign + body;
}

std::string program_number_text(uint32_t bits) {
  uint8_t text[kNumberTextCapacity];
  uint8_t length = format_number_text(Single{bits}, text);
  return std::string(reinterpret_cast<const char*>(text), length);
}
