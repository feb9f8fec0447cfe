// For the converter's tests: an IRC text reader of the tests' own, a UTF-8
// check, and the converter run on files of a temporary drive.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "convert/cli/convert.h"
#include "convert/model/irc_art.h"
#include "convert/read/readers.h"
#include "convert/write/writers.h"
#include "files/files_fixture.h"
#include "files/irc_colors.h"
#include "support/convert_in_memory.h"

namespace ircpaint::convert_test {

// One cell as an IRC client shows it: colour code numbers (-1 the client's
// own colours, 0x1000000 + RGB a hex colour), a character and attributes
// (the bits of convert::Attribute).
struct IrcCell {
  int fore = -1;
  int back = -1;
  char32_t ch = 0;
  int attributes = 0;
  bool operator==(const IrcCell&) const = default;
};

// Decodes UTF-8; throws on a malformed sequence.
inline std::vector<char32_t> decodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  for (std::string_view rest = text; !rest.empty();) {
    const Utf8Step step = decodeUtf8Step(rest, Utf8Rule::Strict);
    if (step.status != Utf8Status::Character) {
      throw std::runtime_error("bad UTF-8 at byte " + std::to_string(text.size() - rest.size()));
    }
    out.push_back(step.code);
    rest.remove_prefix(step.length);
  }
  return out;
}

