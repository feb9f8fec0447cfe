// The glyphs of the PC character set (code page 437) in Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ircpaint::pc {

// Unicode character of each code: the graphic glyphs for the control codes
// (1 is U+263A), U+2302 for 127, U+0020 for 0 and U+00A0 for 255.
char32_t cp437ToUnicode(std::uint8_t code);

// The character the screen shows for a code: 0 and 255 show as a plain
// blank.
char32_t cp437ShownCharacter(std::uint8_t code);

// UTF-8 text of the glyph the screen shows for a code; 0 and 255 show as a
// plain blank.
std::string_view cp437Glyph(std::uint8_t code);

// The code 1..255 whose glyph is the given character, if there is one (a
// blank is 32, a no-break space 255).
std::optional<std::uint8_t> unicodeToCp437(char32_t c);

// The code 128..255 whose glyph is the given character, if there is one.
std::optional<std::uint8_t> unicodeToCp437High(char32_t c);

// A letter in the form names are compared in: A..Z for a..z, and the
// capital of each small letter whose capital code page 437 also has
// (é as É, ñ as Ñ, σ as Σ ...); every other character is itself.
char32_t foldLetterCase(char32_t c);

}  // namespace ircpaint::pc
