// ANSI art files of the tests' own making, in the shapes the BBS scene
// drew them: a grid of PC cells drawn here (logos of blocks and shades,
// frames, text, iCE backgrounds), written out as an ANSI editor would save
// it (line by line with the wrap after the last column, or block by block
// with the cursor placed), with a SAUCE record and a comment block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/palette.h"

namespace ircpaint::convert_test {

// PC colours in ANSI's order and back: the PC puts blue at 1, ANSI red.
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SAUCE record's fields a test sets.
struct SauceFields {
  std::string title, author, group;
  int dataType = 1;  // character data
  int fileType = 1;  // ANSi
  int width = 80;    // TInfo1
  int lines = 0;     // TInfo2
  bool ice = false;  // ANSiFlags bit 0
  std::vector<std::string> comments;
  bool endOfFile = true;  // a ^Z before the comments and the record
  std::string font;       // TInfoS, as "IBM VGA50"
};

inline std::string padded(const std::string& text, std::size_t size) {
  std::string field = text.substr(0, size);
  field.resize(size, ' ');
  return field;
}

// What follows the art: ^Z, the comment block and the 128-byte record.
inline std::string sauceTail(const SauceFields& f, std::size_t artSize) {
  std::string tail;
  if (f.endOfFile) tail += '\x1A';
  if (!f.comments.empty()) {
    tail += "COMNT";
    for (const std::string& line : f.comments) tail += padded(line, 64);
  }
  auto u16 = [](std::string& out, unsigned v) {
    out += static_cast<char>(v & 255);
    out += static_cast<char>(v >> 8 & 255);
  };
  std::string r = "SAUCE00" + padded(f.title, 35) + padded(f.author, 20) + padded(f.group, 20) + "20261224";
  for (int i = 0; i < 4; ++i) r += static_cast<char>(artSize >> (8 * i) & 255);
  r += static_cast<char>(f.dataType);
  r += static_cast<char>(f.fileType);
  u16(r, static_cast<unsigned>(f.width));
  u16(r, static_cast<unsigned>(f.lines));
  u16(r, 0);
  u16(r, 0);
  r += static_cast<char>(f.comments.size());
  r += static_cast<char>(f.ice ? 1 : 0);
  std::string font = f.font.substr(0, 22);
  font.resize(22, '\0');
  r += font;
  return tail + r;
}

// One cell of a drawn art: a code-page-437 code, fore 0..15, back 0..15
// (8..15 only with iCE colours).
struct PcCell {
  std::uint8_t code = ' ';
  std::uint8_t fore = 7;
  std::uint8_t back = 0;
  bool blank() const { return code == ' ' && fore == 7 && back == 0; }
  bool operator==(const PcCell&) const = default;
};

struct PcArt {
  int width = 80;
  int height = 0;
  std::vector<PcCell> cells;
  PcArt(int w, int h) : width(w), height(h), cells(static_cast<std::size_t>(w * h)) {}
  PcCell& at(int x, int y) { return cells[static_cast<std::size_t>(y * width + x)]; }
  const PcCell& at(int x, int y) const { return cells[static_cast<std::size_t>(y * width + x)]; }
  // The cells up to the last one not a default blank.
  int rowLength(int y) const {
    int n = width;
    while (n > 0 && at(n - 1, y).blank()) --n;
    return n;
  }
};

// A small repeatable random source.
struct Dice {
  std::uint32_t state;
  explicit Dice(std::uint32_t seed) : state(seed * 2654435761u + 1) {}
  int operator()(int n) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<int>(state % static_cast<std::uint32_t>(n));
  }
};

