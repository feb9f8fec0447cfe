// ANSI art drawn in the scene's shapes, as html and svg pictures that
// headless Chromium draws: every cell in the VGA's colours, on the PC's
// black where a row ends early.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "browser_shot.h"
#include "convert/ansi_art_files.h"
#include "convert/convert_support.h"
#include "outside_program.h"
#include "pc/palette.h"
#include "support/program_run.h"
#include "support/texts.h"

namespace ircpaint {
namespace {

using namespace convert_test;

constexpr int CellW = 10;

Rgb vga(int colour) { return rgbOf(pc::vgaHex(colour)); }

// The pictures' colours within a small rounding of the browser's or the
// renderer's.
constexpr int Tolerance = 8;

// What a cell shows at two points that no frame line crosses, near its top
// left and its bottom right corners: 1 its fore colour, 0 its back; -1
// where a glyph or a shade may be either.
struct Corners {
  int topLeft, bottomRight;
};
Corners cornersOf(int code) {
  switch (code) {
    case 219: return {1, 1};  // full block
    case 223: return {1, 0};  // upper half
    case 220: return {0, 1};  // lower half
    case 221: return {1, 0};  // left half
    case 222: return {0, 1};  // right half
    case 176: case 177: case 178: return {-1, -1};
    default: break;
  }
  if (code == ' ' || (code >= 179 && code <= 218)) return {0, 0};
  return {-1, -1};
}

struct Piece {
  const char* file;
  int height;
  Layout layout;
  bool ice;
  std::uint32_t seed;
  // SAUCE's font: "IBM VGA50" has square cells.
  const char* font = "";
};

const Piece pieces[] = {
    {"ice.ans", 25, Layout::Positioned, true, 11},
    {"plain.ans", 40, Layout::Lines, false, 12},
    {"vga50.ans", 50, Layout::Lines, false, 13, "IBM VGA50"},
};

TEST(AnsiPictures, EveryCellInTheVgaColours) {
  testing_support::TempDrive drive;
  for (const Piece& p : pieces) {
    const PcArt art = drawnPiece(80, p.height, p.ice, p.seed);
    SauceFields f;
    f.title = p.file;
    f.lines = p.height;
    f.ice = p.ice;
    f.font = p.font;
    const int CellH = f.font.empty() ? 20 : 10;
    std::string bytes = ansiFile(art, p.layout, p.seed);
    bytes += sauceTail(f, bytes.size());
    drive.write(p.file, bytes);
    for (const std::string target : {"html", "svg"}) {
      SCOPED_TRACE(std::string(p.file) + " as " + target);
      const Converted r = runConvert({"--to", target, (drive.mirc() / p.file).string()});
      ASSERT_EQ(r.status, 0) << r.err;
      std::string failure;
      const auto shot = browserShot(drive.root(), std::string(p.file) + "." + target, r.out, 80 * CellW + 40,
                                    p.height * CellH + 40, failure);
      if (!shot) {
        if (!failure.empty()) FAIL() << failure;
        if (programsRequired()) FAIL() << "chromium is not installed; tools/test-all installs it";
        GTEST_SKIP() << "chromium is not installed (tools/test-all installs it)";
      }
      const Image& image = *shot;
      // The art's top left corner: the first pixel off the white page.
      int x0 = -1, y0 = -1;
      for (int y = 0; y < image.height && x0 < 0; ++y) {
        for (int x = 0; x < image.width; ++x) {
          if (!near(image.at(x, y), Rgb{255, 255, 255}, Tolerance)) {
            x0 = x, y0 = y;
            break;
          }
        }
      }
      ASSERT_GE(x0, 0) << "no art in the picture";
      ASSERT_LE(x0 + 80 * CellW, image.width);
      ASSERT_LE(y0 + p.height * CellH, image.height);
      int wrong = 0, checked = 0;
      for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < 80; ++x) {
          const PcCell& c = art.at(x, y);
          const Corners k = cornersOf(c.code);
          // Without iCE colours a bright back is the dark one, blinking, and
          // a picture shows it steady.
          const Rgb fore = vga(c.fore), back = vga(p.ice ? c.back : c.back & 7);
          const int points[2][3] = {{1, 1, k.topLeft}, {CellW - 2, CellH - 2, k.bottomRight}};
          for (const auto& point : points) {
            if (point[2] < 0) continue;
            ++checked;
            const Rgb want = point[2] ? fore : back;
            const Rgb got = image.at(x0 + x * CellW + point[0], y0 + y * CellH + point[1]);
            if (!near(got, want, Tolerance) && wrong++ < 5) {
              ADD_FAILURE() << "cell " << x + 1 << "," << y + 1 << " (code " << int{c.code} << "): " << show(got)
                            << ", not " << show(want);
            }
          }
        }
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(checked, 80 * p.height);
      // Below the art the page starts again.
      EXPECT_TRUE(near(image.at(x0 + 5, y0 + p.height * CellH + 1), Rgb{255, 255, 255}, Tolerance));
    }
  }
}

}  // namespace
}  // namespace ircpaint