inline bool isUtf8(const std::string& text) {
  try {
    decodeUtf8(text);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// IRC text as a client reads it: Ctrl+C with up to two digits and, after
// them, a comma with up to two more (99 the client's own colour); a bare
// Ctrl+C or Ctrl+O drops the colours, Ctrl+O the attributes too; Ctrl+D
// with six hex digits and optionally a comma and six more; Ctrl+B, ], _, ^,
// Q and V toggle attributes; colours start afresh on each line. Lines end
// with LF or CR LF.
inline std::vector<std::vector<IrcCell>> parseIrc(const std::string& text) {
  std::vector<std::vector<IrcCell>> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end > start && text[end - 1] == '\r' ? end - 1 - start : end - start;
    const std::vector<char32_t> chars = decodeUtf8(text.substr(start, length));
    std::vector<IrcCell> line;
    int fore = -1, back = -1, attributes = 0;
    auto digits = [&](std::size_t& i) {
      int n = -1;
      for (int k = 0; k < 2 && i < chars.size() && chars[i] >= U'0' && chars[i] <= U'9'; ++k, ++i) {
        n = (n < 0 ? 0 : n * 10) + static_cast<int>(chars[i] - U'0');
      }
      return n == 99 ? -1 : n;
    };
    auto hex = [&](std::size_t at) {
      int v = 0;
      for (std::size_t k = 0; k < 6; ++k) {
        if (at + k >= chars.size()) return -1;
        const char32_t c = chars[at + k];
        const int h = c >= U'0' && c <= U'9' ? static_cast<int>(c - U'0') : c >= U'A' && c <= U'F' ? static_cast<int>(c - U'A' + 10) : c >= U'a' && c <= U'f' ? static_cast<int>(c - U'a' + 10) : -1;
        if (h < 0) return -1;
        v = v * 16 + h;
      }
      return 0x1000000 | v;
    };
    for (std::size_t i = 0; i < chars.size();) {
      const char32_t c = chars[i++];
      if (c == 3) {
        if (i >= chars.size() || chars[i] < U'0' || chars[i] > U'9') {
          fore = back = -1;
          continue;
        }
        fore = digits(i);
        if (i + 1 < chars.size() && chars[i] == U',' && chars[i + 1] >= U'0' && chars[i + 1] <= U'9') {
          ++i;
          back = digits(i);
        }
      } else if (c == 4) {
        const int f = hex(i);
        if (f < 0) {
          fore = back = -1;
          continue;
        }
        fore = f;
        i += 6;
        if (i < chars.size() && chars[i] == U',' && hex(i + 1) >= 0) {
          back = hex(i + 1);
          i += 7;
        }
      } else if (c == 15) {
        fore = back = -1;
        attributes = 0;
      } else if (c == 2) {
        attributes ^= 1;
      } else if (c == 0x1D) {
        attributes ^= 2;
      } else if (c == 0x1F) {
        attributes ^= 4;
      } else if (c == 0x1E) {
        attributes ^= 8;
      } else if (c == 0x11) {
        attributes ^= 16;
      } else if (c == 0x16) {
        attributes ^= 32;
      } else {
        line.push_back({fore, back, c, attributes});
      }
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The colour of a model colour in the parser's numbers.
inline int parsedColour(convert::Colour c) {
  if (c.isDefault()) return -1;
  return c.isHex() ? static_cast<int>(0x1000000 | c.rgb()) : c.ircNumber();
}
inline IrcCell parsedCell(const convert::Cell& c) {
  return {parsedColour(c.fore), parsedColour(c.back), c.glyph, c.attributes};
}
inline IrcCell parsedOf(const convert::Cell& c) { return parsedCell(c); }
inline IrcCell parsedOf(const IrcCell& c) { return c; }

// Whether a client shows the cell got as want: the colours of its glyph
// and its ground, reverse applied (a named colour swapped with its
// neighbour shows as that reversed pair; the client's own colours do not
// swap so), and its other attributes. A blank shows only its ground and a
// full block only its glyph, so the other colour may be anything.
inline bool showsAs(const IrcCell& got, const IrcCell& want) {
  static constexpr int OwnFore = -1, OwnBack = -3;
  auto shownColours = [](const IrcCell& c) {
    std::pair<int, int> p{c.fore == -1 ? OwnFore : c.fore, c.back == -1 ? OwnBack : c.back};
    if (c.attributes & 32) std::swap(p.first, p.second);
    return p;
  };
  const bool lined = (want.attributes & (4 | 8)) != 0;
  const bool blank = (want.ch == U' ' || want.ch == U'\u00A0') && !lined;
  const bool block = want.ch == U'\u2588';
  const auto [gotGlyph, gotGround] = shownColours(got);
  const auto [wantGlyph, wantGround] = shownColours(want);
  return got.ch == want.ch && (got.attributes & ~32) == (want.attributes & ~32) && (blank || gotGlyph == wantGlyph) &&
         (block || gotGround == wantGround);
}

// A blank on the client's own background, without a line under or
// through it and not reversed, shows nothing: the IRC writer leaves such
// blanks out at the end of a row.
inline bool showsNothing(const IrcCell& c) {
  return (c.ch == U' ' || c.ch == U'\u00A0') && c.back == -1 && (c.attributes & (4 | 8 | 32)) == 0;
}
template <class Row>
Row withoutBlankEnd(Row row) {
  while (!row.empty() && showsNothing(parsedOf(row.back()))) row.pop_back();
  return row;
}

// The cells of IRC text read by the converter's own reader.
inline std::vector<std::vector<convert::Cell>> readCells(const std::string& bytes,
                                                         convert::Encoding e = convert::Encoding::Guess,
                                                         std::vector<std::string>* warnings = nullptr) {
  convert::CellGrid grid;
  convert::MemorySource source(bytes);
  convert::readIrcText(source, grid, [&](const std::string& w) { if (warnings) warnings->push_back(w); }, e);
  return grid.rows;
}

inline std::string shown(const IrcCell& c) {
  return "(" + std::to_string(c.fore) + "," + std::to_string(c.back) + " U+" + std::to_string(static_cast<unsigned>(c.ch)) + " a" + std::to_string(c.attributes) + ")";
}

struct Converted {
  int status = 0;
  std::string out;
  std::string err;
};

inline Converted runConvert(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  Converted r;
  r.status = convert::runConverter(args, in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

inline std::size_t lineCount(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += c == '\n';
  return n;
}

// The IRC code an editor colour exports as.
inline int ircOfFore(int fore) { return ircColorTable[static_cast<std::size_t>((fore >= 16 ? fore - 16 : fore) & 15)]; }
inline int ircOfBack(int back) { return ircColorTable[static_cast<std::size_t>(back & 15)]; }

}  // namespace ircpaint::convert_test