// A piece in the scene's manner: a logo of blocks and half blocks over a
// shaded gradient, a frame of double and single lines around text, iCE
// backgrounds where ice is on, a signature in the last row.
inline PcArt drawnPiece(int width, int height, bool ice, std::uint32_t seed) {
  PcArt art(width, height);
  Dice dice(seed);
  const int maxBack = ice ? 16 : 8;
  // The logo: letters of full and half blocks, in bands of colour.
  const int logoTop = 1 + dice(3), logoHeight = std::min(6, height / 4);
  for (int y = logoTop; y < logoTop + logoHeight && y < height; ++y) {
    const std::uint8_t fore = static_cast<std::uint8_t>(8 + dice(8));
    const std::uint8_t back = static_cast<std::uint8_t>(dice(maxBack));
    for (int x = 2; x < width - 2; ++x) {
      const int letter = (x - 2) / 7, inLetter = (x - 2) % 7;
      if (inLetter == 6) continue;
      const bool stroke = ((letter * 7 + y * 3 + inLetter * 5 + static_cast<int>(seed)) % 4) != 0;
      if (!stroke) continue;
      const std::uint8_t blocks[] = {219, 219, 220, 223, 222, 221};
      art.at(x, y) = {blocks[dice(6)], fore, back};
    }
  }
  // A shaded gradient under the logo, the full width.
  const int shadeTop = logoTop + logoHeight + 1;
  for (int y = shadeTop; y < shadeTop + 3 && y < height - 1; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t shades[] = {176, 177, 178, 219};
      art.at(x, y) = {shades[x * 4 / width], static_cast<std::uint8_t>(1 + (y + x / 10) % 15),
                      static_cast<std::uint8_t>((y + x / 20) % maxBack)};
    }
  }
  // Framed boxes of text down the rest of the piece.
  const char* words[] = {"the scene", "greetings", "ansi art", "call now", "28.8k", "ircpaint"};
  for (int top = shadeTop + 4; top + 4 < height - 1; top += 6 + dice(4)) {
    const int left = dice(std::max(1, width - 30)), boxWidth = 20 + dice(8);
    const bool doubled = dice(2) == 0;
    const std::uint8_t fore = static_cast<std::uint8_t>(1 + dice(15));
    const std::uint8_t back = static_cast<std::uint8_t>(dice(maxBack));
    const std::uint8_t h = doubled ? 205 : 196, v = doubled ? 186 : 179;
    const std::uint8_t corners[2][4] = {{218, 191, 192, 217}, {201, 187, 200, 188}};
    for (int y = top; y < top + 4; ++y) {
      for (int x = left; x < left + boxWidth && x < width; ++x) {
        const bool first = y == top, last = y == top + 3, side = x == left || x == left + boxWidth - 1;
        std::uint8_t code = ' ';
        if (first) code = x == left ? corners[doubled][0] : x == left + boxWidth - 1 ? corners[doubled][1] : h;
        else if (last) code = x == left ? corners[doubled][2] : x == left + boxWidth - 1 ? corners[doubled][3] : h;
        else if (side) code = v;
        art.at(x, y) = {code, fore, back};
      }
    }
    const std::string word = words[dice(6)];
    for (std::size_t i = 0; i < word.size() && left + 2 + static_cast<int>(i) < width; ++i) {
      art.at(left + 2 + static_cast<int>(i), top + 1) = {static_cast<std::uint8_t>(word[i]), 15, back};
    }
  }
  // The signature, so the last row holds something.
  const std::string signature = "-- drawn for the tests --";
  for (std::size_t i = 0; i < signature.size(); ++i) {
    art.at(width - 1 - static_cast<int>(signature.size()) + static_cast<int>(i), height - 1) = {
        static_cast<std::uint8_t>(signature[i]), 8, 0};
  }
  return art;
}

// The SGR that gives a cell's colours, the scene's way: reset, bold for a
// bright fore, blink for a bright back.
inline std::string sgrOf(const PcCell& c) {
  std::string s = "\x1B[0";
  if (c.fore >= 8) s += ";1";
  if (c.back >= 8) s += ";5";
  s += ";" + std::to_string(30 + AnsiOfPc[c.fore & 7]) + ";" + std::to_string(40 + AnsiOfPc[c.back & 7]) + "m";
  return s;
}

enum class Layout {
  Lines,      // row by row, CR LF after a row that does not fill the width
  Positioned  // blocks placed with CUP, blank runs skipped with CUF, rows in any order
};

// The art as an ANSI editor saves it.
inline std::string ansiFile(const PcArt& art, Layout layout, std::uint32_t seed = 1) {
  std::string out = "\x1B[0m\x1B[2J";
  const PcCell* current = nullptr;
  auto cell = [&](const PcCell& c) {
    if (!current || !(current->fore == c.fore && current->back == c.back)) out += sgrOf(c);
    current = &c;
    out += static_cast<char>(c.code);
  };
  if (layout == Layout::Lines) {
    for (int y = 0; y < art.height; ++y) {
      const int length = art.rowLength(y);
      for (int x = 0; x < length; ++x) cell(art.at(x, y));
      if (length < art.width && y + 1 < art.height) out += "\r\n";
    }
  } else {
    Dice dice(seed);
    std::vector<int> order;
    for (int y = 0; y < art.height; ++y) order.push_back(y);
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[static_cast<std::size_t>(dice(static_cast<int>(i)))]);
    for (const int y : order) {
      int x = 0;
      bool placed = false;
      const int length = art.rowLength(y);
      while (x < length) {
        if (art.at(x, y).blank()) {
          int run = 0;
          while (x + run < length && art.at(x + run, y).blank()) ++run;
          // Over a gap the cursor moves right, or the next block is placed.
          if (placed && dice(2)) out += "\x1B[" + std::to_string(run) + "C";
          else placed = false;
          x += run;
          continue;
        }
        if (!placed) out += "\x1B[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + (dice(2) ? "H" : "f");
        placed = true;
        while (x < length && !art.at(x, y).blank()) cell(art.at(x++, y));
      }
    }
    // The cursor left below the art, as the editors leave it.
    out += "\x1B[0m\x1B[" + std::to_string(art.height) + ";1H";
  }
  return out + "\x1B[0m";
}

