/*
 * Decodes UTF-8 one character at a time, strictly or leniently, and encodes single characters. The
 * whole-string decoder cuts each step's length off the front of its input, so a step must take at
 * least one byte or the loop would not end. Both step functions read the first byte without a
 * check, which is why the input must not be empty.
 */
#include "base/utf8.h"

namespace ircpaint {

namespace {

Utf8Step strictStep(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {Utf8Status::Character, b0, 1};
  // 80..BF are continuation bytes, C0 and C1 could begin only overlong forms, and F5 upwards would
  // pass U+10FFFF.
  if (b0 < 0xC2 || b0 > 0xF4) return {Utf8Status::Invalid, 0, 1};
  const std::size_t length = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  // The second byte's range rules out overlong forms, surrogates and
  // anything past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 == 0xE0) low = 0xA0;
  if (b0 == 0xED) high = 0x9F;
  if (b0 == 0xF0) low = 0x90;
  if (b0 == 0xF4) high = 0x8F;
  char32_t cp = b0 & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    // Reached only while the bytes so far fit: E2 82 is Incomplete with length 2, but E2 41 is
    // Invalid with length 1, so 41 is read again as a character.
    if (k >= s.size()) return {Utf8Status::Incomplete, 0, k};
    const auto b = static_cast<unsigned char>(s[k]);
    const bool fits = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!fits) return {Utf8Status::Invalid, 0, k};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {Utf8Status::Character, cp, length};
}

Utf8Step lenientStep(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  // F8..FF also pass the E0 test above and would count as three-byte leads.
  if (b >= 0xF8) extra = 0;
  char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
  bool ok = static_cast<std::size_t>(extra) < s.size();
  for (int k = 1; ok && k <= extra; ++k) {
    const auto n = static_cast<unsigned char>(s[static_cast<std::size_t>(k)]);
    if ((n & 0xC0) != 0x80) ok = false;
    c = (c << 6) | (n & 0x3F);
  }
  // Only the lead is taken, so the bytes after it are decoded afresh.
  if (!ok) return {Utf8Status::Character, b, 1};
  return {Utf8Status::Character, c, static_cast<std::size_t>(extra) + 1};
}

}  // namespace

Utf8Step decodeUtf8Step(std::string_view bytes, Utf8Rule rule) {
  return rule == Utf8Rule::Strict ? strictStep(bytes) : lenientStep(bytes);
}

std::u32string decodeUtf8(std::string_view bytes, Utf8Rule rule) {
  std::u32string out;
  while (!bytes.empty()) {
    const Utf8Step step = decodeUtf8Step(bytes, rule);
    if (step.status == Utf8Status::Character) out += step.code;
    bytes.remove_prefix(step.length);
  }
  return out;
}

std::string encodeUtf8(char32_t c) {
  char b[4];
  std::size_t n = 0;
  if (c < 0x80) {
    b[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: the top bits give 3, the low six give 29 hex.
    b[n++] = static_cast<char>(0xC0 | (c >> 6));
    b[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    b[n++] = static_cast<char>(0xE0 | (c >> 12));
    b[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    b[n++] = static_cast<char>(0xF0 | (c >> 18));
    b[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    b[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  return std::string(b, n);
}

}  // namespace ircpaint
