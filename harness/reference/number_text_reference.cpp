// The reference number text: seven digits certified by exact integer comparisons, then
// the layout on a character buffer.
// native: may use the C and C++ libraries.
//
// Why it is exact: a finite binary32 value is v = m × 2^e with integers m and e, and every
// decision below is a comparison of v with c × 10^q for integers c and q, made on whole
// numbers of 320 bits in which both sides are represented without loss. Floating point
// only guesses where to start; a wrong guess costs more comparisons, never a wrong digit.
// The method shares nothing with the program's digit arithmetic: that one expands v into
// all its decimal digits and rounds them; this one never forms the expansion.
#include "harness/reference/number_text_reference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/number_text.h"

namespace {

// A whole number of kLimbs 32-bit limbs, least significant first.
constexpr size_t kLimbs = 10;
using Wide = std::array<uint32_t, kLimbs>;

// number × factor. Stops the run rather than drop a carry, so that a product too large
// for Wide can never pass for a smaller one.
constexpr Wide times(const Wide& number, uint32_t factor) {
  Wide product{};
  uint64_t carry = 0;
  for (size_t i = 0; i < kLimbs; ++i) {
    uint64_t limb = uint64_t{number[i]} * factor + carry;
    product[i] = static_cast<uint32_t>(limb);
    carry = limb >> 32;
  }
  if (carry != 0) std::abort();
  return product;
}

// number × 2^bits (bits >= 0): the part below a limb as a product, then whole limbs
// moved up. Stops the run rather than drop a set bit.
Wide shifted_left(const Wide& number, int bits) {
  Wide product = times(number, uint32_t{1} << (bits % 32));
  size_t limbs = static_cast<size_t>(bits / 32);
  Wide shifted{};
  for (size_t i = 0; i < kLimbs; ++i) {
    if (i + limbs < kLimbs) {
      shifted[i + limbs] = product[i];
    } else if (product[i] != 0) {
      std::abort();
    }
  }
  return shifted;
}

// Whether a < b. Every decision of the rounding is of this kind: a tie counts as not
// below, so a value exactly halfway goes up and 10^p itself has p as its first place.
bool less(const Wide& a, const Wide& b) {
  for (size_t i = kLimbs; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// 5^0 to 5^kMaxFivePower, by repeated multiplication when compiling.
constexpr int kMaxFivePower = 60;
constexpr std::array<Wide, kMaxFivePower + 1> kPowersOfFive = [] {
  std::array<Wide, kMaxFivePower + 1> power{};
  power[0] = Wide{1};
  for (size_t n = 1; n < power.size(); ++n) power[n] = times(power[n - 1], 5);
  return power;
}();

const Wide& five_to(int n) {
  if (n < 0 || n > kMaxFivePower) std::abort();
  return kPowersOfFive[static_cast<size_t>(n)];
}

// Compares m × 2^a, for one m, a and q, with c × 10^q for any c, exactly. Written as
// m × 2^(a−q) against c × 5^q, with each negative power moved to the other side:
//   m × 2^max(a−q, 0) × 5^max(−q, 0)   against   c × (2^max(q−a, 0) × 5^max(q, 0)).
// The callers keep m below 2^24, c below 2^25, a in [−149, 105] and q in [−51, 38], so
// the left side stays below 2^24 × 2^156 × 5^51 < 2^299 and the right one below
// 2^25 × 2^187 × 5^38 < 2^301, within Wide's 320 bits; times() and shifted_left() stop
// the run if that is ever broken.
class AgainstPowerOfTen {
 public:
  AgainstPowerOfTen(uint32_t m, int a, int q)
      : left_(shifted_left(times(five_to(q < 0 ? -q : 0), m), a > q ? a - q : 0)),
        unit_(shifted_left(five_to(q > 0 ? q : 0), q > a ? q - a : 0)) {}

  /// Whether m × 2^a < c × 10^q.
  bool below(uint32_t c) const { return less(left_, times(unit_, c)); }

 private:
  Wide left_;
  Wide unit_;  // 10^q on the same scale as left_
};

// A finite positive binary32 value as m × 2^e.
struct Binary {
  uint32_t m;
  int e;
};

// The value of nonzero magnitude bits (the sign bit clear, below the infinity's).
Binary binary_value(uint32_t magnitude) {
  uint32_t exponent_field = magnitude >> 23;
  uint32_t fraction = magnitude & 0x7FFFFFu;
  // A subnormal is fraction × 2^−149; a normal value has the implicit bit.
  if (exponent_field == 0) return Binary{fraction, -149};
  return Binary{fraction | 0x800000u, static_cast<int>(exponent_field) - 150};
}

// The places of the first digit of a finite nonzero binary32 value: 10^−45 lies below
// the smallest subnormal (1.4 × 10^−45), 10^38 below the largest finite value
// (3.4 × 10^38) and 10^39 above it.
constexpr int kLowestPlace = -45;
constexpr int kHighestPlace = 38;
using Thresholds = std::array<uint32_t, kHighestPlace - kLowestPlace + 1>;

// For each place p, the smallest magnitude bits whose value is at least 10^p. Positive
// binary32 values are ordered as their bits, so v >= 10^p exactly when the bits are at
// or above this threshold, and a search by halving finds it.
Thresholds place_thresholds() {
  Thresholds thresholds{};
  for (int p = kLowestPlace; p <= kHighestPlace; ++p) {
    // low stays below 10^p and high at or above it: 0 and infinity to begin with.
    uint32_t low = 0;
    uint32_t high = 0x7F800000u;
    while (high - low > 1) {
      uint32_t middle = low + (high - low) / 2;
      Binary v = binary_value(middle);
      (AgainstPowerOfTen(v.m, v.e, p).below(1) ? low : high) = middle;
    }
    thresholds[static_cast<size_t>(p - kLowestPlace)] = high;
  }
  return thresholds;
}

// 10^p for p from kLowestPlace − 6 on, near enough for a guess.
constexpr std::array<double, kHighestPlace - kLowestPlace + 7> kRoughPowersOfTen = [] {
  std::array<double, kHighestPlace - kLowestPlace + 7> power{};
  for (size_t i = 0; i < power.size(); ++i) {
    double ten_to = 1;
    int p = static_cast<int>(i) + kLowestPlace - 6;
    for (int n = 0; n < (p < 0 ? -p : p); ++n) ten_to *= 10;
    power[i] = p < 0 ? 1 / ten_to : ten_to;
  }
  return power;
}();

// A positive value as seven × 10^power, where seven has exactly seven digits.
struct Rounded {
  uint32_t seven;
  int power;
};

// The value of nonzero finite magnitude bits, rounded half up to seven significant digits.
Rounded seven_digits(uint32_t magnitude) {
  static const Thresholds thresholds = place_thresholds();
  Binary v = binary_value(magnitude);

  // Step 1: the place k of the first significant digit, 10^k <= v < 10^(k+1): the last
  // threshold at or below the bits.
  int k = kLowestPlace - 1 +
          static_cast<int>(std::upper_bound(thresholds.begin(), thresholds.end(), magnitude) -
                           thresholds.begin());

  // Step 2: d = floor(v / 10^q + 1/2) for the last kept place q, that is the d with
  // (2d − 1) × 10^q <= 2v < (2d + 1) × 10^q. v / 10^q lies in [10^6, 10^7), so d lies in
  // [10^6, 10^7]. Floating point guesses d, clamped to that range, and the exact
  // comparisons move it to the one d that passes both.
  int q = k - 6;
  float value;
  std::memcpy(&value, &magnitude, sizeof value);
  double rough_unit = kRoughPowersOfTen[static_cast<size_t>(q - (kLowestPlace - 6))];
  double guess = std::floor(static_cast<double>(value) / rough_unit + 0.5);
  uint32_t d = guess < 1e6 ? 1000000u : guess > 1e7 ? 10000000u : static_cast<uint32_t>(guess);
  AgainstPowerOfTen twice_v(v.m, v.e + 1, q);
  while (twice_v.below(2 * d - 1)) --d;
  while (!twice_v.below(2 * d + 1)) ++d;

  // Step 3: a carry out of the seventh digit gives 10^7, which is 10^6 one place up.
  if (d == 10000000u) return Rounded{1000000u, q + 1};
  return Rounded{d, q};
}

}  // namespace

size_t reference_number_text(uint32_t bits, char* out) {
  char* at = out;
  uint32_t magnitude = bits & 0x7FFFFFFFu;
  *at++ = (bits >> 31) != 0 && magnitude != 0 ? '-' : ' ';
  if (magnitude >= 0x7F800000u) {
    std::memcpy(at, magnitude != 0x7F800000u ? "NAN" : "INF", 3);
    return static_cast<size_t>(at + 3 - out);
  }
  if (magnitude == 0) {
    *at++ = '0';
    return static_cast<size_t>(at - out);
  }
  Rounded value = seven_digits(magnitude);

  char digits[7];
  uint32_t rest = value.seven;
  for (int i = 6; i >= 0; --i, rest /= 10) digits[i] = static_cast<char>('0' + rest % 10);
  int n = 7;  // the digits up to the last one that is not zero
  while (n > 1 && digits[n - 1] == '0') --n;
  int first_place = value.power + 6;  // the power of ten of the first digit
  int last_place = first_place - n + 1;

  auto put = [&at](const char* from, int count) {
    std::memcpy(at, from, static_cast<size_t>(count));
    at += count;
  };
  auto put_zeros = [&at](int count) {
    std::memset(at, '0', static_cast<size_t>(count));
    at += count;
  };
  if (first_place <= 6 && last_place >= -7) {
    if (last_place >= 0) {  // a whole number, its zeros written out
      put(digits, n);
      put_zeros(last_place);
    } else if (first_place >= 0) {  // the point inside the digits
      put(digits, first_place + 1);
      *at++ = '.';
      put(digits + first_place + 1, n - first_place - 1);
    } else {  // below one: no zero before the point
      *at++ = '.';
      put_zeros(-first_place - 1);
      put(digits, n);
    }
  } else {
    *at++ = digits[0];
    if (n > 1) {
      *at++ = '.';
      put(digits + 1, n - 1);
    }
    int size = std::abs(first_place);
    if (size > 99) std::abort();
    *at++ = 'E';
    *at++ = first_place < 0 ? '-' : '+';
    *at++ = static_cast<char>('0' + size / 10);
    *at++ = static_cast<char>('0' + size % 10);
  }
  return static_cast<size_t>(at - out);
}

std::string reference_number_text(uint32_t bits) {
  char text[kReferenceTextCapacity];
  return std::string(text, reference_number_text(bits, text));
}

std::string program_number_text(uint32_t bits) {
  uint8_t text[kNumberTextCapacity];
  uint8_t length = format_number_text(Single{bits}, text);
  return std::string(reinterpret_cast<const char*>(text), length);
}
