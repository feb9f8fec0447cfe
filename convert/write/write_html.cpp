// Writing IRC art as a web page.
#include <string>

#include "convert/write/cell_shapes.h"
#include "convert/model/colours.h"
#include "convert/write/writers.h"
#include "convert/write/picture.h"
#include "base/utf8.h"
#include "pc/cp437.h"

namespace ircpaint::convert {

namespace {

// The full and half blocks are painted by the box of their span in the
// text's colour, so they fill exact parts of the cell whatever the font.
const char* blockClass(int ch) {
  switch (ch) {
    case 219: return "bf";
    case 223: return "bu";
    case 220: return "bl";
    case 221: return "bw";
    case 222: return "be";
    default: return nullptr;
  }
}

// A left or right half has a span to itself; the box of a run of other
// shapes repeats every cell.
bool joinsRun(int ch) { return ch != 221 && ch != 222; }

// Shades and lines are painted by background images in the text's colour,
// one tile a cell wide; their class is "c" and the code.
bool paintedByClass(int ch) { return ch >= 0 && (isShade(ch) || !lineRects(ch).empty()); }
bool drawnAsShape(int ch) { return ch >= 0 && (blockClass(ch) || paintedByClass(ch)); }

std::string px(int n) { return std::to_string(n) + "px"; }

// A glyph the page's font may lack (braille, most symbols beyond code page
// 437): a fallback font draws it with an advance of its own, so it has a
// box of one cell to itself and the grid holds.
bool boxed(const Cell& c) {
  return c.width == 1 && c.glyph >= 0x250 && !pc::unicodeToCp437High(c.glyph).has_value();
}

// The images of a shade or line class: a 2 by 2 tile of dots for a shade,
// for a line one image per piece, each a stripe of the piece's width in a
// tile a cell wide and the piece's height, repeated along the row.
std::string shapeRule(int ch) {
  std::string rule = "pre.art .c" + std::to_string(ch) + " { background-image: ";
  if (isShade(ch)) {
    // The quarters of the tile around its middle, clockwise from the top.
    if (ch == 176) rule += "conic-gradient(from 270deg at 1px 1px, currentColor 90deg, transparent 90deg)";
    if (ch == 177) rule += "repeating-conic-gradient(from 90deg at 1px 1px, currentColor 0 90deg, transparent 0 180deg)";
    if (ch == 178) rule += "conic-gradient(from 90deg at 1px 1px, transparent 90deg, currentColor 90deg)";
    return rule + "; background-size: 2px 2px; }\n";
  }
  std::string positions, sizes;
  for (const Rect& r : lineRects(ch)) {
    if (!positions.empty()) {
      rule += ", ";
      positions += ", ";
      sizes += ", ";
    }
    rule += "linear-gradient(90deg, transparent " + px(r.x) + ", currentColor " + px(r.x) + " " + px(r.x + r.w) +
            ", transparent " + px(r.x + r.w) + ")";
    positions += "0 " + px(r.y);
    sizes += px(CellWidth) + " " + px(r.h);
  }
  return rule + "; background-position: " + positions + "; background-size: " + sizes +
         "; background-repeat: repeat-x; }\n";
}


class HtmlWriter : public CellSink {
 public:
  HtmlWriter(std::string& out, std::string_view title, PictureColours defaults, bool squareCells)
      : out_(out), colours_{defaults}, squareCells_(squareCells) {
    out_ += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    appendEscaped(out_, validUtf8(title));
    // Each cell is a box of 10 by 20 pixels: the letter spacing makes every
    // advance 10 pixels in any monospace font, and each run is a box one row
    // high, so rows neither overlap nor part, and a 16 pixel font's glyph
    // (about 19 pixels from top to tail) fits whole. A wide glyph has a box
    // of two cells. Glyphs drawn as shapes stay in the page, unseen, for
    // copying. The rules of every shape come first, so the page is written
    // as the rows come.
    out_ += "</title>\n<style>\n"
            "pre.art { font-family: 'DejaVu Sans Mono', 'Courier New', monospace; font-size: 16px;"
            " line-height: 20px; letter-spacing: calc(10px - 1ch); display: inline-block; margin: 0; }\n"
            "pre.art span { display: inline-block; height: 20px; vertical-align: top; }\n"
            "pre.art .w { width: 20px; overflow: hidden; letter-spacing: 0; }\n"
            "pre.art .g { width: 10px; overflow: hidden; letter-spacing: 0; }\n"
            "pre.art .s { -webkit-text-fill-color: transparent; }\n"
            "pre.art .bf { box-shadow: inset 0 20px; }\n"
            "pre.art .bu { box-shadow: inset 0 10px; }\n"
            "pre.art .bl { box-shadow: inset 0 -10px; }\n"
            "pre.art .bw { box-shadow: inset 5px 0; }\n"
            "pre.art .be { box-shadow: inset -5px 0; }\n";
    // Square cells (the 8 x 8 font of ANSI art's VGA50): the same grid at
    // half the height.
    if (squareCells_) out_ += "pre.art { transform: scaleY(0.5); transform-origin: 0 0; }\n";
    for (int ch = 0; ch < 256; ++ch) {
      if (paintedByClass(ch)) out_ += shapeRule(ch);
    }
    // Cells short of the widest row show the default background. A line
    // end right after <pre> is dropped by every HTML parser: the one here
    // keeps a first row with no cells.
    out_ += "</style>\n</head>\n<body>\n<pre class=\"art\" style=\"background:" + colours_.of(Cell{}).backHex() +
            "\">\n";
  }

