// The base port in a BLASTER value: the first "A2", read as hexadecimal.
// portable: no OS headers, no assembly, no heap.
#include "app/blaster_value.h"

#include "app/mixer.h"

namespace {

// The notices, one after the other; each index names its text.
constexpr uint8_t kNotices[] =
    "No BLASTER variable, assuming A220\0"
    "BLASTER variable is too short to be useful... assuming A220\0"
    "BLASTER variable missing A2xx, assuming A220";
constexpr uint8_t kMissingVariableNotice = 0;
constexpr uint8_t kTooShortNotice = 1;
constexpr uint8_t kMissingAddressNotice = 2;
static_assert(texts_in_run(kNotices) == kMissingAddressNotice + 1, "a notice without its index");
static_assert(kDefaultBasePort == 0x220, "the notices name the default base port as A220");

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

BasePortChoice base_port_from_value(Text blaster_value) {
  uint8_t notice = blaster_value.length == 0 ? kMissingVariableNotice : kTooShortNotice;
  if (blaster_value.length >= kMinimumUsefulLength) {
    notice = kMissingAddressNotice;
    const uint8_t* at = blaster_value.bytes;
    const uint8_t* end = blaster_value.bytes + blaster_value.length;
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
  return BasePortChoice{kDefaultBasePort, true, text_in_run(kNotices, notice)};
}
