// Base port choice: the first "A2" of BLASTER, read as hexadecimal.
// portable: no OS headers, no assembly, no heap.
#include "app/base_port.h"

#include "host/host.h"

namespace {

const uint8_t kBlaster[] = "BLASTER";
const uint8_t kMissingVariable[] = "No BLASTER variable, assuming A220";
const uint8_t kTooShort[] = "BLASTER variable is too short to be useful... assuming A220";
const uint8_t kMissingAddress[] = "BLASTER variable missing A2xx, assuming A220";

constexpr uint16_t kMinimumUsefulLength = 10;
constexpr uint16_t kAddressDigits = 3;

// The value of a hexadecimal digit of either case, or 16 for any other byte.
uint8_t hex_digit_value(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return static_cast<uint8_t>(byte - '0');
  uint8_t lower = static_cast<uint8_t>(byte | 0x20);
  if (lower >= 'a' && lower <= 'f') return static_cast<uint8_t>(lower - 'a' + 10);
  return 16;
}

}  // namespace

BasePortChoice choose_base_port(Text value, uint16_t base_port) {
  const uint8_t* notice = kMissingVariable;
  if (value.length != 0) notice = kTooShort;
  if (value.length >= kMinimumUsefulLength) {
    notice = kMissingAddress;
    uint16_t at = 0;
    while (at + 1 < value.length && !(value.bytes[at] == 'A' && value.bytes[at + 1] == '2')) ++at;
    uint16_t number = 0;
    uint16_t digits = 0;
    for (uint16_t i = static_cast<uint16_t>(at + 1); i < value.length && digits < kAddressDigits; ++i) {
      uint8_t digit = hex_digit_value(value.bytes[i]);
      if (digit == 16) break;
      number = static_cast<uint16_t>(number * 16 + digit);
      ++digits;
    }
    // Fewer than three digits would put the mixer on the DMA controller or the interrupt
    // controller's ports; writing there can hang the PC, so such an address is no address.
    if (digits == kAddressDigits) return BasePortChoice{number, false, Text{nullptr, 0}};
  }
  uint16_t length = 0;
  while (notice[length] != 0) ++length;
  return BasePortChoice{base_port, true, Text{notice, length}};
}

uint16_t select_base_port(uint16_t base_port) {
  BasePortChoice choice = choose_base_port(read_environment_value(text_of(kBlaster)), base_port);
  if (choice.has_notice) write_line(choice.notice);
  return choice.base_port;
}
