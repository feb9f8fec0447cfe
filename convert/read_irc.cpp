// Reading IRC text into cells: the editor's export for /play, whose every
// cell has the same layout, and any other IRC text by the clients' rules,
// in code-page-437 bytes or in UTF-8.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "convert/colours.h"
#include "convert/convert.h"
#include "pc/cp437.h"

namespace ircpaint::convert {

namespace {

// A control byte of the text, kept apart from a glyph of the same code:
// in UTF-8 text U+2665 is the glyph 3, the byte 3 a colour code.
constexpr int Control = 256;
constexpr int ColourCode = Control + 3;
constexpr int ResetCode = Control + 15;
constexpr int Cr = Control + 13;
constexpr int Lf = Control + 10;

struct Unit {
  int value;  // a glyph code 0..255, or Control + a control byte
  int line;
  int column;
};

bool isDigit(int v) { return v >= '0' && v <= '9'; }

// Code-page-437 bytes: a byte is its own glyph, but for the codes a client
// acts on.
std::vector<Unit> unitsOfBytes(std::string_view bytes) {
  std::vector<Unit> units;
  units.reserve(bytes.size());
  int line = 1, column = 0;
  for (const char c : bytes) {
    const int b = static_cast<unsigned char>(c);
    ++column;
    const bool control = b == 3 || b == 15 || b == 13 || b == 10;
    units.push_back({control ? Control + b : b, line, column});
    if (b == 10) ++line, column = 0;
  }
  return units;
}

// One UTF-8 character at i, or -1 where the bytes are no UTF-8.
char32_t decodeAt(std::string_view text, std::size_t& i) {
  const Utf8Step step = decodeUtf8Step(text.substr(i), Utf8Rule::Strict);
  if (step.status != Utf8Status::Character) return static_cast<char32_t>(-1);
  i += step.length;
  return step.code;
}

bool utf8Above127(std::string_view text) {
  bool above = false;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = decodeAt(text, i);
    if (c == static_cast<char32_t>(-1)) return false;
    above = above || c > 127;
  }
  return above;
}

// UTF-8 text: each glyph back to its code. Style codes that leave the
// colours alone (bold, italics, underline, strike-through, monospace) are
// dropped.
std::vector<Unit> unitsOfUtf8(std::string_view text) {
  std::vector<Unit> units;
  int line = 1, column = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = decodeAt(text, i);
    ++column;
    auto fail = [&](const std::string& what) { throw BadInput(line, column, "column", what); };
    if (c == static_cast<char32_t>(-1)) fail("the bytes are no UTF-8");
    if (c == 2 || c == 0x1D || c == 0x1E || c == 0x1F || c == 0x11) continue;
    if (c == 3 || c == 15 || c == 13 || c == 10) {
      units.push_back({Control + static_cast<int>(c), line, column});
      if (c == 10) ++line, column = 0;
      continue;
    }
    if (c < 32) fail("the control code " + std::to_string(c) + " is no colour code the converter reads");
    const auto code = pc::unicodeToCp437(c);
    if (!code) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
      fail(std::string("the character ") + hex + " has no code in code page 437");
    }
    units.push_back({*code, line, column});
  }
  return units;
}

class IrcReader {
 public:
  explicit IrcReader(std::vector<Unit> units) : units_(std::move(units)), fromIrc_(editorColoursOfIrc()) {
    // An export whose CR LF became LF: then every LF ends a line.
    bool crlf = false, lf = false;
    for (std::size_t i = 0; i < units_.size(); ++i) {
      if (units_[i].value == Lf) {
        lf = true;
        crlf = crlf || (i > 0 && units_[i - 1].value == Cr);
      }
    }
    lfEnds_ = lf && !crlf;
  }

