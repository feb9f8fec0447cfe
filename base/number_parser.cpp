// Reads one number from text: decimal with blanks allowed inside, or "&H" /
// "&O" integers, with the type suffixes "!", "#", "%" and "&".
//
// A decimal value is the exact product of its first 18 significant digits
// and a power of ten, rounded once to 64 significant bits and then to a
// double, the way an extended-precision number unit would have done it.
// Exact big-integer arithmetic keeps powers of ten from adding their own
// rounding errors.
#include "base/number_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace ircpaint {

namespace {

constexpr int KeptDigits = NumberKeptDigits;
constexpr int MaxExponent = NumberMaxExponent;
constexpr int MinPower = -346;
constexpr int MaxPower = 314;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// Inside a decimal number a carriage return is ignored as well.
bool isDecimalBlank(char c) { return isBlank(c) || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An unsigned integer of 32-bit limbs, least significant first; only what the
// rounding below needs.
class BigInt {
 public:
  explicit BigInt(std::uint64_t v) : BigInt(0, v) {}
  // high * 2^64 + low.
  BigInt(std::uint64_t high, std::uint64_t low)
      : limbs_{static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
               static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(high >> 32)} {
    trim();
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t t = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void multiplyByPowerOfTen(int power) {
    for (; power >= 9; power -= 9) multiply(1000000000u);
    static constexpr std::uint32_t small[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (power > 0) multiply(small[power]);
  }

  void shiftLeft(int bits) {
    const int whole = bits / 32, part = bits % 32;
    if (limbs_.empty()) return;
    if (part) {
      std::uint32_t carry = 0;
      for (auto& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(whole), 0u);
  }

  void shiftRightOne() {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
      limbs_[i] = (limbs_[i] >> 1) | high;
    }
    trim();
  }

  void subtract(const BigInt& other) {  // requires *this >= other
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t t = static_cast<std::int64_t>(limbs_[i]) - borrow -
                       (i < other.limbs_.size() ? other.limbs_[i] : 0);
      borrow = t < 0;
      if (t < 0) t += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(t);
    }
    trim();
  }

  friend int compare(const BigInt& a, const BigInt& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  bool isZero() const { return limbs_.empty(); }

  int bitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<int>(limbs_.size() - 1) * 32 + (32 - __builtin_clz(limbs_.back()));
  }

  bool bit(int index) const {
    const auto limb = static_cast<std::size_t>(index / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1u);
  }

  bool anyBitBelow(int index) const {
    const auto whole = static_cast<std::size_t>(index / 32);
    for (std::size_t l = 0; l < whole && l < limbs_.size(); ++l) {
      if (limbs_[l]) return true;
    }
    if (index % 32 && whole < limbs_.size()) return (limbs_[whole] & ((1u << (index % 32)) - 1)) != 0;
    return false;
  }

  // The count (at most 64) bits starting at bit lo.
  std::uint64_t bitsFrom(int lo, int count) const {
    std::uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i) v = (v << 1) | (bit(lo + i) ? 1u : 0u);
    return v;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// A positive value mantissa * 2^exponent, mantissa in [2^63, 2^64).
struct Extended {
  std::uint64_t mantissa;
  int exponent;
};

// Rounds n * 2^exponent (plus a sticky remainder below it) to 64 bits, to
// nearest with ties to even.
Extended roundTo64(const BigInt& n, int exponent, bool sticky) {
  const int length = n.bitLength();
  if (length <= 64) {
    return {n.bitsFrom(0, length) << (64 - length), exponent - (64 - length)};
  }
  const int drop = length - 64;
  std::uint64_t m = n.bitsFrom(drop, 64);
  const bool roundBit = n.bit(drop - 1);
  sticky = sticky || n.anyBitBelow(drop - 1);
  int e = exponent + drop;
  if (roundBit && (sticky || (m & 1u))) {
    ++m;
    if (m == 0) {
      m = std::uint64_t{1} << 63;
      ++e;
    }
  }
  return {m, e};
}

// The exact digits * 10^power, rounded to 64 bits.
Extended decimalTo64(std::uint64_t digits, int power) {
  BigInt n(digits);
  if (power >= 0) {
    n.multiplyByPowerOfTen(power);
    return roundTo64(n, 0, false);
  }
  BigInt divisor(1);
  divisor.multiplyByPowerOfTen(-power);
  // Enough quotient bits for 64 kept, a rounding bit and one more; the
  // remainder becomes the sticky bit.
  const int shift = divisor.bitLength() - n.bitLength() + 66;
  n.shiftLeft(shift);
  const int quotientBits = n.bitLength() - divisor.bitLength() + 1;
  BigInt step = divisor;
  step.shiftLeft(quotientBits - 1);
  std::uint64_t high = 0, low = 0;  // the quotient, at most 67 bits
  for (int i = quotientBits - 1; i >= 0; --i) {
    const bool one = compare(n, step) >= 0;
    if (one) n.subtract(step);
    high = (high << 1) | (low >> 63);
    low = (low << 1) | (one ? 1u : 0u);
    step.shiftRightOne();
  }
  return roundTo64(BigInt(high, low), -shift, !n.isZero());
}

// Rounds a 64-bit value to double, to nearest with ties to even, at the
// precision of subnormal doubles where it is that small. False on overflow.
bool extendedToDouble(Extended x, double& result) {
  const int top = x.exponent + 63;  // the value lies in [2^top, 2^(top+1))
  if (top > 1023) return false;
  int dropped = 11;                  // 64 bits down to 53
  if (top < -1022) dropped = -1074 - x.exponent;  // down to units of 2^-1074
  if (dropped > 64) {
    result = 0;
    return true;
  }
  std::uint64_t kept, rest, half;
  if (dropped == 64) {
    kept = 0;
    rest = x.mantissa;
    half = std::uint64_t{1} << 63;
  } else {
    kept = x.mantissa >> dropped;
    rest = x.mantissa & ((std::uint64_t{1} << dropped) - 1);
    half = std::uint64_t{1} << (dropped - 1);
  }
  if (rest > half || (rest == half && (kept & 1u))) ++kept;
  const int exponent = x.exponent + dropped;
  if (kept == (std::uint64_t{1} << 53)) {
    if (top + 1 > 1023) return false;
  }
  result = std::ldexp(static_cast<double>(kept), exponent);
  return true;
}

struct Scanned {
  bool overflow = false;
  double value = 0;
  bool writtenAsInteger = true;  // no point, no exponent
  bool found = false;            // anything of a number at all
  std::size_t end = 0;           // after the number, before any suffix
};

Scanned scanDecimal(std::string_view text, std::size_t i) {
  Scanned s;
  auto skip = [&] {
    while (i < text.size() && isDecimalBlank(text[i])) ++i;
  };
  skip();
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    s.found = true;
    ++i;
  }
  std::uint64_t digits = 0;
  int kept = 0;
  long long power = 0;  // of ten, applied to the kept digits
  bool point = false, significant = false;
  for (;;) {
    skip();
    if (i >= text.size()) break;
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      s.writtenAsInteger = false;
    } else if (isDigit(c)) {
      const int d = c - '0';
      if (significant || d != 0) {
        significant = true;
        if (kept < KeptDigits) {
          digits = digits * 10 + static_cast<std::uint64_t>(d);
          ++kept;
          if (point) --power;
        } else if (!point && power < MaxExponent) {
          ++power;
        }
      } else if (point && power > -MaxExponent) {
        --power;  // a leading zero after the point
      }
    } else {
      break;
    }
    s.found = true;
    ++i;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    s.found = true;
    s.writtenAsInteger = false;
    ++i;
    skip();
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    long long exponent = 0;
    for (;;) {
      skip();
      if (i >= text.size() || !isDigit(text[i])) break;
      exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), MaxExponent);
      ++i;
    }
    power += negativeExponent ? -exponent : exponent;
  }
  s.end = i;
  if (digits == 0) return s;  // zero, and never a negative one
  if (power < MinPower) power = MinPower;
  if (power > MaxPower) power = MaxPower;
  double magnitude = 0;
  if (!extendedToDouble(decimalTo64(digits, static_cast<int>(power)), magnitude)) {
    s.overflow = true;
    magnitude = std::numeric_limits<double>::infinity();
  }
  s.value = negative ? -magnitude : magnitude;
  return s;
}

