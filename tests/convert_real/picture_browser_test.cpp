// The SVG and HTML pictures as a real browser draws them: headless Chromium
// takes a screenshot, and the test reads the pixels where rows would overlap
// or part, where a glyph would be cut, and where blocks, shades and frame
// lines meet their neighbours.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "convert/model/colours.h"
#include "convert/convert_support.h"
#include "browser_shot.h"
#include "outside_program.h"
#include "png_image.h"
#include "support/program_run.h"

namespace ircpaint {
namespace {

using convert::Art;
using namespace convert_test;

constexpr int CellW = 10;
constexpr int CellH = 20;
const Rgb PageWhite{255, 255, 255};

Rgb rgbOf(std::uint32_t rgb) {
  return Rgb{static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 255), static_cast<int>(rgb & 255)};
}

// The colour an editor colour shows in a picture: the VGA's.
Rgb vga(int colour) { return rgbOf(VgaOfPc[colour & 15]); }

// How far a pixel lies from the background towards the fore colour: 0 the
// background, 1 the fore colour, between for a glyph's smoothed edge.
double coverage(Rgb pixel, Rgb fore, Rgb back) {
  const double dr = fore.r - back.r, dg = fore.g - back.g, db = fore.b - back.b;
  return ((pixel.r - back.r) * dr + (pixel.g - back.g) * dg + (pixel.b - back.b) * db) / (dr * dr + dg * dg + db * db);
}

Art blankArt(int width, int height, int fore, int back) {
  Art art;
  art.width = static_cast<std::int16_t>(width);
  art.height = static_cast<std::int16_t>(height);
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      art.cells.fore(x, y) = static_cast<std::int16_t>(fore);
      art.cells.back(x, y) = static_cast<std::int16_t>(back);
      art.cells.chr(x, y) = ' ';
    }
  }
  return art;
}

void put(Art& art, int x, int y, int fore, int back, int ch) {
  art.cells.fore(x, y) = static_cast<std::int16_t>(fore);
  art.cells.back(x, y) = static_cast<std::int16_t>(back);
  art.cells.chr(x, y) = static_cast<std::int16_t>(ch);
}

// The page in the browser, as pixels; nullopt (and the test skipped) where
// no browser is installed and the tests do not require one.
class BrowserShot : public ::testing::Test {
 protected:
  std::optional<Image> shoot(const std::string& name, const std::string& document) {
    const auto chromium = findProgram("chromium");
    if (!chromium) {
      if (programsRequired()) ADD_FAILURE() << "chromium is not installed; tools/test-all installs it";
      return std::nullopt;
    }
    std::string failure;
    auto shot = browserShot(drive_.root(), name, document, 800, 600, failure);
    if (!shot) ADD_FAILURE() << failure;
    return shot;
  }

  // The art's top left corner: the first pixel that is not the white page.
  static std::pair<int, int> origin(const Image& image) {
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (!near(image.at(x, y), PageWhite)) return {x, y};
      }
    }
    return {-1, -1};
  }

 private:
  testing_support::TempDrive drive_;
};

#define SKIP_WITHOUT_SHOT(shot)                                                 \
  if (!(shot)) {                                                                \
    if (HasFailure()) return;                                                   \
    GTEST_SKIP() << "chromium is not installed (tools/test-all installs it)"; \
  }

