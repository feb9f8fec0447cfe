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

class SvgWriter : public CellSink {
 public:
  SvgWriter(std::string& out, std::string_view title, PictureColours defaults)
      : out_(out), look_{defaults} {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The size is known at the end: its digits are written then, in place,
    // with leading zeros. Crisp edges: shapes that meet leave no blended
    // line between them at any scale. The font is the whole picture's.
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    widthAt_ = out_.size();
    out_ += std::string(SizeDigits, '0') + "\" height=\"";
    heightAt_ = out_.size();
    out_ += std::string(SizeDigits, '0') + "\" viewBox=\"0 0 ";
    viewWidthAt_ = out_.size();
    out_ += std::string(SizeDigits, '0') + " ";
    viewHeightAt_ = out_.size();
    out_ += std::string(SizeDigits, '0') +
            "\" shape-rendering=\"crispEdges\" font-family=\"'DejaVu Sans Mono', 'Courier New', monospace\" "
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
    patch(widthAt_, width_ * CellWidth);
    patch(viewWidthAt_, width_ * CellWidth);
    patch(heightAt_, rows_ * CellHeight);
    patch(viewHeightAt_, rows_ * CellHeight);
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
    const std::size_t n = row_.size();
    // Backgrounds, a run of equal colours at a time.
    for (std::size_t x = 0; x < n;) {
      std::size_t end = x + 1;
      while (end < n && painted_[end].back == painted_[x].back) ++end;
      if (columns_[end] > columns_[x]) {
        appendRect(back_, columns_[x] * CellWidth, top, (columns_[end] - columns_[x]) * CellWidth, CellHeight,
                   painted_[x].backHex());
      }
      x = end;
    }
    for (std::size_t x = 0; x < n;) {
      const Painted& p = painted_[x];
      const int ch = shapeCode(row_[x].glyph);
      const long left = columns_[x] * CellWidth;
      lines(x, top);
      Rect shape;
      if (ch >= 0 && blockShape(ch, shape)) {
        appendRect(glyphs_, left + shape.x, top + shape.y, shape.w, shape.h, p.foreHex());
        ++x;
        continue;
      }
      if (ch >= 0 && isShade(ch)) {
        // One shape for a run of the same shade in the same colour.
        std::size_t end = x + 1;
        while (end < n && shapeCode(row_[end].glyph) == ch && painted_[end].fore == p.fore) lines(end++, top);
        shades_.insert({ch, p.fore});
        appendRect(glyphs_, left, top, (columns_[end] - columns_[x]) * CellWidth, CellHeight,
                   "url(#" + shadeId(ch, p.fore) + ")");
        x = end;
        continue;
      }
      if (ch >= 0 && !lineRects(ch).empty()) {
        for (const Rect& r : lineRects(ch)) appendRect(glyphs_, left + r.x, top + r.y, r.w, r.h, p.foreHex());
        ++x;
        continue;
      }
      if (row_[x].glyph == U' ') {
        ++x;
        continue;
      }
      // Text, each glyph at its own cell's place, a run of one look.
      std::string positions, text;
      std::size_t end = x;
      while (end < n && painted_[end] == p && !drawnAsShape(shapeCode(row_[end].glyph))) {
        if (row_[end].width > 0) {
          if (!positions.empty()) positions += ' ';
          positions += std::to_string(columns_[end] * CellWidth);
        }
        text += encodeUtf8(row_[end].glyph);
        if (end > x) lines(end, top);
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
      x = end;
    }
    column_ = column;
    row_.clear();
    // A part's backgrounds, then what is drawn on them.
    out_ += back_;
    out_ += glyphs_;
    back_.clear();
    glyphs_.clear();
  }

  void patch(std::size_t at, long value) {
    const std::string digits = std::to_string(value);
    out_.replace(at + SizeDigits - std::min(digits.size(), SizeDigits), std::min(digits.size(), SizeDigits), digits);
  }

  // The underline and the strike-through of cell x, drawn as lines in its
  // fore colour.
  void lines(std::size_t x, long top) {
    const Painted& p = painted_[x];
    const long left = columns_[x] * CellWidth, w = (columns_[x + 1] - columns_[x]) * CellWidth;
    if (w == 0) return;
    if (p.attributes & Underline) appendRect(glyphs_, left, top + UnderlineY, w, 1, p.foreHex());
    if (p.attributes & StrikeThrough) appendRect(glyphs_, left, top + StrikeY, w, 1, p.foreHex());
  }

  static constexpr std::size_t SizeDigits = 10;
  std::string& out_;
  std::size_t widthAt_ = 0, heightAt_ = 0, viewWidthAt_ = 0, viewHeightAt_ = 0;
  PictureLook look_;
  std::vector<Cell> row_;
  std::vector<long> columns_;
  std::vector<Painted> painted_;
  std::string back_, glyphs_;
  std::set<std::pair<int, std::uint32_t>> shades_;
  long width_ = 0, rows_ = 0, column_ = 0;
};

}  // namespace

std::unique_ptr<CellSink> svgWriter(std::string& out, std::string_view title, PictureColours defaults) {
  return std::make_unique<SvgWriter>(out, title, defaults);
}

}  // namespace ircpaint::convert