// Hexadecimal or octal, from the "&". The digits build a 32-bit
// two's-complement integer; digits beyond 32 bits push the oldest ones out,
// so only the last 32 bits count. A prefix without digits reads as 0.
struct Radix {
  std::uint32_t bits = 0;
  std::size_t end = 0;
};
static_assert(sizeof(Radix::bits) * 8 == NumberRadixBits);

Radix scanRadix(std::string_view text, std::size_t i) {
  Radix r;
  ++i;  // the "&"
  unsigned base = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else {
      break;
    }
    if (d >= base) break;
    r.bits = r.bits * base + d;
  }
  if (negative) r.bits = 0u - r.bits;
  r.end = i;
  return r;
}

bool inInteger16(double v) { return v >= -32768.0 && v <= 32767.0; }
bool inInteger32(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }

ParsedNumber refuse(NumberRefusal why, std::size_t next, double real) {
  ParsedNumber r;
  r.refusal = why;
  r.next = next;
  r.real = real;
  return r;
}

}  // namespace

ParsedNumber parseNumberText(std::string_view text, std::size_t start, NumberTarget target) {
  std::size_t i = start;
  while (i < text.size() && isBlank(text[i])) ++i;

  double value = 0;
  bool writtenAsInteger = true;
  bool found = true;
  if (i < text.size() && text[i] == '&') {
    const Radix r = scanRadix(text, i);
    i = r.end;
    const bool longSuffix = i < text.size() && text[i] == '&';
    if ((r.bits >> 16) == 0 && !longSuffix) {
      value = static_cast<std::int16_t>(static_cast<std::uint16_t>(r.bits));
    } else {
      value = static_cast<std::int32_t>(r.bits);
    }
  } else {
    const Scanned s = scanDecimal(text, i);
    i = s.end;
    if (s.overflow) return refuse(NumberRefusal::Overflow, i, s.value);
    value = s.value;
    writtenAsInteger = s.writtenAsInteger;
    // Text without a number takes no suffix: "%" alone is not a number.
    found = s.found;
  }

  if (found && i < text.size()) {
    switch (text[i]) {
      case '!':
      case '#':
        ++i;
        break;
      case '%':
        if (!writtenAsInteger || !inInteger16(value)) return refuse(NumberRefusal::TypeMismatch, i, value);
        ++i;
        break;
      case '&':
        if (!writtenAsInteger || !inInteger32(value)) return refuse(NumberRefusal::TypeMismatch, i, value);
        ++i;
        break;
      default:
        break;
    }
  }
  while (i < text.size() && isBlank(text[i])) ++i;

  ParsedNumber r;
  r.next = i;
  r.real = value;
  if (target == NumberTarget::SingleReal) {
    // 2^128 - 2^103: from here on the nearest float would be infinite.
    const double SingleLimit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (std::fabs(value) >= SingleLimit) return refuse(NumberRefusal::Overflow, i, value);
    r.single = static_cast<float>(value);
    if (r.single == 0) r.single = 0;  // no negative zero
  } else {
    double whole = writtenAsInteger ? value : std::nearbyint(value);  // ties to even
    if (!inInteger16(whole)) return refuse(NumberRefusal::Overflow, i, value);
    r.integer = static_cast<std::int16_t>(whole);
  }
  return r;
}

}  // namespace ircpaint
