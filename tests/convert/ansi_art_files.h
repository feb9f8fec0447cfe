// ANSI art files of the tests' own making, in the shapes the BBS scene
// drew them: a grid of PC cells drawn here (logos of blocks and shades,
// frames, text, iCE backgrounds), written out as an ANSI editor would save
// it (line by line with the wrap after the last column, or block by block
// with the cursor placed), with a SAUCE record and a comment block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  r += std::string(22, '\0');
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

}  // namespace ircpaint::convert_test