// 0xRRGGBB of a PC colour as the VGA shows it.
inline std::uint32_t vgaRgbOf(int colour) {
  const pc::Rgb& v = pc::VgaPalette[static_cast<std::size_t>(colour & 15)];
  return static_cast<std::uint32_t>(v.r) << 16 | static_cast<std::uint32_t>(v.g) << 8 | v.b;
}

// A cell as a viewer draws it: a code-page-437 code in two RGB colours.
struct SceneCell {
  std::uint8_t code = ' ';
  std::uint32_t fore = 0xAAAAAA;
  std::uint32_t back = 0x000000;
  bool operator==(const SceneCell&) const = default;
};

// A piece of the scene's shapes with the cells it shows: every row as wide
// as the piece, the PC's blank past what was drawn.
struct ScenePiece {
  std::string name;
  std::string bytes;
  int width = 80;
  std::vector<std::vector<SceneCell>> rows;
  // ansilove (with -S, reading the record) draws it so: false where the
  // scene's renderer itself parts from what the artist drew.
  bool ansiloveReadsIt = true;
  bool ice = false;
  int cellHeight = 16;  // 8 for the IBM VGA50 font
};

inline std::vector<std::vector<SceneCell>> sceneCellsOf(const PcArt& art) {
  std::vector<std::vector<SceneCell>> rows;
  for (int y = 0; y < art.height; ++y) {
    std::vector<SceneCell> row;
    for (int x = 0; x < art.width; ++x) {
      const PcCell& c = art.at(x, y);
      row.push_back({c.code, vgaRgbOf(c.fore), vgaRgbOf(c.back)});
    }
    rows.push_back(row);
  }
  return rows;
}

// The art as PabloDraw saves 24-bit colours: ESC[1;R;G;Bt the fore,
// ESC[0;R;G;Bt the back, each colour a little off the VGA's, so no viewer
// could take it for one of the 16; a bold and a dark fore before each
// change, which must not brighten the exact colour.
inline std::string pabloFile(const PcArt& art, std::vector<std::vector<SceneCell>>& rows) {
  auto shifted = [](int colour, int by) {
    const std::uint32_t v = vgaRgbOf(colour);
    std::uint32_t c = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      const int channel = static_cast<int>(v >> shift & 255);
      c |= static_cast<std::uint32_t>(channel > 128 ? channel - by : channel + by) << shift;
    }
    return c;
  };
  auto rgb = [](std::uint32_t c) {
    return std::to_string(c >> 16 & 255) + ";" + std::to_string(c >> 8 & 255) + ";" + std::to_string(c & 255);
  };
  std::string out = "\x1B[0m\x1B[2J";
  rows.assign(static_cast<std::size_t>(art.height), std::vector<SceneCell>(static_cast<std::size_t>(art.width)));
  std::uint32_t fore = 0xAAAAAA, back = 0;
  for (int y = 0; y < art.height; ++y) {
    const int length = art.rowLength(y);
    for (int x = 0; x < length; ++x) {
      const PcCell& p = art.at(x, y);
      const std::uint32_t f = shifted(p.fore, 3 + (x + y) % 5), b = shifted(p.back, 2 + x % 3);
      if (f != fore) out += "\x1B[1;30m\x1B[1;" + rgb(f) + "t";
      if (b != back) out += "\x1B[0;" + rgb(b) + "t";
      fore = f, back = b;
      out += static_cast<char>(p.code);
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = {p.code, f, b};
    }
    if (length < art.width && y + 1 < art.height) out += "\r\n";
  }
  return out + "\x1B[0m";
}

