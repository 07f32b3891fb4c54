// Number text: exact decimal digits from the binary32 bits, then the layout.
// portable: no OS headers, no assembly, no floating point. Only 32-bit multiply and
// divide appear, so the DOS build needs no run-time support for them.
#include "host/number_text.h"

namespace {

constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kExponentMask = 0xFFu;
constexpr uint32_t kFractionMask = 0x7FFFFFu;
constexpr uint8_t kSignificantDigits = 7;
constexpr uint32_t kTenToTheDigits = 10000000;  // 10^7: one past the largest 7-digit value

// The exact value is an integer of up to 112 decimal digits (the smallest subnormal times
// 5^149), held as little-endian base-10^4 limbs so that each step fits in 32 bits.
constexpr uint32_t kLimbBase = 10000;
constexpr uint8_t kMaxLimbs = 30;

// The largest factors that keep limb × factor + carry below 2^32 for limbs below 10^4.
constexpr uint32_t kTwoChunk = 1u << 18;  // 9999 × 2^18 + carry < 2^32
constexpr uint8_t kTwoChunkPower = 18;
constexpr uint32_t kFiveChunk = 390625;  // 5^8: 9999 × 5^8 + carry < 2^32
constexpr uint8_t kFiveChunkPower = 8;

struct BigDecimal {
  uint16_t limbs[kMaxLimbs];
  uint8_t used;
};

void multiply(BigDecimal& number, uint32_t factor) {
  uint32_t carry = 0;
  for (uint8_t i = 0; i < number.used; ++i) {
    uint32_t product = number.limbs[i] * factor + carry;
    number.limbs[i] = static_cast<uint16_t>(product % kLimbBase);
    carry = product / kLimbBase;
  }
  while (carry != 0) {
    number.limbs[number.used++] = static_cast<uint16_t>(carry % kLimbBase);
    carry /= kLimbBase;
  }
}

void multiply_by_power(BigDecimal& number, uint32_t base, uint8_t power, uint32_t chunk,
                       uint8_t chunk_power) {
  for (; power >= chunk_power; power -= chunk_power) multiply(number, chunk);
  uint32_t rest = 1;
  for (; power > 0; --power) rest *= base;
  if (rest != 1) multiply(number, rest);
}

// Walks the decimal digits of a BigDecimal from the most significant one.
class DigitReader {
 public:
  explicit DigitReader(const BigDecimal& number) : number_(number), limb_(number.used) {
    // The top limb has no leading zeros; every lower limb has four digits.
    uint16_t top = number.limbs[number.used - 1];
    place_ = 1;
    while (place_ * 10 <= top) place_ *= 10;
    --limb_;
  }
  uint8_t next() {
    if (place_ == 0) {
      if (limb_ == 0) return 0;  // past the last digit: the value's trailing zeros
      --limb_;
      place_ = 1000;
    }
    uint8_t digit = static_cast<uint8_t>(number_.limbs[limb_] / place_ % 10);
    place_ /= 10;
    return digit;
  }

 private:
  const BigDecimal& number_;
  uint8_t limb_;
  uint16_t place_;
};

uint8_t digit_count(const BigDecimal& number) {
  uint8_t count = static_cast<uint8_t>(4 * (number.used - 1));
  for (uint16_t top = number.limbs[number.used - 1]; top != 0; top /= 10) ++count;
  return count;
}

uint8_t* put_digits(uint32_t digits, uint8_t count, uint8_t* out) {
  for (uint8_t i = count; i > 0; --i) {
    out[i - 1] = static_cast<uint8_t>('0' + digits % 10);
    digits /= 10;
  }
  return out + count;
}

uint8_t* put_repeated(uint8_t byte, int16_t times, uint8_t* out) {
  for (; times > 0; --times) *out++ = byte;
  return out;
}

uint8_t* put_word(const char* word, uint8_t* out) {
  while (*word != 0) *out++ = static_cast<uint8_t>(*word++);
  return out;
}

}  // namespace

