// Writing IRC art as an SVG picture.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "convert/write/cell_shapes.h"
#include "convert/write/picture.h"
#include "convert/write/writers.h"

namespace ircpaint::convert {

namespace {

constexpr int FontSize = 16;
constexpr int Baseline = 15;
constexpr int UnderlineY = 17;
constexpr int StrikeY = 10;

// Drawn as shapes rather than text.
bool drawnAsShape(int ch) {
  Rect r;
  return ch >= 0 && (blockShape(ch, r) || isShade(ch) || !lineRects(ch).empty());
}

void appendRect(std::string& out, long x, long y, long w, long h, const std::string& fill) {
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(w) +
         "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"/>\n";
}

std::string shadeId(int ch, std::uint32_t rgb) { return "s" + std::to_string(ch - 175) + "-" + Painted::hexOf(rgb).substr(1); }

// The tile of a shade in one colour.
void appendShadePattern(std::string& out, int ch, std::uint32_t rgb) {
  out += "<pattern id=\"" + shadeId(ch, rgb) + "\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\">\n";
  const std::string fill = Painted::hexOf(rgb);
  // Each row's dots, side by side ones as one rect.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      if (!shadeDot(ch, x, y)) continue;
      const int w = x == 0 && shadeDot(ch, 1, y) ? 2 : 1;
      appendRect(out, x, y, w, 1, fill);
      x += w - 1;
    }
  }
  out += "</pattern>\n";
}

// The picture's size as its <svg> attributes, padded with blanks to the
// room kept for it (blanks between attributes are nothing to a reader).
// Square cells show the same drawing at half its height.
std::string sizeAttributes(long width, long height, bool squareCells) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  if (squareCells) {
    return "width=\"" + w + "\" height=\"" + std::to_string(height / 2) + "\" viewBox=\"0 0 " + w + " " + h +
           "\" preserveAspectRatio=\"none\"";
  }
  return "width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\"";
}
constexpr std::size_t SizeRoom = 120;

class SvgWriter : public CellSink {
 public:
  SvgWriter(std::string& out, std::string_view title, PictureColours defaults, SvgSize size)
      : out_(out), look_{defaults}, size_(std::move(size)) {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The size, where it is not known yet, is written in its room once the
    // last row is drawn. Crisp edges: shapes that meet leave no blended
    // line between them at any scale. The font is the whole picture's.
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
    sizeAt_ = out_.size();
    std::string attributes = sizeAttributes(size_.columns * CellWidth, size_.rows * CellHeight, size_.squareCells);
    // The same room either way, so a picture is the same bytes however its
    // size came.
    attributes.resize(std::max(attributes.size(), SizeRoom), ' ');
    out_ += attributes +
            " shape-rendering=\"crispEdges\" font-family=\"'DejaVu Sans Mono', 'Courier New', monospace\" "
            "font-size=\"" + std::to_string(FontSize) + "\">\n<title>";
    appendEscaped(out_, validUtf8(title));
    out_ += "</title>\n";
    // Cells short of the widest row show the default background.
    out_ += "<rect width=\"100%\" height=\"100%\" fill=\"" + look_.of(Cell{}).backHex() + "\"/>\n";
  }

  // A long row is drawn a part at a time; a run of one look may then come
  // as two shapes.
  void cells(std::span<const Cell> run) override {
    row_.insert(row_.end(), run.begin(), run.end());
    if (row_.size() >= PartCells) drawCells();
  }

  void endRow() override {
    drawCells();
    if (column_ > width_) width_ = column_;
    column_ = 0;
    ++rows_;
  }

  void finish() override {
    if (!size_.known) {
      std::string attributes = sizeAttributes(width_ * CellWidth, rows_ * CellHeight, size_.squareCells);
      attributes.resize(SizeRoom, ' ');
      if (size_.patch) {
        size_.patch(sizeAt_, attributes);
      } else {
        out_.replace(sizeAt_, SizeRoom, attributes);
      }
    }
    // The shade tiles the art uses, one per shade and colour.
    if (!shades_.empty()) {
      out_ += "<defs>\n";
      for (const auto& [ch, rgb] : shades_) appendShadePattern(out_, ch, rgb);
      out_ += "</defs>\n";
    }
    out_ += "</svg>\n";
  }

 private:
  static constexpr std::size_t PartCells = 4096;

  // A part of a row: backgrounds first, then what is drawn on them.
  void drawCells() {
    const long top = rows_ * CellHeight;
    // Each cell's column and look.
    columns_.clear();
    painted_.clear();
    long column = column_;
    for (const Cell& c : row_) {
      columns_.push_back(column);
      painted_.push_back(look_.of(c));
      column += c.width;
    }
    columns_.push_back(column);
    if (column > width_) width_ = column;
    drawBackgrounds(top);
    for (std::size_t x = 0; x < row_.size();) x = drawFrom(x, top);
    closeLines();
    column_ = column;
    row_.clear();
    out_ += back_;
    out_ += glyphs_;
    back_.clear();
    glyphs_.clear();
  }