TEST_F(BrowserShot, HtmlRowsAreOneCellHighWithEveryGlyphWholeAndBlocksExactParts) {
  // Four rows on four backgrounds; the last row has nothing below it, so its
  // glyphs show what a whole glyph looks like.
  const int backs[] = {1, 4, 2, 0};
  const std::string letters = "gjpqy_";
  const int blocks[] = {219, 223, 220, 221, 222};
  Art art = blankArt(70, 4, 15, 0);
  for (int y = 1; y <= 4; ++y) {
    for (int x = 1; x <= 70; ++x) put(art, x, y, 15, backs[y - 1], ' ');
    for (std::size_t i = 0; i < letters.size(); ++i) put(art, 2 + static_cast<int>(i), y, 15, backs[y - 1], letters[i]);
    for (int i = 0; i < 5; ++i) put(art, 9 + i, y, 14, backs[y - 1], blocks[i]);
    put(art, 70, y, 14, backs[y - 1], 219);
  }
  const auto shot = shoot("art.html", convert::toHtml(art, "art"));
  SKIP_WITHOUT_SHOT(shot);
  const Image& image = *shot;
  const auto [x0, y0] = origin(image);
  ASSERT_GE(x0, 0) << "no art on the page";
  ASSERT_LE(x0 + 70 * CellW, image.width);
  ASSERT_LE(y0 + 4 * CellH, image.height);

  // Each row exactly 20 pixels high: the background of a blank cell changes
  // at every multiple of 20 and the page starts right after the last row.
  for (int dy = -1; dy <= 4 * CellH; ++dy) {
    const Rgb want = dy < 0 || dy >= 4 * CellH ? PageWhite : vga(backs[dy / CellH]);
    ASSERT_TRUE(near(image.at(x0 + 5, y0 + dy), want))
        << "pixel row " << dy << " of the art: " << show(image.at(x0 + 5, y0 + dy)) << ", not " << show(want);
  }
  // Each cell exactly 10 pixels wide: the block in column 70 fills pixels
  // 690..699 and the page starts at 700.
  for (int y = 0; y < 4; ++y) {
    for (int dy = 0; dy < CellH; ++dy) {
      for (int dx = 69 * CellW - 1; dx <= 70 * CellW; ++dx) {
        const Rgb want = dx == 70 * CellW ? PageWhite : dx < 69 * CellW ? vga(backs[y]) : vga(14);
        ASSERT_TRUE(near(image.at(x0 + dx, y0 + y * CellH + dy), want)) << "row " << y + 1 << " pixel " << dx;
      }
    }
  }
  // Full and half blocks: every pixel of the cell is the fore colour inside
  // its part and the background outside it.
  struct Part {
    int x0, y0, x1, y1;
  };
  const Part parts[] = {{0, 0, 10, 20}, {0, 0, 10, 10}, {0, 10, 10, 20}, {0, 0, 5, 20}, {5, 0, 10, 20}};
  for (int y = 0; y < 4; ++y) {
    for (int i = 0; i < 5; ++i) {
      int wrong = 0;
      for (int dy = 0; dy < CellH; ++dy) {
        for (int dx = 0; dx < CellW; ++dx) {
          const Part& p = parts[i];
          const bool inside = dx >= p.x0 && dx < p.x1 && dy >= p.y0 && dy < p.y1;
          wrong += !near(image.at(x0 + (8 + i) * CellW + dx, y0 + y * CellH + dy), inside ? vga(14) : vga(backs[y]));
        }
      }
      EXPECT_EQ(wrong, 0) << "block " << blocks[i] << " in row " << y + 1;
    }
  }
  // Glyphs: in every row each letter looks as in the last row, pixel for
  // pixel, so no row cuts the tails or the underscore of the row above; the
  // tails reach the bottom quarter of the cell, the underscore shows.
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const int left = x0 + (1 + static_cast<int>(i)) * CellW;
    double tail = 0;
    double most = 0;
    for (int dy = 0; dy < CellH; ++dy) {
      for (int dx = 0; dx < CellW; ++dx) {
        const double last = coverage(image.at(left + dx, y0 + 3 * CellH + dy), vga(15), vga(backs[3]));
        most = std::max(most, last);
        if (dy >= CellH * 3 / 4) tail = std::max(tail, last);
        for (int y = 0; y < 3; ++y) {
          const double here = coverage(image.at(left + dx, y0 + y * CellH + dy), vga(15), vga(backs[y]));
          EXPECT_NEAR(here, last, 0.25) << "'" << letters[i] << "' in row " << y + 1 << " at " << dx << "," << dy;
        }
      }
    }
    EXPECT_GT(most, 0.6) << "'" << letters[i] << "' does not show";
    if (letters[i] != '_') {
      EXPECT_GT(tail, 0.6) << "the tail of '" << letters[i] << "' does not show";
    }
  }
}

