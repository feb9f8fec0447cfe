// Writing an art as ANSI colours and as a picture.
#include <string>

#include "convert/colours.h"
#include "convert/convert.h"
#include "convert/glyph_texts.h"
#include "platform/cp437.h"
#include "platform/palette.h"

namespace ircpaint::convert {

namespace {

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

// Cell access for a const art.
struct Cells {
  const Art& art;
  int fore(int x, int y) const { return art.cells.foreGrid[x - 1][y - 1]; }
  int back(int x, int y) const { return art.cells.backGrid[x - 1][y - 1]; }
  int chr(int x, int y) const { return art.cells.charGrid[x - 1][y - 1] & 255; }
};

void appendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

// A title from a file name, which may hold any bytes: what is not UTF-8
// becomes U+FFFD, so the document stays valid.
std::string validUtf8(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool good = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; good && k < length; ++k) {
      good = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
    }
    if (good && length > 1) {
      // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
      char32_t c = b & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      good = c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    }
    if (good && b >= 0x20 && b != 0x7F) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string toAnsi(const Art& art) {
  const Cells cells{art};
  const GlyphTexts& g = glyphs();
  std::string out;
  for (int y = 1; y <= art.height; ++y) {
    int fore = -1;
    int back = -1;
    bool blink = false;
    for (int x = 1; x <= art.width; ++x) {
      const int f = shownFore(cells.fore(x, y));
      const int b = shownBack(cells.back(x, y));
      const bool k = blinks(cells.fore(x, y));
      if (fore < 0) {
        out += "\x1b[0;";
        appendNumber(out, platform::sgrForeground(f));
        out += ';';
        appendNumber(out, platform::sgrBackground(b));
        if (k) out += ";5";
        out += 'm';
      } else if (f != fore || b != back || k != blink) {
        std::string codes;
        if (f != fore) appendNumber(codes, platform::sgrForeground(f));
        if (b != back) {
          if (!codes.empty()) codes += ';';
          appendNumber(codes, platform::sgrBackground(b));
        }
        if (k != blink) {
          if (!codes.empty()) codes += ';';
          codes += k ? "5" : "25";
        }
        out += "\x1b[" + codes + "m";
      }
      fore = f;
      back = b;
      blink = k;
      out += g.screen[cells.chr(x, y)];
    }
    // The colours end with each line, so a scrolling terminal does not
    // carry them into the next.
    out += "\x1b[0m\n";
  }
  return out;
}

namespace {

constexpr int CellWidth = 10;
constexpr int CellHeight = 20;
constexpr int FontSize = 16;
constexpr int Baseline = 15;

// The block characters of IRC art are drawn as shapes that fill their part
// of the cell exactly; a font leaves gaps between them.
struct BlockShape {
  int x, y, w, h;
};
bool blockShape(int ch, BlockShape& s) {
  switch (ch) {
    case 219: s = {0, 0, CellWidth, CellHeight}; return true;           // full block
    case 220: s = {0, CellHeight / 2, CellWidth, CellHeight / 2}; return true;  // lower half
    case 223: s = {0, 0, CellWidth, CellHeight / 2}; return true;       // upper half
    case 221: s = {0, 0, CellWidth / 2, CellHeight}; return true;       // left half
    case 222: s = {CellWidth / 2, 0, CellWidth / 2, CellHeight}; return true;  // right half
    default: return false;
  }
}

void appendRect(std::string& out, int x, int y, int w, int h, int colour) {
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" +
         platform::vgaHex(colour) + "\"/>\n";
}

}  // namespace

std::string toSvg(const Art& art, std::string_view title) {
  const Cells cells{art};
  const GlyphTexts& g = glyphs();
  const int width = art.width * CellWidth;
  const int height = art.height * CellHeight;
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\">\n<title>";
  appendEscaped(out, validUtf8(title));
  out += "</title>\n";
  // Backgrounds, a run of equal colours at a time.
  for (int y = 1; y <= art.height; ++y) {
    for (int x = 1; x <= art.width;) {
      const int b = shownBack(cells.back(x, y));
      int end = x;
      while (end < art.width && shownBack(cells.back(end + 1, y)) == b) ++end;
      appendRect(out, (x - 1) * CellWidth, (y - 1) * CellHeight, (end - x + 1) * CellWidth, CellHeight, b);
      x = end + 1;
    }
  }
  // Glyphs, each at its own cell's place, a run of one fore colour per text.
  out += "<g font-family=\"'DejaVu Sans Mono', 'Courier New', monospace\" font-size=\"" +
         std::to_string(FontSize) + "\" xml:space=\"preserve\">\n";
  for (int y = 1; y <= art.height; ++y) {
    int x = 1;
    while (x <= art.width) {
      const int f = shownFore(cells.fore(x, y));
      const int ch = cells.chr(x, y);
      BlockShape shape;
      if (blockShape(ch, shape)) {
        appendRect(out, (x - 1) * CellWidth + shape.x, (y - 1) * CellHeight + shape.y, shape.w, shape.h, f);
        ++x;
        continue;
      }
      if (g.unicode[ch] == " ") {
        ++x;
        continue;
      }
      std::string positions;
      std::string text;
      while (x <= art.width && shownFore(cells.fore(x, y)) == f && !blockShape(cells.chr(x, y), shape)) {
        if (!positions.empty()) positions += ' ';
        positions += std::to_string((x - 1) * CellWidth);
        text += g.unicode[cells.chr(x, y)];
        ++x;
      }
      out += "<text x=\"" + positions + "\" y=\"" + std::to_string((y - 1) * CellHeight + Baseline) +
             "\" fill=\"" + platform::vgaHex(f) + "\">";
      appendEscaped(out, text);
      out += "</text>\n";
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

std::string toHtml(const Art& art, std::string_view title) {
  const Cells cells{art};
  const GlyphTexts& g = glyphs();
  std::string out;
  out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  appendEscaped(out, validUtf8(title));
  out += "</title>\n<style>\n"
         "pre.art { font-family: 'DejaVu Sans Mono', 'Courier New', monospace; font-size: 16px;"
         " line-height: 1; display: inline-block; margin: 0; }\n"
         "pre.art .blink { animation: blink 1s step-end infinite; }\n"
         "@keyframes blink { 50% { color: transparent; } }\n"
         "</style>\n</head>\n<body>\n<pre class=\"art\">";
  for (int y = 1; y <= art.height; ++y) {
    int x = 1;
    while (x <= art.width) {
      const int f = shownFore(cells.fore(x, y));
      const int b = shownBack(cells.back(x, y));
      const bool k = blinks(cells.fore(x, y));
      std::string text;
      while (x <= art.width && shownFore(cells.fore(x, y)) == f && shownBack(cells.back(x, y)) == b &&
             blinks(cells.fore(x, y)) == k) {
        text += g.unicode[cells.chr(x, y)];
        ++x;
      }
      out += "<span";
      if (k) out += " class=\"blink\"";
      out += " style=\"color:";
      out += platform::vgaHex(f);
      out += ";background:";
      out += platform::vgaHex(b);
      out += "\">";
      appendEscaped(out, text);
      out += "</span>";
    }
    out += '\n';
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace ircpaint::convert