  // Backgrounds, a run of equal colours at a time.
  void drawBackgrounds(long top) {
    const std::size_t n = row_.size();
    for (std::size_t x = 0; x < n;) {
      std::size_t end = x + 1;
      while (end < n && painted_[end].back == painted_[x].back) ++end;
      if (columns_[end] > columns_[x]) {
        appendRect(back_, columns_[x] * CellWidth, top, (columns_[end] - columns_[x]) * CellWidth, CellHeight,
                   painted_[x].backHex());
      }
      x = end;
    }
  }

  // The end of a run of cells of the same shape and colour from x: a run
  // is drawn as one shape.
  std::size_t runEnd(std::size_t x, int ch) {
    std::size_t end = x + 1;
    while (end < row_.size() && shapeCode(row_[end].glyph) == ch && painted_[end].fore == painted_[x].fore &&
           row_[end].width == 1) {
      lines(end++);
    }
    return end;
  }

  // Draws the cells from x on that one shape or one text takes; where the
  // next begins.
  std::size_t drawFrom(std::size_t x, long top) {
    const Painted& p = painted_[x];
    const int ch = shapeCode(row_[x].glyph);
    const long left = columns_[x] * CellWidth;
    lines(x);
    Rect shape;
    if (ch >= 0 && blockShape(ch, shape)) {
      // A run of full, upper or lower blocks is one stripe; halves side by
      // side are not.
      const std::size_t end = shape.x == 0 && shape.w == CellWidth ? runEnd(x, ch) : x + 1;
      appendRect(glyphs_, left + shape.x, top + shape.y, shape.w + (columns_[end] - columns_[x] - 1) * CellWidth,
                 shape.h, p.foreHex());
      return end;
    }
    if (ch >= 0 && isShade(ch)) {
      const std::size_t end = runEnd(x, ch);
      shades_.insert({ch, p.fore});
      appendRect(glyphs_, left, top, (columns_[end] - columns_[x]) * CellWidth, CellHeight,
                 "url(#" + shadeId(ch, p.fore) + ")");
      return end;
    }
    if (ch >= 0 && !lineRects(ch).empty()) {
      for (const Rect& r : lineRects(ch)) appendRect(glyphs_, left + r.x, top + r.y, r.w, r.h, p.foreHex());
      return x + 1;
    }
    if (row_[x].glyph == U' ') return x + 1;
    return drawText(x, top);
  }

  // Text, each glyph at its own cell's place, a run of one look.
  std::size_t drawText(std::size_t x, long top) {
    const Painted& p = painted_[x];
    std::string positions, text;
    std::size_t end = x;
    while (end < row_.size() && painted_[end] == p && !drawnAsShape(shapeCode(row_[end].glyph))) {
      if (row_[end].width > 0) {
        if (!positions.empty()) positions += ' ';
        positions += std::to_string(columns_[end] * CellWidth);
      }
      text += encodeUtf8(row_[end].glyph);
      if (end > x) lines(end);
      ++end;
    }
    // xml:space on the text itself, where every browser honours it: the
    // blanks inside a run keep their cells.
    glyphs_ += "<text xml:space=\"preserve\" x=\"" + positions + "\" y=\"" + std::to_string(top + Baseline) +
               "\" fill=\"" + p.foreHex() + "\"";
    if (p.attributes & Bold) glyphs_ += " font-weight=\"bold\"";
    if (p.attributes & Italics) glyphs_ += " font-style=\"italic\"";
    glyphs_ += ">";
    appendEscaped(glyphs_, text);
    glyphs_ += "</text>\n";
    return end;
  }

  // The underline and the strike-through of cell x, lines in its fore
  // colour; the lines of neighbouring cells of one colour are one.
  struct OpenLine {
    long left = 0, right = 0;
    std::uint32_t rgb = 0;
    bool open = false;
  };
  void lines(std::size_t x) {
    const Painted& p = painted_[x];
    const long left = columns_[x] * CellWidth, right = columns_[x + 1] * CellWidth;
    if (right == left) return;
    extend(underline_, (p.attributes & Underline) != 0, left, right, p.fore, UnderlineY);
    extend(strike_, (p.attributes & StrikeThrough) != 0, left, right, p.fore, StrikeY);
  }
  void extend(OpenLine& line, bool drawn, long left, long right, std::uint32_t rgb, int y) {
    if (line.open && (!drawn || line.right != left || line.rgb != rgb)) close(line, y);
    if (!drawn) return;
    if (!line.open) line = {left, right, rgb, true};
    line.right = right;
  }
  void close(OpenLine& line, int y) {
    if (line.open) appendRect(glyphs_, line.left, rows_ * CellHeight + y, line.right - line.left, 1, Painted::hexOf(line.rgb));
    line.open = false;
  }
  void closeLines() {
    close(underline_, UnderlineY);
    close(strike_, StrikeY);
  }

  std::string& out_;
  PictureLook look_;
  SvgSize size_;
  std::size_t sizeAt_ = 0;
  std::vector<Cell> row_;
  std::vector<long> columns_;
  std::vector<Painted> painted_;
  std::string back_, glyphs_;
  OpenLine underline_, strike_;
  std::set<std::pair<int, std::uint32_t>> shades_;
  long width_ = 0, rows_ = 0, column_ = 0;
};

}  // namespace

std::unique_ptr<CellSink> svgWriter(std::string& out, std::string_view title, PictureColours defaults, SvgSize size) {
  return std::make_unique<SvgWriter>(out, title, defaults, std::move(size));
}

}  // namespace ircpaint::convert
