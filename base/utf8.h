// The one UTF-8 decoder. How strict it is depends on who reads: the key
// decoder and the converter's checks accept only well-formed UTF-8; host
// file names may hold any bytes, and a byte that starts no sequence is then
// a character of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ircpaint {

enum class Utf8Rule {
  // Well-formed UTF-8 only: no overlong forms, no surrogates, nothing past
  // U+10FFFF.
  Strict,
  // Any lead byte C0..F7 with its continuation bytes; any other byte, or a
  // lead without all its continuation bytes, is the character of its value.
  Lenient,
};

enum class Utf8Status { Character, Invalid, Incomplete };

struct Utf8Step {
  Utf8Status status = Utf8Status::Invalid;
  char32_t code = 0;
  // The bytes the step took: the character's length; for an Invalid step
  // under Strict the bytes that cannot begin a character (at least one); for
  // Incomplete every byte there was.
  std::size_t length = 0;
};

// The first character of bytes, which must not be empty. Under Lenient every
// step is a Character.
Utf8Step decodeUtf8Step(std::string_view bytes, Utf8Rule rule);

// Every character of bytes. Under Strict, the bytes of an Invalid or
// Incomplete step are left out.
std::u32string decodeUtf8(std::string_view bytes, Utf8Rule rule);

// The UTF-8 bytes of one character.
std::string encodeUtf8(char32_t c);

}  // namespace ircpaint