  // A long row is written a part at a time; a run of one look may then
  // come as two spans.
  void cells(std::span<const Cell> run) override {
    row_.insert(row_.end(), run.begin(), run.end());
    if (row_.size() >= PartCells) writeCells();
  }

  void endRow() override {
    writeCells();
    out_ += '\n';
    ++rows_;
  }

  void finish() override {
    out_ += "</pre>\n";
    // What follows the halved art starts where it ends.
    if (squareCells_) out_ += "<div style=\"margin-top:-" + std::to_string(rows_ * CellHeight / 2) + "px\"></div>\n";
    out_ += "</body>\n</html>\n";
  }

 private:
  static constexpr std::size_t PartCells = 4096;

  void writeCells() {
    std::size_t x = 0;
    while (x < row_.size()) {
      const Painted first = colours_.of(row_[x]);
      const int code = shapeCode(row_[x].glyph);
      const bool shape = drawnAsShape(code);
      std::string text;
      std::size_t end = x;
      for (;;) {
        text += encodeUtf8(row_[end].glyph);
        ++end;
        // A mark that joins its glyph stays with it.
        while (end < row_.size() && row_[end].width == 0) text += encodeUtf8(row_[end++].glyph);
        if (end >= row_.size()) break;
        const Cell& next = row_[end];
        const bool joins = row_[x].width == 1 && next.width == 1 && !boxed(row_[x]) && !boxed(next) &&
                           colours_.of(next) == first &&
                           (shape ? shapeCode(next.glyph) == code && joinsRun(code) : !drawnAsShape(shapeCode(next.glyph)));
        if (!joins) break;
      }
      std::string classes;
      if (shape) {
        classes = "s ";
        classes += blockClass(code) ? blockClass(code) : "c" + std::to_string(code);
      }
      if (row_[x].width == 2) classes += classes.empty() ? "w" : " w";
      if (boxed(row_[x])) classes += classes.empty() ? "g" : " g";
      out_ += "<span";
      if (!classes.empty()) out_ += " class=\"" + classes + "\"";
      out_ += " style=\"color:" + first.foreHex();
      // The class's images stay: only the colour behind them is set here.
      out_ += paintedByClass(code) ? ";background-color:" : ";background:";
      out_ += first.backHex();
      out_ += first.style;
      out_ += "\">";
      appendEscaped(out_, text);
      out_ += "</span>";
      x = end;
    }
    row_.clear();
  }

  std::string& out_;
  PictureLook colours_;
  std::vector<Cell> row_;
  const bool squareCells_;
  long rows_ = 0;
};

}  // namespace

std::unique_ptr<CellSink> htmlWriter(std::string& out, std::string_view title, PictureColours defaults,
                                     bool squareCells) {
  return std::make_unique<HtmlWriter>(out, title, defaults, squareCells);
}

}  // namespace ircpaint::convert
