// Base port choice: the first "A2" of BLASTER, read as hexadecimal.
// portable: no OS headers, no assembly, no heap.
#include "app/base_port.h"

#include "host/host.h"

namespace {

const uint8_t kBlaster[] = "BLASTER";
// The notices for a missing variable, a too-short value and a value with no address,
// in that order.
const uint8_t kNotices[] =
    "No BLASTER variable, assuming A220\0"
    "BLASTER variable is too short to be useful... assuming A220\0"
    "BLASTER variable missing A2xx, assuming A220";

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
  uint8_t notice = value.length == 0 ? 0 : 1;
  if (value.length >= kMinimumUsefulLength) {
    notice = 2;
    const uint8_t* at = value.bytes;
    const uint8_t* end = value.bytes + value.length;
    while (at + 1 < end && !(at[0] == 'A' && at[1] == '2')) ++at;
    uint16_t number = 0;
    uint8_t digits = 0;
    for (++at; at < end && digits < kAddressDigits; ++at, ++digits) {
      uint8_t digit = hex_digit_value(*at);
      if (digit == 16) break;
      number = static_cast<uint16_t>(number * 16 + digit);
    }
    // Fewer than three digits would put the mixer on the DMA controller or the interrupt
    // controller's ports; writing there can hang the PC, so such an address is no address.
    if (digits == kAddressDigits) return BasePortChoice{number, false, Text{nullptr, 0}};
  }
  return BasePortChoice{base_port, true, text_in_run(kNotices, notice)};
}

uint16_t select_base_port(uint16_t base_port) {
  BasePortChoice choice = choose_base_port(read_environment_value(text_of(kBlaster)), base_port);
  if (choice.has_notice) write_line(choice.notice);
  return choice.base_port;
}