// The arms of each line character, up, right, down, left: 0 none, 1 single,
// 2 double.
struct LineCase {
  int code;
  int up, right, down, left;
};
const LineCase lineCases[] = {
    {179, 1, 0, 1, 0}, {180, 1, 0, 1, 1}, {181, 1, 0, 1, 2}, {182, 2, 0, 2, 1}, {183, 0, 0, 2, 1},
    {184, 0, 0, 1, 2}, {185, 2, 0, 2, 2}, {186, 2, 0, 2, 0}, {187, 0, 0, 2, 2}, {188, 2, 0, 0, 2},
    {189, 2, 0, 0, 1}, {190, 1, 0, 0, 2}, {191, 0, 0, 1, 1}, {192, 1, 1, 0, 0}, {193, 1, 1, 0, 1},
    {194, 0, 1, 1, 1}, {195, 1, 1, 1, 0}, {196, 0, 1, 0, 1}, {197, 1, 1, 1, 1}, {198, 1, 2, 1, 0},
    {199, 2, 1, 2, 0}, {200, 2, 2, 0, 0}, {201, 0, 2, 2, 0}, {202, 2, 2, 0, 2}, {203, 0, 2, 2, 2},
    {204, 2, 2, 2, 0}, {205, 0, 2, 0, 2}, {206, 2, 2, 2, 2}, {207, 1, 2, 0, 2}, {208, 2, 1, 0, 1},
    {209, 0, 2, 1, 2}, {210, 0, 1, 2, 1}, {211, 2, 1, 0, 0}, {212, 1, 2, 0, 0}, {213, 0, 2, 1, 0},
    {214, 0, 1, 2, 0}, {215, 2, 1, 2, 1}, {216, 1, 2, 1, 2}, {217, 1, 0, 0, 1}, {218, 0, 1, 1, 0},
};

// Whether a pixel across an arm lies on its lines: a single line is two
// pixels through the middle, a double line two such lines two pixels apart.
bool onLine(int weight, int offset, int middle) {
  if (weight == 1) return offset == middle - 1 || offset == middle;
  if (weight == 2) return offset == middle - 3 || offset == middle - 2 || offset == middle + 1 || offset == middle + 2;
  return false;
}

constexpr int LineFore = 11, ShadeFore = 10, ShadeBack = 1, FrameFore = 14;

// Every line character in a row, fields of the three shades, a double and a
// single frame.
Art shapesArt() {
  Art art = blankArt(40, 5, 7, 0);
  for (std::size_t i = 0; i < std::size(lineCases); ++i) put(art, 1 + static_cast<int>(i), 1, LineFore, 0, lineCases[i].code);
  // Fields of 4 by 3 cells of each shade.
  for (int s = 0; s < 3; ++s) {
    for (int y = 2; y <= 4; ++y) {
      for (int x = 1; x <= 4; ++x) put(art, s * 4 + x, y, ShadeFore, ShadeBack, 176 + s);
    }
  }
  // A double and a single frame, 4 by 4 cells.
  const int frames[2][6] = {{201, 205, 187, 186, 200, 188}, {218, 196, 191, 179, 192, 217}};
  for (int f = 0; f < 2; ++f) {
    const int left = 14 + f * 5;
    for (int y = 2; y <= 5; ++y) {
      for (int x = left; x < left + 4; ++x) {
        const bool top = y == 2, bottom = y == 5, side = x == left || x == left + 3;
        int ch = ' ';
        if (top) ch = x == left ? frames[f][0] : x == left + 3 ? frames[f][2] : frames[f][1];
        else if (bottom) ch = x == left ? frames[f][4] : x == left + 3 ? frames[f][5] : frames[f][1];
        else if (side) ch = frames[f][3];
        put(art, x, y, FrameFore, 0, ch);
      }
    }
  }
  return art;
}

