// For the converter's tests: an IRC text reader of the tests' own, a UTF-8
// check, and the converter run on files of a temporary drive.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// A test's drive for the converter: the files of its mirc folder by host
// path, the folder's names, and the drive the converter's C:\ names go to
// (IRCPAINT_DRIVE_C), as it was again after the test.
class ConvertDrive : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    if (const char* old = std::getenv("IRCPAINT_DRIVE_C")) saved_ = old;
    ::setenv("IRCPAINT_DRIVE_C", run.drive.root().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("IRCPAINT_DRIVE_C", saved_->c_str(), 1);
    } else {
      ::unsetenv("IRCPAINT_DRIVE_C");
    }
    FilesTest::TearDown();
  }
  std::string file(const std::string& name) const { return (run.drive.mirc() / name).string(); }
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(run.drive.mirc())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::optional<std::string> saved_;
};

// IRC art whose output takes several parts of 64 KiB in every target: 300
// rows of 120 full blocks, neighbours in other colours.
inline std::string manyPartsArt() {
  std::string art;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 120; ++x) art += "\x03" + std::to_string((x * 7 + y) % 16) + "," + std::to_string((x + y) % 16) + "\xE2\x96\x88";
    art += "\r\n";
  }
  return art;
}

inline std::size_t lineCount(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += c == '\n';
  return n;
}

// The IRC colour that looks like each PC colour, as the converter sends an
// art file: black 1, blue 2 (navy), green 3, cyan 10 (teal), red 5
// (maroon), magenta 6 (purple), brown 7 (orange), light grey 15, dark grey
// 14, light blue 12, light green 9, light cyan 11, light red 4, light
// magenta 13 (pink), yellow 8, white 0. Written out here, not read from the
// code under test.
inline constexpr int IrcOfPc[16] = {1, 2, 3, 10, 5, 6, 7, 15, 14, 12, 9, 11, 4, 13, 8, 0};
// The VGA colour of each PC colour, likewise.
inline constexpr std::uint32_t VgaOfPc[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The IRC colour an editor colour is sent as (a fore of 16..31 blinks in
// fore - 16).
inline int ircOfFore(int fore) { return IrcOfPc[(fore >= 16 ? fore - 16 : fore) & 15]; }
inline int ircOfBack(int back) { return IrcOfPc[back & 15]; }

// The IRC code the export writes for each PC colour, and mIRC's colours of
// the IRC codes 0..15; written out here too.
inline constexpr int ExportIrcOfPc[16] = {1, 2, 3, 10, 4, 6, 5, 14, 15, 12, 9, 11, 13, 13, 8, 0};
inline constexpr std::uint32_t MircRgb[16] = {0xFFFFFF, 0x000000, 0x00007F, 0x009300, 0xFF0000, 0x7F0000,
                                              0x9C009C, 0xFC7F00, 0xFFFF00, 0x00FC00, 0x009393, 0x00FFFF,
                                              0x0000FC, 0xFF00FF, 0x7F7F7F, 0xD2D2D2};

// Every fore on every back the editor's keys make, in 32 x 8 cells: the cell
// (x, y) holds pair (y - 1) * 32 + x - 1, fore pair / 16 on back pair % 16,
// each cell the character ch.
inline constexpr int PairColumns = 32;
inline constexpr int PairRows = 8;
inline int pairFore(int x, int y) { return ((y - 1) * PairColumns + x - 1) / 16; }
inline int pairBack(int x, int y) { return ((y - 1) * PairColumns + x - 1) % 16; }
inline convert::Art everyPairArt(int ch) {
  convert::Art art;
  art.width = PairColumns;
  art.height = PairRows;
  for (int y = 1; y <= PairRows; ++y) {
    for (int x = 1; x <= PairColumns; ++x) {
      art.cells.fore(x, y) = static_cast<std::int16_t>(pairFore(x, y));
      art.cells.back(x, y) = static_cast<std::int16_t>(pairBack(x, y));
      art.cells.chr(x, y) = static_cast<std::int16_t>(ch);
    }
  }
  return art;
}

// The IRC code an editor colour exports as.
inline int exportIrcOfFore(int fore) { return ircColorTable[static_cast<std::size_t>((fore >= 16 ? fore - 16 : fore) & 15)]; }
inline int exportIrcOfBack(int back) { return ircColorTable[static_cast<std::size_t>(back & 15)]; }

}  // namespace ircpaint::convert_test
