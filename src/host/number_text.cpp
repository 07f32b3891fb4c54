// Number text: exact decimal digits from the binary32 bits, then the layout.
// portable: no OS headers, no assembly, no floating point. Only 32-bit multiply and
// divide appear, so the DOS build needs no run-time support for them.
#include "host/number_text.h"

namespace {

constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kExponentMask = 0xFFu;
constexpr uint32_t kFractionMask = 0x7FFFFFu;
constexpr int16_t kSignificantDigits = 7;

// The exact value is an integer of at most 112 decimal digits (a significand below 2^24
// times 5^149), one more after rounding, held one digit a byte, least significant first.
constexpr int16_t kMaxDigits = 116;

// The largest powers that keep 9 × factor + carry below 2^32 in multiply_add().
constexpr uint8_t kTwoChunkPower = 28;   // 9 × 2^28 + carry < 2^32
constexpr uint8_t kFiveChunkPower = 12;  // 9 × 5^12 + carry < 2^32

// The carry stays below the factor, so a factor fits while ten of it do.
constexpr bool chunk_fits(uint8_t base, uint8_t power) {
  uint64_t factor = 1;
  for (uint8_t i = 0; i < power; ++i) factor *= base;
  return 10 * factor <= uint64_t{1} << 32;
}
static_assert(chunk_fits(2, kTwoChunkPower) && !chunk_fits(2, kTwoChunkPower + 1), "the largest chunk of twos");
static_assert(chunk_fits(5, kFiveChunkPower) && !chunk_fits(5, kFiveChunkPower + 1), "the largest chunk of fives");

struct ExactDecimal {
  uint8_t digits[kMaxDigits];
  int16_t count;
};

// number = number × factor + carry × 10^from, with the digits below `from` left alone.
void multiply_add(ExactDecimal& number, uint32_t factor, uint32_t carry, int16_t from) {
  for (int16_t i = from; i < number.count || carry != 0; ++i) {
    if (i == number.count) number.digits[number.count++] = 0;
    uint32_t product = number.digits[i] * factor + carry;
    number.digits[i] = static_cast<uint8_t>(product % 10);
    carry = product / 10;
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
  // s / 2^p = s × 5^p / 10^p. The significand is below 2^24, so it is one factor, and
  // the powers go in chunks as large as a 32-bit product allows.
  ExactDecimal number;
  number.digits[0] = 1;
  number.count = 1;
  multiply_add(number, significand, 0, 0);
  int16_t scale = power2 < 0 ? power2 : 0;
  uint32_t base = power2 < 0 ? 5 : 2;
  uint8_t chunk_power = power2 < 0 ? kFiveChunkPower : kTwoChunkPower;
  for (int16_t power = power2 < 0 ? static_cast<int16_t>(-power2) : power2; power > 0;) {
    uint32_t factor = 1;
    for (uint8_t i = 0; i < chunk_power && power > 0; ++i, --power) factor *= base;
    multiply_add(number, factor, 0, 0);
  }

  // Step 3: round half up at the eighth digit: adding half a unit of the seventh and
  // cutting after it is exact, and a carry through seven nines just adds a digit.
  if (number.count > kSignificantDigits) {
    multiply_add(number, 1, 5, static_cast<int16_t>(number.count - kSignificantDigits - 1));
  }

  // Step 4: the first seven digits at most, with trailing zeros moved into the scale.
  int16_t top = number.count;
  int16_t kept = top < kSignificantDigits ? top : kSignificantDigits;
  scale = static_cast<int16_t>(scale + top - kept);
  while (number.digits[top - kept] == 0) {
    --kept;
    ++scale;
  }
  DecimalDigits result;
  for (int16_t i = 0; i < kept; ++i) result.digits[i] = static_cast<uint8_t>('0' + number.digits[top - 1 - i]);
  result.count = static_cast<uint8_t>(kept);
  result.scale = scale;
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
  int16_t whole = static_cast<int16_t>(d.scale + n);  // digits before the point
  // Fixed notation where it needs no more than seven places either side; otherwise one
  // digit before the point and an exponent.
  bool fixed = whole <= kSignificantDigits && d.scale >= -kSignificantDigits;
  int16_t point = fixed ? whole : 1;
  if (point <= 0) {  // no zero before the point
    *at++ = '.';
    for (; point < 0; ++point) *at++ = '0';
  }
  int16_t end = point > n ? point : n;  // a whole value has no point
  for (int16_t i = 0; i < end; ++i) {
    if (i == point && i != 0) *at++ = '.';
    *at++ = i < n ? d.digits[i] : '0';
  }
  if (!fixed) {
    int16_t exponent = static_cast<int16_t>(whole - 1);
    *at++ = 'E';
    *at++ = exponent < 0 ? '-' : '+';
    if (exponent < 0) exponent = static_cast<int16_t>(-exponent);
    *at++ = static_cast<uint8_t>('0' + exponent / 10);
    *at++ = static_cast<uint8_t>('0' + exponent % 10);
  }
  return static_cast<uint8_t>(at - out);
}
