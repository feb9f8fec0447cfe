// The pictures' block and shade shapes, read back from the markup into the
// pixels of a cell: what a browser would paint, without a browser.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "convert_support.h"

namespace ircpaint {
namespace {

// Cells of 10 x 20 pixels; a pixel set where the fore colour paints.
using Pixels = std::vector<std::string>;

Pixels blankCell(int width, int height) { return Pixels(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.')); }

void fill(Pixels& p, int x, int y, int w, int h) {
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) {
      p[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = '#';
    }
  }
}

std::string written(char32_t glyph, bool svg) {
  std::string out;
  auto writer = svg ? convert::svgWriter(out, "t", {}) : convert::htmlWriter(out, "t", {});
  convert::Cell c;
  c.glyph = glyph;
  c.fore = convert::Colour::irc(4);
  c.back = convert::Colour::irc(1);
  writer->cells(std::span(&c, 1));
  writer->endRow();
  writer->finish();
  return out;
}

// What the page paints of a block glyph's cell: the class of its span and
// that class's inset box shadow, which paints a band |dx| wide at the left
// (dx > 0) or right edge, or |dy| high at the top (dy > 0) or bottom.
Pixels htmlBlockPixels(char32_t glyph) {
  const std::string page = written(glyph, false);
  std::smatch span;
  const std::string shown = encodeUtf8(glyph);
  if (!std::regex_search(page, span, std::regex("<span class=\"s ([a-z0-9]+)\"[^>]*>" + shown + "</span>"))) {
    ADD_FAILURE() << "no shape span: " << page;
    return {};
  }
  std::smatch rule;
  if (!std::regex_search(page, rule,
                         std::regex("pre\\.art \\." + span[1].str() + " \\{ box-shadow: inset (-?\\d+)(?:px)? (-?\\d+)(?:px)?; \\}"))) {
    ADD_FAILURE() << "no box shadow for ." << span[1] << ": " << page;
    return {};
  }
  const int dx = std::stoi(rule[1]), dy = std::stoi(rule[2]);
  Pixels p = blankCell(10, 20);
  if (dx > 0) fill(p, 0, 0, dx, 20);
  if (dx < 0) fill(p, 10 + dx, 0, -dx, 20);
  if (dy > 0) fill(p, 0, 0, 10, dy);
  if (dy < 0) fill(p, 0, 20 + dy, 10, -dy);
  return p;
}

TEST(HtmlShapes, EachBlockPaintsItsOwnPartOfTheCell) {
  const struct {
    char32_t glyph;
    int x, y, w, h;
  } blocks[] = {
      {U'\u2588', 0, 0, 10, 20},  // full
      {U'\u2580', 0, 0, 10, 10},  // upper half
      {U'\u2584', 0, 10, 10, 10},  // lower half
      {U'\u258C', 0, 0, 5, 20},   // left half
      {U'\u2590', 5, 0, 5, 20},   // right half
  };
  for (const auto& b : blocks) {
    Pixels want = blankCell(10, 20);
    fill(want, b.x, b.y, b.w, b.h);
    EXPECT_EQ(htmlBlockPixels(b.glyph), want) << static_cast<unsigned>(b.glyph);
  }
}

// The 2 x 2 tile of a shade's pattern in the picture, from its rects.
Pixels svgShadeTile(char32_t glyph, int code) {
  const std::string svg = written(glyph, true);
  std::smatch pattern;
  if (!std::regex_search(svg, pattern,
                         std::regex("<pattern id=\"(s" + std::to_string(code - 175) +
                                    "-[0-9a-f]{6})\" width=\"2\" height=\"2\"[^>]*>\n((?:<rect [^>]*/>\n)*)</pattern>"))) {
    ADD_FAILURE() << "no pattern: " << svg;
    return {};
  }
  EXPECT_NE(svg.find("fill=\"url(#" + pattern[1].str() + ")\""), std::string::npos) << "the cell uses it: " << svg;
  Pixels tile = blankCell(2, 2);
  const std::string rects = pattern[2];
  const std::regex rect("<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\"");
  for (auto r = std::sregex_iterator(rects.begin(), rects.end(), rect); r != std::sregex_iterator(); ++r) {
    fill(tile, std::stoi((*r)[1]), std::stoi((*r)[2]), std::stoi((*r)[3]), std::stoi((*r)[4]));
  }
  return tile;
}

TEST(SvgShapes, EachShadeHasItsDotsInTheTile) {
  EXPECT_EQ(svgShadeTile(U'\u2591', 176), (Pixels{"#.", ".."}));
  EXPECT_EQ(svgShadeTile(U'\u2592', 177), (Pixels{"#.", ".#"}));
  EXPECT_EQ(svgShadeTile(U'\u2593', 178), (Pixels{"##", "#."}));
}

}  // namespace
}  // namespace ircpaint
