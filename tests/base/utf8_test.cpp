/*
 * Checks the UTF-8 decoder at two levels: a table-driven test looks at the first step over a byte
 * string, with its status, length and code, and a second test at the text that whole strings give.
 * Both use the strict and the lenient rule, which part ways on malformed bytes: strict reports or
 * drops them, lenient makes characters of them.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ircpaint {
namespace {

struct StepCase {
  const char* name;
  std::string_view bytes;
  Utf8Rule rule;
  Utf8Status status;
  char32_t code;
  // Bytes the step takes, also when it fails: E2 96 followed by Z gives 2, which leaves the Z for
  // the next step.
  std::size_t length;
};

TEST(Utf8, FirstStepByEachRule) {
  using enum Utf8Status;
  const StepCase cases[] = {
      {"ASCII", "A", Utf8Rule::Strict, Character, U'A', 1},
      {"two bytes", "\xC3\xA9", Utf8Rule::Strict, Character, U'\u00E9', 2},
      {"three bytes", "\xE2\x96\x88", Utf8Rule::Strict, Character, U'\u2588', 3},
      {"four bytes", "\xF0\x9F\x98\x80", Utf8Rule::Strict, Character, U'\U0001F600', 4},
      {"overlong lead", "\xC0\xAF", Utf8Rule::Strict, Invalid, 0, 1},
      {"surrogate", "\xED\xA0\x80", Utf8Rule::Strict, Invalid, 0, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", Utf8Rule::Strict, Invalid, 0, 1},
      {"stray continuation", "\x80", Utf8Rule::Strict, Invalid, 0, 1},
      {"cut after a good byte", "\xE2\x96", Utf8Rule::Strict, Incomplete, 0, 2},
      {"bad third byte", "\xE2\x96Z", Utf8Rule::Strict, Invalid, 0, 2},
      {"lenient overlong", "\xC0\xAF", Utf8Rule::Lenient, Character, U'/', 2},
      {"lenient stray byte", "\x80", Utf8Rule::Lenient, Character, 0x80, 1},
      {"lenient cut", "\xE2\x96", Utf8Rule::Lenient, Character, 0xE2, 1},
      {"lenient bad continuation", "\xC3Z", Utf8Rule::Lenient, Character, 0xC3, 1},
      {"lenient F8", "\xF8\x80", Utf8Rule::Lenient, Character, 0xF8, 1},
  };
  for (const StepCase& c : cases) {
    const Utf8Step step = decodeUtf8Step(c.bytes, c.rule);
    EXPECT_EQ(step.status, c.status) << c.name;
    EXPECT_EQ(step.length, c.length) << c.name;
    // The code is compared for characters only; the 0 in the other rows just fills the field.
    if (c.status == Character) {
      EXPECT_EQ(step.code, c.code) << c.name;
    }
  }
}

TEST(Utf8, WholeTextByEachRule) {
  EXPECT_EQ(decodeUtf8("a\xC3\xA9\x80z", Utf8Rule::Strict), U"a\u00E9z");
  // The stray 80 after the two-byte é is left out by the strict rule and kept as U+0080 here.
  EXPECT_EQ(decodeUtf8("a\xC3\xA9\x80z", Utf8Rule::Lenient), U"a\u00E9\u0080z");
  EXPECT_EQ(decodeUtf8("", Utf8Rule::Strict), U"");
}

}  // namespace
}  // namespace ircpaint