// Where the art of shapesArt shows at (x0, y0).
void expectShapesJoin(const Image& image, int x0, int y0) {
  auto pixel = [&](int x, int y) { return image.at(x0 + x, y0 + y); };
  // Every arm of every line character: the strip from the cell's edge to the
  // other direction's lines holds exactly the arm's lines, so a neighbour's
  // arm meets it pixel for pixel.
  for (std::size_t i = 0; i < std::size(lineCases); ++i) {
    const LineCase& c = lineCases[i];
    const int left = static_cast<int>(i) * CellW;
    int wrong = 0;
    for (int dy = 0; dy < CellH; ++dy) {
      for (int dx = 0; dx < CellW; ++dx) {
        bool strip = false, lit = false;
        if (dy < 7) strip = true, lit = onLine(c.up, dx, 5);
        if (dy >= 13) strip = true, lit = onLine(c.down, dx, 5);
        if (dx < 2) strip = true, lit = lit || onLine(c.left, dy, 10);
        if (dx >= 8) strip = true, lit = lit || onLine(c.right, dy, 10);
        if (strip && !near(pixel(left + dx, dy), lit ? vga(LineFore) : vga(0), 8)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "line character " << c.code << ": pixels off at its edges";
  }

  // Shades: the dots repeat every two pixels across the whole field, over
  // the borders of the cells, and cover a quarter, a half, three quarters.
  for (int s = 0; s < 3; ++s) {
    const int left = s * 4 * CellW, top = CellH, w = 4 * CellW, h = 3 * CellH;
    auto dot = [&](int x, int y) { return near(pixel(left + x, top + y), vga(ShadeFore), 40); };
    int dots = 0, broken = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        dots += dot(x, y);
        if ((x + 2 < w && dot(x, y) != dot(x + 2, y)) || (y + 2 < h && dot(x, y) != dot(x, y + 2))) ++broken;
      }
    }
    EXPECT_EQ(broken, 0) << "shade " << 176 + s << " breaks its pattern";
    EXPECT_EQ(dots * 4, w * h * (s + 1)) << "shade " << 176 + s;
  }

  // The frames: their lines run unbroken over every row and column they
  // pass, corner to corner.
  auto run = [&](int x1, int y1, int x2, int y2) {
    int gaps = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) gaps += !near(pixel(x, y), vga(FrameFore), 8);
    }
    return gaps;
  };
  const int dl = 13 * CellW, sl = 18 * CellW, top = CellH, bottom = 4 * CellH;
  EXPECT_EQ(run(dl + 2, top + 7, dl + 3, bottom + 12), 0) << "outer left line of the double frame";
  EXPECT_EQ(run(dl + 6, top + 11, dl + 7, bottom + 8), 0) << "inner left line of the double frame";
  EXPECT_EQ(run(dl + 2, top + 7, dl + 3 * CellW + 7, top + 8), 0) << "outer top line of the double frame";
  EXPECT_EQ(run(dl + 3 * CellW + 2, top + 11, dl + 3 * CellW + 3, bottom + 8), 0)
      << "inner right line of the double frame";
  EXPECT_EQ(run(sl + 4, top + 9, sl + 5, bottom + 10), 0) << "left line of the single frame";
  EXPECT_EQ(run(sl + 4, bottom + 9, sl + 3 * CellW + 5, bottom + 10), 0) << "bottom line of the single frame";
}

TEST_F(BrowserShot, SvgShadesAndFrameLinesJoinAcrossCells) {
  const auto shot = shoot("art.svg", convert::toSvg(shapesArt(), "art"));
  SKIP_WITHOUT_SHOT(shot);
  const auto [x0, y0] = origin(*shot);
  ASSERT_GE(x0, 0) << "no art in the picture";
  expectShapesJoin(*shot, x0, y0);
}

TEST_F(BrowserShot, HtmlShadesAndFrameLinesJoinAcrossCells) {
  const auto shot = shoot("art.html", convert::toHtml(shapesArt(), "art"));
  SKIP_WITHOUT_SHOT(shot);
  const auto [x0, y0] = origin(*shot);
  ASSERT_GE(x0, 0) << "no art on the page";
  expectShapesJoin(*shot, x0, y0);
}