  Art read() {
    if (!readLayout()) {
      art_ = Art{};
      line_ = 1;
      cells_ = 0;
      fullWidth_ = fullHeight_ = 0;
      readByClientRules();
    }
    if (art_.width == 0) throw BadInput(1, 1, "cell", "the file holds no art: no line has a character");
    // Shorter lines are filled out with blank cells in the default colours.
    for (int y = 1; y <= art_.height; ++y) {
      for (int x = lineCells_[y - 1] + 1; x <= art_.width; ++x) {
        art_.cells.fore(x, y) = BlankFore;
        art_.cells.back(x, y) = BlankBack;
        art_.cells.chr(x, y) = BlankChar;
      }
    }
    return art_;
  }

 private:
  // The length of a line end at i, 0 where there is none.
  std::size_t lineEndAt(std::size_t i) const {
    if (i >= units_.size()) return 0;
    if (lfEnds_) return units_[i].value == Lf ? 1 : 0;
    return units_[i].value == Cr && i + 1 < units_.size() && units_[i + 1].value == Lf ? 2 : 0;
  }
  int valueAt(std::size_t i) const { return i < units_.size() ? units_[i].value : -1; }

  // The editor's export: every cell ^C fore , back CHAR ^O, every line at
  // least one cell. The cell's character may be any code, a digit, a comma
  // or a control code too, as its place tells it. False where the text
  // does not follow that layout throughout.
  bool readLayout() {
    std::size_t i = 0;
    while (i < units_.size()) {
      while (true) {
        if (const std::size_t end = lineEndAt(i)) {
          i += end;
          break;
        }
        if (i >= units_.size()) break;
        if (valueAt(i) != ColourCode) return false;
        std::size_t p = i + 1;
        int fore = 0, digits = 0;
        while (digits < 2 && isDigit(valueAt(p))) fore = fore * 10 + valueAt(p++) - '0', ++digits;
        if (digits == 0 || valueAt(p) != ',') return false;
        ++p;
        // One digit of background when the cell ends right after the
        // character; else two.
        auto endsCell = [&](std::size_t at) {
          return valueAt(at) == ResetCode &&
                 (at + 1 >= units_.size() || valueAt(at + 1) == ColourCode || lineEndAt(at + 1) != 0);
        };
        int back;
        std::size_t chr;
        if (isDigit(valueAt(p)) && p + 1 < units_.size() && endsCell(p + 2)) {
          back = valueAt(p) - '0';
          chr = p + 1;
        } else if (isDigit(valueAt(p)) && isDigit(valueAt(p + 1)) && p + 2 < units_.size() && endsCell(p + 3)) {
          back = (valueAt(p) - '0') * 10 + valueAt(p + 1) - '0';
          chr = p + 2;
        } else {
          return false;
        }
        if (cells_ >= MaxArtWidth || line_ > MaxArtHeight) return false;
        putCell(pcColour(fore, BlankFore), pcColour(back, BlankBack), valueAt(chr) % Control);
        i = chr + 2;
      }
      if (cells_ == 0) return false;
      endLine();
    }
    return true;
  }

  void readByClientRules() {
    std::size_t i = 0;
    resetColours();
    bool lineHasUnits = false;
    while (i < units_.size()) {
      if (const std::size_t end = lineEndAt(i)) {
        endLine();
        lineHasUnits = false;
        i += end;
        continue;
      }
      const int v = units_[i++].value;
      lineHasUnits = true;
      if (v == ColourCode) {
        i = readCode(i);
      } else if (v == ResetCode) {
        resetColours();
      } else {
        // Past the size an art can have, the cells are only counted, so the
        // fault can give the whole size.
        if (!tooLarge_ && line_ > MaxArtHeight) {
          tooLarge_ = BadInput(line_, cells_ + 1, "cell", "the art has more than " + std::to_string(MaxArtHeight) + " lines");
        } else if (!tooLarge_ && cells_ >= MaxArtWidth) {
          tooLarge_ = BadInput(line_, cells_ + 1, "cell", "the line has more than " + std::to_string(MaxArtWidth) + " characters");
        }
        if (line_ > MaxArtHeight || cells_ >= MaxArtWidth) {
          ++cells_;
        } else {
          putCell(fore_, back_, v % Control);
        }
      }
    }
    if (lineHasUnits) endLine();
    if (tooLarge_) {
      throw tooLarge_->adding(": the art is " + std::to_string(fullWidth_) + " x " + std::to_string(fullHeight_) +
                              " cells, and an art holds at most " + std::to_string(MaxArtWidth) + " x " +
                              std::to_string(MaxArtHeight));
    }
  }