// The collection the converter is held to: the shapes real pieces come in.
inline std::vector<ScenePiece> scenePieces() {
  std::vector<ScenePiece> pieces;
  auto withRecord = [](const std::string& art, SauceFields f) { return art + sauceTail(f, art.size()); };
  {
    // 160 columns, iCE backgrounds, saved line by line.
    const PcArt art = drawnPiece(160, 30, true, 31);
    SauceFields f;
    f.width = 160, f.lines = 30, f.ice = true, f.title = "wide";
    pieces.push_back({"wide160.ans", withRecord(ansiFile(art, Layout::Lines), f), 160, sceneCellsOf(art), true, true});
  }
  {
    // iCE, blocks placed by the cursor in any order.
    const PcArt art = drawnPiece(80, 25, true, 32);
    SauceFields f;
    f.lines = 25, f.ice = true;
    pieces.push_back({"ice.ans", withRecord(ansiFile(art, Layout::Positioned, 32), f), 80, sceneCellsOf(art), true, true});
  }
  {
    // PabloDraw's 24-bit colours.
    const PcArt art = drawnPiece(80, 25, true, 33);
    ScenePiece p{"pablo24.ans", "", 80, {}, true, true};
    SauceFields f;
    f.lines = 25, f.ice = true, f.title = "desert";
    p.bytes = withRecord(pabloFile(art, p.rows), f);
    pieces.push_back(p);
  }
  {
    // No SAUCE record, no iCE: the viewers' 80 columns.
    const PcArt art = drawnPiece(80, 40, false, 34);
    pieces.push_back({"nosauce.ans", ansiFile(art, Layout::Lines), 80, sceneCellsOf(art), true, false});
  }
  {
    // The IBM VGA50 font: 50 rows of 8 x 8 cells.
    const PcArt art = drawnPiece(80, 50, false, 35);
    SauceFields f;
    f.lines = 50, f.font = "IBM VGA50";
    ScenePiece p{"vga50.ans", withRecord(ansiFile(art, Layout::Lines), f), 80, sceneCellsOf(art), true, false};
    p.cellHeight = 8;
    pieces.push_back(p);
  }
  {
    // Tabs drawn as the glyph ○ by a drawing program, between blocks and
    // at the start of a row; ansilove moves instead.
    PcArt art = drawnPiece(80, 25, false, 36);
    for (int y = 0; y < art.height; ++y) {
      for (int x = 1; x + 1 < art.width; ++x) {
        if (!art.at(x - 1, y).blank() && !art.at(x + 1, y).blank() && (x * 7 + y) % 23 == 0) art.at(x, y).code = 9;
      }
    }
    art.at(0, 24) = {9, 14, 0};
    SauceFields f;
    f.lines = 25;
    pieces.push_back({"tabglyphs.ans", withRecord(ansiFile(art, Layout::Lines), f), 80, sceneCellsOf(art), false, false});
  }
  {
    // Text in the manner of ANSI.SYS: a tab moves to the next multiple of
    // 8 columns (each from a multiple of 8 here, where ansilove's move of
    // 8 agrees). No record.
    const std::string text = "\x1B[0;1;33mNAME\x1B[0m    \tVALUE\r\n\tindented\r\n\x1B[36mcolumns\x1B[0m \tone     \ttwo\r\n";
    PcArt art(80, 3);
    auto put = [&](int x, int y, const std::string& s, int fore) {
      for (std::size_t i = 0; i < s.size(); ++i) art.at(x + static_cast<int>(i), y) = {static_cast<std::uint8_t>(s[i]), static_cast<std::uint8_t>(fore), 0};
    };
    put(0, 0, "NAME", 14), put(16, 0, "VALUE", 7), put(8, 1, "indented", 7), put(0, 2, "columns", 3);
    put(16, 2, "one", 7), put(32, 2, "two", 7);
    pieces.push_back({"tabmoves.asc", text, 80, sceneCellsOf(art), true, false});
  }
  {
    // A lone CR in a piece with a record is the glyph ♪; CR LF ends a line.
    PcArt art(80, 2);
    const std::string first = "la \x0D la";
    for (std::size_t i = 0; i < first.size(); ++i) art.at(static_cast<int>(i), 0) = {static_cast<std::uint8_t>(first[i]), 11, 0};
    art.at(0, 1) = {219, 7, 0};
    SauceFields f;
    f.lines = 2;
    pieces.push_back({"lonecr.ans", withRecord("\x1B[0;1;36m" + first + "\r\n\x1B[0m\xDB", f), 80, sceneCellsOf(art), false, false});
  }
  return pieces;
}

}  // namespace ircpaint::convert_test
