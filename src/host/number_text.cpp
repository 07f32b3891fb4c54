// Number text: exact decimal digits from the binary32 bits, then the layout.
// portable: no OS headers, no assembly, no floating point. Only 32-bit multiply and
// divide appear, so the DOS build needs no run-time support for them.
#include "host/number_text.h"

namespace {

constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kExponentMask = 0xFFu;
constexpr uint32_t kFractionMask = 0x7FFFFFu;
constexpr int16_t kSignificantDigits = 7;

// The exact value is an integer of at most 112 decimal digits (the largest subnormal
// significand times 5^149), held one digit a byte, least significant first.
constexpr int16_t kMaxDigits = 116;

// The largest powers that keep 9 × factor + carry below 2^32.
constexpr uint8_t kTwoChunkPower = 28;   // 9 × 2^28 + carry < 2^32
constexpr uint8_t kFiveChunkPower = 12;  // 9 × 5^12 + carry < 2^32

struct ExactDecimal {
  uint8_t digits[kMaxDigits];
  int16_t count;
};

void multiply(ExactDecimal& number, uint32_t factor) {
  uint32_t carry = 0;
  for (int16_t i = 0; i < number.count || carry != 0; ++i) {
    if (i == number.count) number.digits[number.count++] = 0;
    uint32_t product = number.digits[i] * factor + carry;
    number.digits[i] = static_cast<uint8_t>(product % 10);
    carry = product / 10;
  }
}

// number × base^power, in as few passes as fit in 32 bits.
void multiply_by_power(ExactDecimal& number, uint32_t base, int16_t power, uint8_t chunk_power) {
  while (power > 0) {
    uint32_t factor = 1;
    for (uint8_t i = 0; i < chunk_power && power > 0; ++i, --power) factor *= base;
    multiply(number, factor);
  }
}

}  // namespace

DecimalDigits decimal_digits(Single value) {
  uint32_t exponent_field = (value.bits >> 23) & kExponentMask;
  uint32_t significand = value.bits & kFractionMask;
  // Step 1: the value as significand × 2^power2, with zero handled first.
  int16_t power2 = -149;
  if (exponent_field != 0) {
    significand |= kFractionMask + 1;
    power2 = static_cast<int16_t>(exponent_field - 150);
  }
  if (significand == 0) return DecimalDigits{{'0'}, 1, 0};

  // Step 2: an exact integer and a power of ten; for a negative power2,
  // s / 2^p = s × 5^p / 10^p.
  ExactDecimal number;
  number.count = 0;
  for (; significand != 0; significand /= 10) {
    number.digits[number.count++] = static_cast<uint8_t>(significand % 10);
  }
  int16_t scale = 0;
  if (power2 >= 0) {
    multiply_by_power(number, 2, power2, kTwoChunkPower);
  } else {
    multiply_by_power(number, 5, static_cast<int16_t>(-power2), kFiveChunkPower);
    scale = power2;
  }

  // Step 3: the first seven digits, rounded half up at the eighth. The eighth digit alone
  // decides: the rest is at least half a unit exactly when it is 5 or more.
  DecimalDigits result = {};
  int16_t top = number.count;
  int16_t kept = top < kSignificantDigits ? top : kSignificantDigits;
  for (int16_t i = 0; i < kept; ++i) result.digits[i] = static_cast<uint8_t>('0' + number.digits[top - 1 - i]);
  result.scale = static_cast<int16_t>(scale + top - kept);
  int16_t last = kept;  // digits kept, less any that the carry turned to trailing zeros
  if (top > kSignificantDigits && number.digits[top - kSignificantDigits - 1] >= 5) {
    while (last > 0 && result.digits[last - 1] == '9') --last;
    if (last == 0) {  // the carry ran through seven nines: a single 1, one decade up
      result.digits[last++] = '1';
      result.scale = static_cast<int16_t>(result.scale + kSignificantDigits);
    } else {
      ++result.digits[last - 1];
      result.scale = static_cast<int16_t>(result.scale + kept - last);
    }
  }

  // Step 4: trailing zeros go into the scale.
  while (result.digits[last - 1] == '0') {
    --last;
    ++result.scale;
  }
  result.count = static_cast<uint8_t>(last);
  return result;
}

uint8_t format_number_text(Single value, uint8_t* out) {
  uint8_t* at = out;
  bool is_zero = (value.bits & ~kSignBit) == 0;
  *at++ = (value.bits & kSignBit) != 0 && !is_zero ? '-' : ' ';

  if (((value.bits >> 23) & kExponentMask) == kExponentMask) {
    const char* word = (value.bits & kFractionMask) == 0 ? "INF" : "NAN";
    while (*word != 0) *at++ = static_cast<uint8_t>(*word++);
    return static_cast<uint8_t>(at - out);
  }

  DecimalDigits d = decimal_digits(value);
  int16_t n = d.count;
  const uint8_t* text = d.digits;
  // The number of digits before the point.
  int16_t whole = static_cast<int16_t>(d.scale + n);

  if (whole <= kSignificantDigits && d.scale >= -kSignificantDigits) {
    // Fixed notation: no zero before the point, no point after a whole value.
    if (whole <= 0) {
      *at++ = '.';
      for (int16_t i = whole; i < 0; ++i) *at++ = '0';
      whole = 0;
    }
    int16_t end = whole > n ? whole : n;
    for (int16_t i = 0; i < end; ++i) {
      if (i == whole && whole != 0) *at++ = '.';
      *at++ = i < n ? text[i] : '0';
    }
  } else {
    // Exponent notation: one digit before the point.
    for (int16_t i = 0; i < n; ++i) {
      if (i == 1) *at++ = '.';
      *at++ = text[i];
    }
    int16_t exponent = static_cast<int16_t>(whole - 1);
    *at++ = 'E';
    *at++ = exponent < 0 ? '-' : '+';
    if (exponent < 0) exponent = static_cast<int16_t>(-exponent);
    *at++ = static_cast<uint8_t>('0' + exponent / 10);
    *at++ = static_cast<uint8_t>('0' + exponent % 10);
  }
  return static_cast<uint8_t>(at - out);
}