// Every fore on every back of an art file, as the command draws it: each
// cell an upper half block, its top in the fore colour and its bottom in
// the back colour, as --colours asks: the VGA's colours by default, mIRC's
// colours of the export's codes, or the screen's backgrounds 8..15 as 0..7.
TEST_F(BrowserShot, EveryPairOfAnArtFileShowsItsColours) {
  testing_support::TempDrive drive;
  drive.write("pairs.mrc", convert::toArtFile(everyPairArt(223)));
  const std::string file = (drive.mirc() / "pairs.mrc").string();
  struct Mode {
    const char* colours;
    Rgb (*fore)(int);
    Rgb (*back)(int);
  };
  const Mode modes[] = {
      {"pc", [](int f) { return vga(f); }, [](int b) { return vga(b); }},
      {"export", [](int f) { return rgbOf(MircRgb[ExportIrcOfPc[f]]); }, [](int b) { return rgbOf(MircRgb[ExportIrcOfPc[b]]); }},
      {"screen", [](int f) { return vga(f); }, [](int b) { return vga(b & 7); }},
  };
  for (const char* target : {"html", "svg"}) {
    for (const Mode& mode : modes) {
      SCOPED_TRACE(::testing::Message() << target << ", --colours " << mode.colours);
      const Converted picture = runConvert({"--to", target, "--colours", mode.colours, file});
      ASSERT_EQ(picture.status, 0) << picture.err;
      const auto shot = shoot(std::string("pairs.") + target, picture.out);
      SKIP_WITHOUT_SHOT(shot);
      const auto [x0, y0] = origin(*shot);
      ASSERT_GE(x0, 0) << "no art in the picture";
      int wrong = 0;
      for (int y = 1; y <= PairRows; ++y) {
        for (int x = 1; x <= PairColumns; ++x) {
          const int left = x0 + (x - 1) * CellW + CellW / 2, top = y0 + (y - 1) * CellH;
          const Rgb fore = mode.fore(pairFore(x, y)), back = mode.back(pairBack(x, y));
          const Rgb up = shot->at(left, top + CellH / 4), down = shot->at(left, top + CellH * 3 / 4);
          if (!near(up, fore) || !near(down, back)) {
            ++wrong;
            ADD_FAILURE() << "cell " << x << "," << y << " (" << pairFore(x, y) << " on " << pairBack(x, y) << "): "
                          << show(up) << " on " << show(down) << ", not " << show(fore) << " on " << show(back);
          }
          if (wrong > 10) return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace ircpaint

namespace ircpaint {
namespace {

// Braille, which the page's monospace font lacks, drawn by a fallback font
// with an advance of its own: each such glyph has a box of one cell, so the
// row stays 10 pixels a cell and the block after twenty of them starts at
// pixel 200.
TEST_F(BrowserShot, HtmlGlyphsTheFontLacksKeepTheGrid) {
  std::string row = "\x03" "1,2";
  for (int i = 0; i < 20; ++i) row += "\u28FF";
  row += "\x03" "4\u2588\r\n";
  const Converted html = runConvert({"--to", "html", "--from", "irc", "-"}, row + row);
  ASSERT_EQ(html.status, 0) << html.err;
  const auto shot = shoot("braille.html", html.out);
  SKIP_WITHOUT_SHOT(shot);
  const Image& image = *shot;
  const auto [x0, y0] = origin(image);
  ASSERT_GE(x0, 0) << "no art on the page";
  for (int y = 0; y < 2; ++y) {
    for (int dx = 20 * CellW; dx < 21 * CellW; ++dx) {
      EXPECT_TRUE(near(image.at(x0 + dx, y0 + y * CellH + 10), rgbOf(0xFF0000)))
          << "row " << y + 1 << " pixel " << dx << ": " << show(image.at(x0 + dx, y0 + y * CellH + 10));
    }
    EXPECT_TRUE(near(image.at(x0 + 21 * CellW, y0 + y * CellH + 10), PageWhite)) << "the page after the art";
  }
}

}  // namespace
}  // namespace ircpaint