  [[noreturn]] void fail(const std::string& what) const { throw BadInput(line_, cells_ + 1, "cell", what); }

  void resetColours() {
    fore_ = BlankFore;
    back_ = BlankBack;
  }

  // Up to two digits; -1 when there is none.
  int readNumber(std::size_t& i) const {
    int n = -1;
    for (int k = 0; k < 2 && isDigit(valueAt(i)); ++k, ++i) n = (n < 0 ? 0 : n * 10) + valueAt(i) - '0';
    return n;
  }

  // The editor colour of an IRC code: 0..15 by the editor's map, 16..98 the
  // nearest of those by the IRC palette, 99 the client's own colour.
  std::int16_t pcColour(int irc, std::int16_t own) const {
    if (irc == 99) return own;
    return fromIrc_[static_cast<std::size_t>(nearestBasicIrcColour(irc))];
  }

  // After a Ctrl+C: a foreground, then a background only after a comma that
  // follows a foreground; a Ctrl+C without digits ends the colours.
  std::size_t readCode(std::size_t i) {
    const int fore = readNumber(i);
    const bool commaDigit = valueAt(i) == ',' && isDigit(valueAt(i + 1));
    if (fore < 0) {
      // ",5" here would be read by a client as text: the background was
      // meant but cannot stand without a foreground.
      if (commaDigit) fail("a colour code (Ctrl+C) gives a background without a foreground");
      resetColours();
      return i;
    }
    fore_ = pcColour(fore, BlankFore);
    if (commaDigit) {
      ++i;
      back_ = pcColour(readNumber(i), BlankBack);
    }
    return i;
  }

  void putCell(std::int16_t fore, std::int16_t back, int code) {
    ++cells_;
    art_.cells.fore(cells_, line_) = fore;
    art_.cells.back(cells_, line_) = back;
    art_.cells.chr(cells_, line_) = static_cast<std::int16_t>(code);
  }

  // IRC colours end with the line. Empty lines past the last row of the
  // art are no part of it.
  void endLine() {
    if (cells_ > 0) fullHeight_ = line_;
    if (cells_ > fullWidth_) fullWidth_ = cells_;
    if (line_ <= MaxArtHeight) {
      if (cells_ > MaxArtWidth) cells_ = MaxArtWidth;
      lineCells_[line_ - 1] = cells_;
      if (cells_ > 0) art_.height = static_cast<std::int16_t>(line_);
      if (cells_ > art_.width) art_.width = static_cast<std::int16_t>(cells_);
    }
    ++line_;
    cells_ = 0;
    resetColours();
  }

  std::vector<Unit> units_;
  std::array<std::int16_t, 16> fromIrc_;
  bool lfEnds_ = false;
  std::optional<BadInput> tooLarge_;
  int fullWidth_ = 0;
  int fullHeight_ = 0;
  Art art_;
  int line_ = 1;
  int cells_ = 0;
  int lineCells_[MaxArtHeight] = {};
  std::int16_t fore_ = BlankFore;
  std::int16_t back_ = BlankBack;
};

}  // namespace

Art readExport(std::string_view bytes, TextKind kind) {
  if (kind == TextKind::Guess) kind = utf8Above127(bytes) ? TextKind::Utf8 : TextKind::Cp437;
  return IrcReader(kind == TextKind::Utf8 ? unitsOfUtf8(bytes) : unitsOfBytes(bytes)).read();
}

}  // namespace ircpaint::convert
