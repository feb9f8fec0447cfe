// Bitmap fonts for the PNG pictures, read at run time from the font
// packages: the console fonts of the PC (PSF 1 and 2, gzipped or not) and
// GNU Unifont's .hex, whose glyphs are one or two cells wide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ircpaint::convert {

// The fonts the pictures draw with, by what the art is.
enum class PackagedFont {
  Vga8x16,  // code page 437 and ANSI art
  Vga8x8,   // ANSI art made for the VGA's 50-line mode
  Unifont,  // IRC art in Unicode
};

// Where a packaged font lies, and the Debian package that brings it.
struct FontPlace {
  const char* path;
  const char* package;
};
FontPlace fontPlace(PackagedFont font);

class BitmapFont {
 public:
  // One glyph: its rows from the top, each pixel a bit from bit 31 (the
  // leftmost) down, `pixels` wide (at most 32).
  struct Glyph {
    const std::uint32_t* rows = nullptr;
    int pixels = 0;
  };

  // The glyph of a character, where the font has one.
  std::optional<Glyph> glyph(char32_t c) const;
  // The glyph drawn for a character the font lacks: its U+FFFD, else its
  // '?', else none.
  std::optional<Glyph> glyphOrStandIn(char32_t c) const;
  // The size of one cell (a narrow glyph) in pixels.
  int cellWidth() const { return cellWidth_; }
  int cellHeight() const { return height_; }

  // Builders for the readers.
  BitmapFont(int cellWidth, int height) : cellWidth_(cellWidth), height_(height) {}
  // Adds a glyph of height rows; returns its number.
  std::uint32_t addGlyph(const std::uint32_t* rows, int pixels);
  // Gives a character a glyph, in place of any it had.
  void map(char32_t c, std::uint32_t glyphNumber);
  std::uint32_t glyphCount() const { return static_cast<std::uint32_t>(pixels_.size()); }

 private:
  int cellWidth_, height_;
  std::vector<std::uint32_t> rows_;
  std::vector<std::uint8_t> pixels_;
  // By character: the glyph number + 1, 0 where there is none. Plane 0
  // directly, the rest in a sorted list.
  std::vector<std::uint32_t> plane0_;
  std::vector<std::pair<char32_t, std::uint32_t>> beyond_;
  const std::uint32_t* rowsOf(std::uint32_t number) const;
};

// The readers throw FileFailure (model/irc_art.h) for a font that cannot be
// read, its message the whole report.

// A PSF font (version 1 or 2), its bytes already inflated. Its Unicode
// table maps the characters; a font without one is in code page 437's
// order. `name` names the file in the messages.
BitmapFont readPsfFont(std::string_view bytes, const std::string& name);

// A .hex font (GNU Unifont's): a line "XXXX:HEX" per glyph, 32 hex digits
// an 8 x 16 glyph, 64 a 16 x 16 one.
BitmapFont readHexFont(std::string_view text, const std::string& name);

// A font file, .psf, .psf.gz or .hex (a gzipped one by its first bytes,
// whatever its name).
BitmapFont loadFontFile(const std::string& path);

// A packaged font; a missing one names the package to install.
BitmapFont loadPackagedFont(PackagedFont which);

}  // namespace ircpaint::convert