DecimalDigits decimal_digits(Single value) {
  uint32_t exponent_field = (value.bits >> 23) & kExponentMask;
  uint32_t significand = value.bits & kFractionMask;
  // Step 1: the value as significand × 2^power2, with zero handled first.
  int16_t power2 = -149;
  if (exponent_field != 0) {
    significand |= kFractionMask + 1;
    power2 = static_cast<int16_t>(exponent_field) - 150;
  }
  if (significand == 0) return DecimalDigits{0, 0, 1};
  while ((significand & 1) == 0) {
    significand >>= 1;
    ++power2;
  }

  // Step 2: an exact integer and a power of ten. For a negative power2,
  // s / 2^p = s × 5^p / 10^p.
  BigDecimal number;
  number.used = 0;
  for (uint32_t s = significand; s != 0; s /= kLimbBase) {
    number.limbs[number.used++] = static_cast<uint16_t>(s % kLimbBase);
  }
  int16_t scale = 0;
  if (power2 >= 0) {
    multiply_by_power(number, 2, static_cast<uint8_t>(power2), kTwoChunk, kTwoChunkPower);
  } else {
    multiply_by_power(number, 5, static_cast<uint8_t>(-power2), kFiveChunk, kFiveChunkPower);
    scale = power2;
  }

  // Step 3: the first seven digits, rounded half up at the eighth. The eighth digit alone
  // decides: the rest is at least half a unit exactly when it is 5 or more.
  uint8_t count = digit_count(number);
  DigitReader reader(number);
  uint32_t digits = 0;
  uint8_t kept = count < kSignificantDigits ? count : kSignificantDigits;
  for (uint8_t i = 0; i < kept; ++i) digits = digits * 10 + reader.next();
  if (count > kSignificantDigits) {
    scale = static_cast<int16_t>(scale + count - kSignificantDigits);
    if (reader.next() >= 5) ++digits;
    if (digits == kTenToTheDigits) {  // the carry ran through seven nines
      digits = kTenToTheDigits / 10;
      ++scale;
    }
  }

  // Step 4: drop trailing zeros into the scale.
  while (digits % 10 == 0) {
    digits /= 10;
    ++scale;
  }
  uint8_t digit_total = 0;
  for (uint32_t d = digits; d != 0; d /= 10) ++digit_total;
  return DecimalDigits{digits, scale, digit_total};
}

uint8_t format_number_text(Single value, uint8_t* out) {
  uint8_t* at = out;
  bool is_zero = (value.bits & ~kSignBit) == 0;
  *at++ = (value.bits & kSignBit) != 0 && !is_zero ? '-' : ' ';

  if (((value.bits >> 23) & kExponentMask) == kExponentMask) {
    at = put_word((value.bits & kFractionMask) == 0 ? "INF" : "NAN", at);
    return static_cast<uint8_t>(at - out);
  }

  DecimalDigits d = decimal_digits(value);
  int16_t n = d.count;
  int16_t k = d.scale;
  uint8_t text[kSignificantDigits] = {};
  put_digits(d.digits, d.count, text);

  if (k <= 7 && k >= -7 && k + n <= 7) {
    // Fixed notation.
    if (k >= 0) {
      at = put_digits(d.digits, d.count, at);
      at = put_repeated('0', k, at);
    } else if (k + n >= 1) {
      for (int16_t i = 0; i < n; ++i) {
        if (i == k + n) *at++ = '.';
        *at++ = text[i];
      }
    } else {
      *at++ = '.';
      at = put_repeated('0', static_cast<int16_t>(-(k + n)), at);
      at = put_digits(d.digits, d.count, at);
    }
  } else {
    // Exponent notation.
    *at++ = text[0];
    if (n > 1) {
      *at++ = '.';
      for (int16_t i = 1; i < n; ++i) *at++ = text[i];
    }
    int16_t exponent = static_cast<int16_t>(k + n - 1);
    *at++ = 'E';
    *at++ = exponent < 0 ? '-' : '+';
    if (exponent < 0) exponent = static_cast<int16_t>(-exponent);
    at = put_digits(static_cast<uint32_t>(exponent), 2, at);
  }
  return static_cast<uint8_t>(at - out);
}
