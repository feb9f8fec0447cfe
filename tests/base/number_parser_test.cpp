/*
 * Checks parseNumberText, which turns a piece of text into a number for a single or a 16-bit
 * integer target. A table pairs texts with expected results, and short tests pin down the
 * boundaries of precision and range. The last test feeds random decimals to the parser and to
 * strtod. Where the two disagree, Big and Binary work out in exact integer arithmetic whether
 * rounding twice, first to 64 bits and then to double, explains the difference.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/number_parser.h"

namespace ircpaint {
namespace {

using R = NumberRefusal;
using T = NumberTarget;

// Negative, so it cannot be mistaken for a position in the text; the table test replaces it with
// the text's length.
constexpr int End = -1;  // next is the end of the text

// One row of the table. When refusal is not None, value and next are not compared, so such rows
// just hold 0 there.
struct NumberCase {
  std::string text;
  NumberTarget target;
  NumberRefusal refusal;
  double value;  // for the target: compared as float or as int16
  int next;
};

// GoogleTest prints the parameter of a failed row through this. The target is not printed, so rows
// with the same text, such as the two for "12abc", look alike.
std::ostream& operator<<(std::ostream& os, const NumberCase& c) { return os << '"' << c.text << '"'; }

// Radix numbers that fit 16 bits are read as signed, so &HFFFF is -1, but with the suffix & it is
// 65535. For the integer target halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// Hence 32767.5 becomes 32768 and overflows, while -32768.5 becomes -32768 and still fits.
const NumberCase numberCases[] = {
    // Radix prefixes.
    {"&H46", T::SingleReal, R::None, 70, End},
    {"&h46", T::SingleReal, R::None, 70, End},
    {"&O106", T::SingleReal, R::None, 70, End},
    {"&o106", T::SingleReal, R::None, 70, End},
    {"&106", T::SingleReal, R::None, 70, End},
    {"&HFFFF", T::SingleReal, R::None, -1, End},
    {"&HFFFF&", T::SingleReal, R::None, 65535, End},
    {"&H8000", T::SingleReal, R::None, -32768, End},
    {"&H7FFF", T::SingleReal, R::None, 32767, End},
    {"&H10000", T::SingleReal, R::None, 65536, End},
    {"&HFFFFFFFF", T::SingleReal, R::None, -1, End},
    {"&H-1", T::SingleReal, R::None, -1, End},
    {"&H+1f", T::SingleReal, R::None, 31, End},
    {"&HFFFF%", T::SingleReal, R::None, -1, End},
    {"&H10000%", T::SingleReal, R::TypeMismatch, 0, 0},
    {"&H5 %", T::SingleReal, R::None, 5, 4},  // no blanks before a suffix of a radix number
    {"&8", T::SingleReal, R::None, 0, 1},     // 8 is no octal digit
    // A prefix without digits reads as 0; digits beyond 32 bits push out
    // the oldest, so the last 32 bits count.
    {"&H", T::SingleReal, R::None, 0, End},
    {"&H !", T::SingleReal, R::None, 0, 3},
    {"&O#", T::SingleReal, R::None, 0, End},
    {"&", T::SingleReal, R::None, 0, End},
    {"&H123456789", T::SingleReal, R::None, 0x23456789, End},
    {"&H100000005", T::Integer16, R::None, 5, End},
    {"&O77777777777", T::SingleReal, R::None, -1, End},
    // Decimal forms.
    {"1e2", T::SingleReal, R::None, 100, End},
    {"1D2", T::SingleReal, R::None, 100, End},
    {"1d+2", T::SingleReal, R::None, 100, End},
    {"1E-2", T::SingleReal, R::None, 0.01, End},
    {"1 5", T::SingleReal, R::None, 15, End},
    {"- 3", T::SingleReal, R::None, -3, End},
    {" 1 . 5 e 1", T::SingleReal, R::None, 15, End},
    {"1\r2", T::SingleReal, R::None, 12, End},
    {"\t\n12\t", T::SingleReal, R::None, 12, End},
    {"15               !", T::SingleReal, R::None, 15, End},
    {"15#", T::SingleReal, R::None, 15, End},
    {"1 %", T::SingleReal, R::None, 1, End},
    {"E5", T::SingleReal, R::None, 0, End},
    {"", T::SingleReal, R::None, 0, End},
    {"   ", T::SingleReal, R::None, 0, End},
    {".", T::SingleReal, R::None, 0, End},
    {"-", T::SingleReal, R::None, 0, End},
    {"%", T::SingleReal, R::None, 0, 0},  // no number, so no suffix either
    {"1.2.3", T::SingleReal, R::None, 1.2, 3},
    {"12abc", T::SingleReal, R::None, 12, 2},
    {"12 abc", T::SingleReal, R::None, 12, 3},
    {"1+5", T::SingleReal, R::None, 1, 1},
    {"5,", T::SingleReal, R::None, 5, 1},
    {"70 %x", T::SingleReal, R::None, 70, 4},
    {"0.0000000000000000000000000000001e31", T::SingleReal, R::None, 1, End},
    {"1" + std::string(400, '0') + "e-400", T::SingleReal, R::None, 1, End},
    {"0e99999", T::SingleReal, R::None, 0, End},
    {"1e-99999999", T::SingleReal, R::None, 0, End},
    // Type suffixes.
    {"70%", T::SingleReal, R::None, 70, End},
    {"-32768%", T::SingleReal, R::None, -32768, End},
    {"32768%", T::SingleReal, R::TypeMismatch, 0, 0},
    {"1.5%", T::SingleReal, R::TypeMismatch, 0, 0},
    {"1E1%", T::SingleReal, R::TypeMismatch, 0, 0},
    {"70&", T::SingleReal, R::None, 70, End},
    {"1E1&", T::SingleReal, R::TypeMismatch, 0, 0},
    {"1.0&", T::SingleReal, R::TypeMismatch, 0, 0},
    {"2147483647&", T::SingleReal, R::None, 2147483647.0, End},
    {"-2147483648&", T::SingleReal, R::None, -2147483648.0, End},
    {"2147483648&", T::SingleReal, R::TypeMismatch, 0, 0},
    // Overflow.
    {"1e39", T::SingleReal, R::Overflow, 0, 0},
    {"1e400", T::SingleReal, R::Overflow, 0, 0},
    {"-1e400", T::SingleReal, R::Overflow, 0, 0},
    {"1e99999999", T::SingleReal, R::Overflow, 0, 0},
    {"3.4028235E38", T::SingleReal, R::None, FLT_MAX, End},
    {"3.4028236E38", T::SingleReal, R::Overflow, 0, 0},
    {"1e400%", T::SingleReal, R::Overflow, 0, 0},  // the value fails before the suffix
    // The single boundary of the size prompts.
    {"70.000001", T::SingleReal, R::None, 70, End},
    {"70.000004", T::SingleReal, R::None, 70.000004, End},
    // The 16-bit integer target of file items.
    {"12abc", T::Integer16, R::None, 12, 2},
    {"abc", T::Integer16, R::None, 0, 0},
    {"2.5", T::Integer16, R::None, 2, End},
    {"3.5", T::Integer16, R::None, 4, End},
    {"-2.5", T::Integer16, R::None, -2, End},
    {"0.5000001", T::Integer16, R::None, 1, End},
    {"1E2", T::Integer16, R::None, 100, End},
    {"&H1F", T::Integer16, R::None, 31, End},
    {"&HFFFF", T::Integer16, R::None, -1, End},
    {"&HFFFF&", T::Integer16, R::Overflow, 0, 0},
    {"32767", T::Integer16, R::None, 32767, End},
    {"-32768", T::Integer16, R::None, -32768, End},
    {"32768", T::Integer16, R::Overflow, 0, 0},
    {"-32769", T::Integer16, R::Overflow, 0, 0},
    {"32767.5", T::Integer16, R::Overflow, 0, 0},
    {"-32768.5", T::Integer16, R::None, -32768, End},
    {"32768%", T::Integer16, R::TypeMismatch, 0, 0},
    {"1e39", T::Integer16, R::Overflow, 0, 0},
    {"00000000000000000000000012", T::Integer16, R::None, 12, End},
};

class NumberTextTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTable, ReadsAsWritten) {
  const NumberCase& c = GetParam();
  const ParsedNumber r = parseNumberText(c.text, 0, c.target);
  // Fatal on a mismatch, because the number and the end position mean nothing to a row that
  // expected the other outcome.
  ASSERT_EQ(r.refusal, c.refusal);
  if (c.refusal != R::None) return;
  if (c.target == T::SingleReal) {
    // Narrowing the row's double gives the nearest single, so a row can be written in decimal,
    // such as 0.01, and still be compared exactly.
    EXPECT_EQ(r.single, static_cast<float>(c.value));
  } else {
    EXPECT_EQ(r.integer, static_cast<std::int16_t>(c.value));
  }
  EXPECT_EQ(r.next, c.next == End ? c.text.size() : static_cast<std::size_t>(c.next));
}

// Without a name generator the rows are named by index, so inserting one renumbers the tests after
// it.
INSTANTIATE_TEST_SUITE_P(Cases, NumberTextTable, ::testing::ValuesIn(numberCases));

// The result's next counts from the beginning of the whole text, not from the start position: the
// number ends before index 5, the blank there is skipped, and 6 is the comma.
TEST(NumberText, StartsAtTheGivenPosition) {
  const ParsedNumber r = parseNumberText("xx 42 , 7", 2, T::Integer16);
  EXPECT_EQ(r.integer, 42);
  EXPECT_EQ(r.next, 6u);
}

// Singles near 70 are 2^-17 apart, about 0.0000076. An excess of 0.000001 is under half of that
// and vanishes, while 0.000004 is just over half and reaches the next single.
TEST(NumberText, SingleBoundaryOfSizePrompt) {
  EXPECT_EQ(parseNumberText("70.000001", 0, T::SingleReal).single, 70.0f);
  EXPECT_GT(parseNumberText("70.000004", 0, T::SingleReal).single, 70.0f);
}

TEST(NumberText, DigitsBeyondTheEighteenthCountOnlyForMagnitude) {
  // 22 integer digits: the last four are read as zeros.
  const ParsedNumber r = parseNumberText("1234567890123456789012", 0, T::SingleReal);
  EXPECT_EQ(r.real, 1234567890123456780000.0);
  // A long fraction keeps 18 significant digits.
  EXPECT_EQ(parseNumberText("0.1234567890123456789999", 0, T::SingleReal).real, 0.123456789012345678);
}

// Underflow is no refusal. The smallest double is about 4.94e-324, so 5e-324 rounds to it, and
// 2e-324, below half of it, rounds to 0. 1e-40 is still a subnormal single, but 1e-50 is too small
// even for that.
TEST(NumberText, TinyValuesGoToTheNearestSmallValueOrZero) {
  EXPECT_EQ(parseNumberText("5e-324", 0, T::SingleReal).real, std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(parseNumberText("2e-324", 0, T::SingleReal).real, 0.0);
  EXPECT_EQ(parseNumberText("1e-40", 0, T::SingleReal).single, 1e-40f);
  const ParsedNumber tiny = parseNumberText("-1e-50", 0, T::SingleReal);
  EXPECT_EQ(tiny.refusal, R::None);
  // Negative zero compares equal to 0.0f, so this accepts either sign.
  EXPECT_EQ(tiny.single, 0.0f);
}

TEST(NumberText, DoubleOverflowBoundary) {
  // 2^1024 - 2^970 is about 1.7976931348623158e308.
  EXPECT_EQ(parseNumberText("1.7976931348623157e308", 0, T::SingleReal).real, DBL_MAX);
  // The double is finite and stays readable in real; the refusal comes from the single target,
  // which ends near 3.4e38.
  EXPECT_EQ(parseNumberText("1.7976931348623157e308", 0, T::SingleReal).refusal, R::Overflow);
  EXPECT_TRUE(std::isinf(parseNumberText("1.7976931348623159e308", 0, T::SingleReal).real));
}

// ---- The comparison against the C library ---------------------------------

// An unsigned integer for exact comparisons, independent of the one the
// parser uses: 32-bit limbs, least significant first.
struct Big {
  // Zero is the empty vector, and the last limb is never zero in a well-formed number. Both cmp
  // and bits depend on that.
  std::vector<std::uint32_t> d;
  explicit Big(std::uint64_t v = 0) {
    // Takes the low half first: 2^32 + 5 becomes the limbs 5, 1.
    for (; v; v >>= 32) d.push_back(static_cast<std::uint32_t>(v));
  }
  void trim() {
    while (!d.empty() && d.back() == 0) d.pop_back();
  }
  // A limb times m plus the carry stays below 2^64, so c cannot overflow; its low half is the new
  // limb and its high half moves on.
  void mul(std::uint32_t m) {
    std::uint64_t c = 0;
    for (auto& x : d) {
      c += static_cast<std::uint64_t>(x) * m;
      x = static_cast<std::uint32_t>(c);
      c >>= 32;
    }
    if (c) d.push_back(static_cast<std::uint32_t>(c));
  }
  void shl(int n) {
    for (; n >= 32; n -= 32) d.insert(d.begin(), 0);
    // Needed because the loop below would otherwise shift a 32-bit limb by 32, which is undefined.
    if (n == 0) return;
    std::uint32_t c = 0;
    for (auto& x : d) {
      const std::uint32_t nc = x >> (32 - n);
      x = (x << n) | c;
      c = nc;
    }
    if (c) d.push_back(c);
  }
  void add(const Big& o) {
    std::uint64_t c = 0;
    if (d.size() < o.d.size()) d.resize(o.d.size(), 0);
    for (std::size_t i = 0; i < d.size(); ++i) {
      c += static_cast<std::uint64_t>(d[i]) + (i < o.d.size() ? o.d[i] : 0);
      d[i] = static_cast<std::uint32_t>(c);
      c >>= 32;
    }
    if (c) d.push_back(static_cast<std::uint32_t>(c));
  }
  void sub(const Big& o) {  // *this >= o
    std::int64_t b = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
      // Signed 64-bit arithmetic lets t go negative, which marks a borrow. For 2^32 - 1 the low
      // limb gives 0 - 1 = -1, stored as 4294967295 with a borrow of 1, and the upper limb becomes
      // 0 and is trimmed.
      std::int64_t t = static_cast<std::int64_t>(d[i]) - (i < o.d.size() ? o.d[i] : 0) - b;
      b = t < 0 ? 1 : 0;
      d[i] = static_cast<std::uint32_t>(t + (b << 32));
    }
    trim();
  }
  // The position of the highest set bit, counted from 1: 2^32 has the limbs 0, 1 and gives 32 + 1
  // = 33.
  int bits() const {
    if (d.empty()) return 0;
    int n = static_cast<int>(d.size() - 1) * 32;
    for (std::uint32_t top = d.back(); top; top >>= 1) ++n;
    return n;
  }
  // The number with more limbs is the larger, which holds only without leading zero limbs. At
  // equal length the highest differing limb decides.
  friend int cmp(const Big& a, const Big& b) {
    if (a.d.size() != b.d.size()) return a.d.size() < b.d.size() ? -1 : 1;
    for (std::size_t i = a.d.size(); i-- > 0;)
      if (a.d[i] != b.d[i]) return a.d[i] < b.d[i] ? -1 : 1;
    return 0;
  }
};

// A binary number n * 2^k.
struct Binary {
  Big n;
  int k;
};

Binary binaryOf(double x) {  // x > 0, infinity read as 2^1024
  // With infinity as 2^1024, the midpoint between it and DBL_MAX is the point from which doubles
  // overflow.
  if (std::isinf(x)) return {Big(1), 1024};
  int e;
  const double m = std::frexp(x, &e);
  // frexp gives m in [0.5, 1), and a double has at most 53 significant bits, so m * 2^53 is a
  // whole number and nothing is lost. 1.0 becomes 2^52 * 2^-52.
  return {Big(static_cast<std::uint64_t>(std::ldexp(m, 53))), e - 53};
}

// Brings both to the smaller exponent without changing their values, so that their n can be added
// or subtracted directly: 1 * 2^3 beside 1 * 2^0 becomes 8 * 2^0.
void align(Binary& a, Binary& b) {
  if (a.k > b.k) {
    a.n.shl(a.k - b.k);
    a.k = b.k;
  } else if (b.k > a.k) {
    b.n.shl(b.k - a.k);
    b.k = a.k;
  }
}

// The sign of digits * 10^power - b.
int compareDecimal(std::uint64_t digits, int power, Binary b) {
  // Negative powers are moved to the other side as factors, which leaves two whole numbers. For 5
  // * 10^-1 against 1 * 2^-1, the right side becomes 1 * 10 and the left 5 * 2, so they are equal.
  Big left(digits);
  for (int i = 0; i < power; ++i) left.mul(10);
  for (int i = 0; i < -power; ++i) b.n.mul(10);
  if (b.k >= 0) {
    b.n.shl(b.k);
  } else {
    left.shl(-b.k);
  }
  return cmp(left, b.n);
}

// True when digits * 10^power is not the midpoint of the doubles a and b but
// rounds to it at 64 significant bits: the one case in which rounding to 64
// bits first and then to double gives another double than rounding once.
bool isDoubleRoundingTie(std::uint64_t digits, int power, double a, double b) {
  Binary x = binaryOf(a), y = binaryOf(b);
  align(x, y);
  // The lower exponent does the halving: with n of 4 and 5 at k = 0, the sum 9 at k = -1 is 4.5.
  Binary mid{x.n, x.k - 1};
  mid.n.add(y.n);
  // An exact midpoint goes to the even double whether it is rounded once or twice, so it cannot
  // excuse a difference.
  if (compareDecimal(digits, power, mid) == 0) return false;
  // Half a unit in the 64th bit of the midpoint.
  const int top = mid.n.bits() - 1 + mid.k;
  // The leading bit is worth 2^top and the 64th bit 2^(top - 63), so half of that is 2^(top - 64).
  Binary half{Big(1), top - 64};
  // Both start as mid and are aligned with half, so they end at the same exponent and one
  // halfAligned serves the subtraction and the addition.
  Binary low = mid, high = mid;
  align(low, half);
  align(high, half);
  Binary halfAligned = half;
  align(halfAligned, low);
  low.n.sub(halfAligned.n);
  high.n.add(halfAligned.n);
  // The ends belong to the range: the midpoint needs far fewer than 64 bits, so its 64th bit is 0
  // and a tie at either end goes to it as the even neighbour.
  return compareDecimal(digits, power, low) >= 0 && compareDecimal(digits, power, high) <= 0;
}

TEST(NumberText, AgreesWithTheCLibraryExceptOnDoubleRoundingTies) {
  // The fixed seed and plain remainders, instead of library distributions, give the same texts
  // with every standard library.
  std::mt19937_64 random(20240611);
  int ties = 0;
  for (int round = 0; round < 100000; ++round) {
    // At most 18 digits, since the parser reads further ones as zeros; they also fit in 64 bits.
    const int length = 1 + static_cast<int>(random() % 18);
    std::string digitText;
    for (int i = 0; i < length; ++i) {
      digitText += static_cast<char>('0' + (i == 0 ? 1 + random() % 9 : random() % 10));
    }
    const std::uint64_t digits = std::stoull(digitText);
    const int pointAt = static_cast<int>(random() % (length + 1));
    // Powers over the whole double range and a little beyond both ends.
    const int power = static_cast<int>(random() % 680) - 350;
    // Makes up for the digits behind the point, so that the text equals digits * 10^power: 12345
    // with the point after 2 digits and power 4 is written 12.345E7.
    const int exponent = power + (length - pointAt);
    const bool negative = random() % 2;
    const std::string text = (negative ? "-" : "") + digitText.substr(0, pointAt) + "." +
                             digitText.substr(pointAt) + "E" + std::to_string(exponent);
    SCOPED_TRACE(text);

    errno = 0;
    const double expected = std::strtod(text.c_str(), nullptr);
    const ParsedNumber single = parseNumberText(text, 0, T::SingleReal);
    const double got = single.real;
    ASSERT_EQ(single.next, text.size());

    if (got != expected) {
      // Compares magnitudes, since digits carries no sign and Big is unsigned.
      ASSERT_TRUE(isDoubleRoundingTie(digits, power, std::fabs(got), std::fabs(expected)))
          << "got " << got << ", expected " << expected;
      ++ties;
    }
    const bool doubleOverflow = std::isinf(got);
    // 2^128 - 2^103 lies halfway between FLT_MAX and 2^128. A tie there rounds up out of range,
    // hence >= and not >.
    if (doubleOverflow || std::fabs(got) >= std::ldexp(1.0, 128) - std::ldexp(1.0, 103)) {
      EXPECT_EQ(single.refusal, R::Overflow);
    } else {
      ASSERT_EQ(single.refusal, R::None);
      // The single must come from the parsed double, not from the text directly, so the rounding
      // steps have to stay in that order.
      EXPECT_EQ(single.single, static_cast<float>(got));
    }
  }
  // The seed gives a good number of ties; each was checked above.
  EXPECT_GT(ties, 0);
  std::printf("double-rounding ties: %d\n", ties);
}

}  // namespace
}  // namespace ircpaint
