// Paints a small picture (a house under the night sky) in the real editor on
// a pseudo-terminal, using only the editor's key commands, and writes the
// screen as the terminal shows it into an SVG file.
//   readme_picture OUTPUT.svg
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "pc/cp437.h"
#include "pc/palette.h"
#include "support/pty_session.h"
#include "support/texts.h"

namespace {

using ircpaint::testing_support::PtyOptions;
using ircpaint::testing_support::PtySession;
using ircpaint::testing_support::ShownCell;
using namespace std::chrono_literals;

// These are typed at the editor's size prompts. The coordinates in makePicture() are written for
// exactly this size and must change along with it.
constexpr int Width = 30;
constexpr int Height = 10;

// code is a code page 437 character. Equality matters: paintingKeys() finds the cells of a kind by
// comparing whole brushes.
struct Brush {
  int fore;
  int back;
  int code;
  bool operator==(const Brush&) const = default;
};

// A new art's brush.
constexpr Brush NewBrush{0, 15, 32};

// The kinds must differ from one another in at least one field, or the cells of one would be
// painted again as the other.
const Brush Sky{15, 1, ' '};
const Brush Star{15, 1, '*'};
const Brush Moon{14, 1, 1};
const Brush Smoke{7, 1, '~'};
const Brush RoofLeft{12, 1, '/'};
const Brush RoofRight{12, 1, '\\'};
const Brush Roof{12, 4, 177};
const Brush Wood{0, 6, ' '};
const Brush Wall{0, 7, ' '};
const Brush Window{15, 3, '+'};
const Brush Leaves{10, 2, 5};
const Brush Grass{10, 2, '"'};

using Picture = std::array<std::array<Brush, Width + 1>, Height + 1>;

// Later puts overwrite earlier ones, so the order is sky, then large shapes, then the details on
// them. Row 0 and column 0 exist only so that indexes match the editor's 1-based positions; they
// are never painted.
Picture makePicture() {
  Picture p;
  for (auto& row : p) row.fill(Sky);
  // Takes x first, while the array is indexed by row first.
  auto put = [&](int x, int y, const Brush& b) { p[y][x] = b; };
  for (auto [x, y] : {std::pair{3, 1}, {20, 1}, {25, 1}, {6, 2}, {29, 2}, {17, 3}, {24, 4},
                      {2, 5}, {28, 6}, {17, 7}}) {
    put(x, y, Star);
  }
  put(27, 2, Moon);
  put(14, 1, Smoke);
  put(13, 2, Wood);  // the chimney
  put(13, 3, Wood);
  // The roof: rows 3..6, widening by one on each side.
  for (int y = 3; y <= 6; ++y) {
    // Row 3 has its edges at 9 and 12 with two roof cells between; row 6 has them at 6 and 15 with
    // eight between.
    const int left = 12 - y;
    const int right = 9 + y;
    put(left, y, RoofLeft);
    put(right, y, RoofRight);
    for (int x = left + 1; x < right; ++x) put(x, y, Roof);
  }
  // Columns 7 to 14 lie just inside the roof's lowest edges, 6 and 15.
  for (int y = 7; y <= 9; ++y) {
    for (int x = 7; x <= 14; ++x) put(x, y, Wall);
  }
  for (int x : {8, 9, 12, 13}) put(x, 7, Window);
  // The door replaces wall cells, so it must come after the wall.
  for (int y = 8; y <= 9; ++y) {
    put(10, y, Wood);
    put(11, y, Wood);
  }
  for (int x = 21; x <= 23; ++x) put(x, 6, Leaves);
  for (int y = 7; y <= 8; ++y) {
    for (int x = 20; x <= 24; ++x) put(x, y, Leaves);
  }
  put(22, 9, Wood);  // the trunk
  for (int x = 1; x <= Width; ++x) put(x, 10, Grass);
  return p;
}

// Keys that step a value of the range 0..top to the target by the shorter way.
std::string stepKeys(int from, int to, int top, char up, char down) {
  const int span = top + 1;
  // C++ gives a negative remainder for a negative difference, hence the added span. From 15 to 1
  // with top 15 the result is 2 steps up, by way of 0; from 0 to 12 it is 12 up against 4 down, so
  // down wins. A tie goes up. This relies on the editor wrapping at both ends.
  const int ups = ((to - from) % span + span) % span;
  return ups <= span - ups ? std::string(static_cast<std::size_t>(ups), up)
                           : std::string(static_cast<std::size_t>(span - ups), down);
}

// Keys that turn the brush into the target, with the pen up.
std::string brushKeys(Brush& brush, const Brush& target) {
  // brush stands for the editor's current brush and must match it, as the keys are relative steps.
  // From NewBrush to Sky they are "-**": 0 wraps down to 15, 15 wraps up to 1, and the character
  // is already a blank.
  std::string keys = stepKeys(brush.fore, target.fore, 15, '+', '-');
  keys += stepKeys(brush.back, target.back, 15, '*', '/');
  if (target.code != brush.code) {
    if (target.code >= 128) {
      // Typed at the brush prompt as the glyph the terminal shows.
      keys += "?" + std::string(ircpaint::pc::cp437Glyph(static_cast<std::uint8_t>(target.code))) +
              "\r";
    } else if (target.code == 1) {
      keys += "?\x01\r";  // Ctrl+A types code 1
    } else {
      int from = brush.code;
      if (from > 127) {
        keys += ".";  // from above 127 the next character is 0
        from = 0;
      }
      // From '*' (42) to '~' (126) is 84 steps up or 44 down, so 44 commas are typed.
      keys += stepKeys(from, target.code, 127, '.', ',');
    }
  }
  brush = target;
  return keys;
}

// Both axes move at once until one is level, so the number of keys is the larger of the two
// distances. From (1, 1) to (4, 2) the keys are "366". x and y are updated to the target.
std::string moveKeys(int& x, int& y, int toX, int toY) {
  std::string keys;
  while (x != toX || y != toY) {
    const int dx = toX > x ? 1 : toX < x ? -1 : 0;
    const int dy = toY > y ? 1 : toY < y ? -1 : 0;
    // Laid out like the numeric keypad, with y growing downwards: the row for dy = 1 holds 1, 2,
    // 3.
    static const char keypad[3][3] = {{'7', '8', '9'}, {'4', '5', '6'}, {'1', '2', '3'}};
    keys.push_back(keypad[dy + 1][dx + 1]);
    x += dx;
    y += dy;
  }
  return keys;
}

// Sky everywhere with the pen down, row by row; then every other kind of
// cell, one brush at a time, with the pen lowered and lifted on each cell.
std::string paintingKeys(const Picture& picture, int& endX, int& endY) {
  Brush brush = NewBrush;
  // The brush must be ready before z lowers the pen, because from then on each move paints.
  std::string keys = brushKeys(brush, Sky) + "z";
  int x = 1;
  int y = 1;
  for (int row = 1; row <= Height; ++row) {
    // Odd rows run right and even rows run left, so the next row starts right below and costs one
    // key. After row 10 the pen is back in column 1.
    if (row > 1) keys += moveKeys(x, y, x, row);
    keys += moveKeys(x, y, row % 2 ? Width : 1, row);
  }
  // Lifts the pen, or the moves between the later cells would draw sky-coloured lines and the
  // brush changes would happen with the pen down.
  keys += "z";
  // Each kind used in makePicture() except Sky must be listed here; one left out would stay sky
  // and pictureShown() would never hold. The order affects the number of keys and where the cursor
  // ends.
  const std::vector<Brush> order{Star, Smoke, RoofLeft, RoofRight, Grass, Wood, Wall,
                                 Window, Leaves, Roof, Moon};
  for (const Brush& kind : order) {
    keys += brushKeys(brush, kind);
    for (int row = 1; row <= Height; ++row) {
      for (int column = 1; column <= Width; ++column) {
        if (picture[row][column] == kind) keys += moveKeys(x, y, column, row) + "zz";
      }
    }
  }
  // The caller needs the last cell to know which position the status line will show. With Moon
  // last this is (27, 2).
  endX = x;
  endY = y;
  return keys;
}

// The editor draws a frame around the picture, so picture cell (1, 1) is at screen row 2, column
// 2. Only the low three bits of the background are compared: a back of 15 would be expected to
// show as 7.
bool pictureShown(const PtySession& s, const Picture& picture, const std::string& position) {
  for (int row = 1; row <= Height; ++row) {
    for (int column = 1; column <= Width; ++column) {
      const Brush& b = picture[row][column];
      const ShownCell c = s.cell(row + 1, column + 1);
      if (s.cp437At(row + 1, column + 1) != b.code || c.fore != b.fore || c.back != b.back % 8) {
        return false;
      }
    }
  }
  // Right cells alone do not prove that all the keys were handled. The cursor position and the
  // lifted pen show that the last zz has gone through.
  return s.hasText(21, 1, position) && s.hasText(23, 20, "Brush is Up");
}


// In SVG units: 80 by 25 cells make a drawing of 720 by 450.
constexpr int CellWidth = 9;
constexpr int CellHeight = 18;

// These five characters have a meaning in XML and would break the markup or change its sense if
// written as they are.
std::string escaped(char32_t c) {
  switch (c) {
    case U'&': return "&amp;";
    case U'<': return "&lt;";
    case U'>': return "&gt;";
    case U'"': return "&quot;";
    case U'\'': return "&apos;";
    default: return ircpaint::encodeUtf8(c);
  }
}

// The double-line frame glyphs, drawn as lines so that they join whatever
// font the viewer has: which of the four arms each glyph has.
struct Arms {
  bool up, down, left, right;
};
// arms is set only if the result is true. svgOf() also calls it just to learn whether a glyph
// belongs to the frame.
bool frameArms(char32_t c, Arms& arms) {
  switch (c) {
    case U'═': arms = {false, false, true, true}; return true;
    case U'║': arms = {true, true, false, false}; return true;
    case U'╔': arms = {false, true, false, true}; return true;
    case U'╗': arms = {false, true, true, false}; return true;
    case U'╚': arms = {true, false, false, true}; return true;
    case U'╝': arms = {true, false, true, false}; return true;
    default: return false;
  }
}

void frameGlyph(std::ostringstream& out, const Arms& a, int left, int top, const std::string& colour) {
  const double cx = left + CellWidth / 2.0;
  const double cy = top + CellHeight / 2.0;
  const double g = 1.5;  // half the gap between the two lines
  const double x0 = left;
  const double x1 = left + CellWidth;
  const double y0 = top;
  const double y1 = top + CellHeight;
  std::ostringstream d;
  auto line = [&](double ax, double ay, double bx, double by) {
    d << "M" << ax << " " << ay << "L" << bx << " " << by;
  };
  // The glyphs from frameArms() are either straight or corners, so for a straight one the left arm
  // alone tells horizontal from vertical.
  const bool corner = (a.up || a.down) && (a.left || a.right);
  if (!corner) {
    if (a.left) {
      // The lines run from edge to edge of the cell, so they meet those of the next cell without a
      // gap.
      line(x0, cy - g, x1, cy - g);
      line(x0, cy + g, x1, cy + g);
    } else {
      line(cx - g, y0, cx - g, y1);
      line(cx + g, y0, cx + g, y1);
    }
  } else {
    // Outer and inner line of the corner: the outer one meets the far sides.
    const double sx = a.right ? 1 : -1;
    const double sy = a.down ? 1 : -1;
    const double ex = a.right ? x1 : x0;
    const double ey = a.down ? y1 : y0;
    // sx and sy point along the arms. For ╔ at left 0, top 0 the centre is (4.5, 9): the outer
    // line goes (9, 7.5), (3, 7.5), (3, 18) and the inner one (9, 10.5), (6, 10.5), (6, 18).
    line(ex, cy - sy * g, cx - sx * g, cy - sy * g);
    d << "L" << cx - sx * g << " " << ey;
    line(ex, cy + sy * g, cx + sx * g, cy + sy * g);
    d << "L" << cx + sx * g << " " << ey;
  }
  // Without fill="none" SVG would fill the area inside a bent path with black.
  out << "<path d=\"" << d.str() << "\" stroke=\"" << colour
      << "\" stroke-width=\"1\" fill=\"none\"/>\n";
}

// A 2 x 2 dot pattern with 1, 2 or 3 dots lit, for the shade glyphs.
std::string shadePattern(const std::string& id, int level, const std::string& colour) {
  // The first two dots are diagonal, so level 2 gives a checkerboard. Level 3 adds one more and
  // leaves a quarter of the area open.
  static const int dots[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
  std::ostringstream out;
  // With userSpaceOnUse the dots follow the grid of the whole drawing, not of the cell, so
  // neighbouring shaded cells join without a seam.
  out << "<pattern id=\"" << id
      << "\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\">";
  for (int i = 0; i < level; ++i) {
    out << "<rect x=\"" << dots[i][0] << "\" y=\"" << dots[i][1]
        << "\" width=\"1\" height=\"1\" fill=\"" << colour << "\"/>";
  }
  out << "</pattern>\n";
  return out.str();
}

// The body is written to out first, because only then is it known which shade patterns it uses.
// The head with their definitions is put in front at the end.
std::string svgOf(const PtySession& s) {
  constexpr int Rows = 25;
  constexpr int Columns = 80;
  std::map<std::string, std::pair<int, std::string>> patterns;
  std::ostringstream out;
  // Backgrounds, one rectangle per run of one colour.
  for (int row = 1; row <= Rows; ++row) {
    // Each pass handles one run and sets column past its end, so the loop header has no step.
    for (int column = 1; column <= Columns;) {
      const int back = s.cell(row, column).back;
      int end = column;
      while (end + 1 <= Columns && s.cell(row, end + 1).back == back) ++end;
      // Colour 0 needs no rectangle: the head paints the whole drawing in it first.
      if (back != 0) {
        out << "<rect x=\"" << (column - 1) * CellWidth << "\" y=\"" << (row - 1) * CellHeight
            << "\" width=\"" << (end - column + 1) * CellWidth << "\" height=\"" << CellHeight
            << "\" fill=\"" << ircpaint::pc::vgaHex(back) << "\"/>\n";
      }
      column = end + 1;
    }
  }
  out << "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"15\">\n";
  for (int row = 1; row <= Rows; ++row) {
    const int top = (row - 1) * CellHeight;
    for (int column = 1; column <= Columns;) {
      const ShownCell c = s.cell(row, column);
      const std::string colour = ircpaint::pc::vgaHex(c.fore);
      const int left = (column - 1) * CellWidth;
      Arms arms{};
      // Blanks, and glyphs in their own background colour, show nothing.
      if (c.ch == U' ' || c.ch == U'\u00A0' || c.fore == c.back) {
        ++column;
        continue;
      }
      if (frameArms(c.ch, arms)) {
        frameGlyph(out, arms, left, top, colour);
        ++column;
        continue;
      }
      if (c.ch >= U'░' && c.ch <= U'▓') {
        // Shades as a dot pattern of the foreground colour over the cell.
        const int level = c.ch == U'░' ? 1 : c.ch == U'▒' ? 2 : 3;
        const std::string id = "shade" + std::to_string(level) + "-" + std::to_string(c.fore & 15);
        // emplace keeps an entry that is already there, so a pattern is defined once however many
        // cells use it. Level 2 in colour 12 has the id "shade2-12".
        patterns.emplace(id, std::pair{level, colour});
        out << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << CellWidth
            << "\" height=\"" << CellHeight << "\" fill=\"url(#" << id << ")\"/>\n";
        ++column;
        continue;
      }
      // A run of ordinary glyphs in one colour, each at its own cell.
      std::string xs;
      std::string text;
      int end = column;
      // The checks above have already ruled out each reason to stop for the first glyph, so the
      // run holds at least one and column moves on.
      for (; end <= Columns; ++end) {
        const ShownCell e = s.cell(row, end);
        Arms unused{};
        if (e.ch == U' ' || e.ch == U'\u00A0' || e.fore != c.fore || e.fore == e.back ||
            frameArms(e.ch, unused) ||
            (e.ch >= U'░' && e.ch <= U'▓')) {
          break;
        }
        if (!xs.empty()) xs += " ";
        // One x for each glyph, so a font with other widths cannot shift the rest of the run.
        // Columns 3 to 5 give "18 27 36".
        xs += std::to_string((end - 1) * CellWidth);
        text += escaped(e.ch);
      }
      // y is the baseline of the text, 14 units down in a cell of 18.
      out << "<text x=\"" << xs << "\" y=\"" << top + 14 << "\" fill=\"" << colour << "\">"
          << text << "</text>\n";
      column = end;
    }
  }
  out << "</g>\n</svg>\n";

  std::ostringstream head;
  head << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Columns * CellWidth
       << "\" height=\"" << Rows * CellHeight << "\" viewBox=\"0 0 " << Columns * CellWidth
       << " " << Rows * CellHeight << "\">\n"
       << "<title>ircpaint: a small picture being painted</title>\n";
  if (!patterns.empty()) {
    head << "<defs>\n";
    for (const auto& [id, shade] : patterns) head << shadePattern(id, shade.first, shade.second);
    head << "</defs>\n";
  }
  // Must come before the body, since SVG paints in document order and this would cover all that
  // went before.
  head << "<rect width=\"" << Columns * CellWidth << "\" height=\"" << Rows * CellHeight
       << "\" fill=\"" << ircpaint::pc::vgaHex(0) << "\"/>\n";
  return head.str() + out.str();
}

int fail(const std::string& why) {
  std::cerr << "readme_picture: " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: readme_picture OUTPUT.svg");
  const std::string output = argv[1];

  const Picture picture = makePicture();
  int endX = 1;
  int endY = 1;
  const std::string keys = paintingKeys(picture, endX, endY);
  char position[16];
  // %2d pads to two places as the status line does: (27, 2) becomes "X: 27 Y:  2".
  std::snprintf(position, sizeof position, "X: %2d Y: %2d", endX, endY);

  PtySession s(PtyOptions{});
  // Each wait makes sure the editor has reached the next prompt before its answer is typed.
  if (!s.waitForText(12, 26, "Please be sure NumLock is on!")) return fail("no greeting");
  s.type("x");
  if (!s.waitForText(1, 1, "Input the width")) return fail("no width prompt");
  s.type(std::to_string(Width) + "\r");
  if (!s.waitForText(1, 1, "Input the height")) return fail("no height prompt");
  s.type(std::to_string(Height) + "\r");
  if (!s.waitForText(20, 1, "Brush Location")) return fail("no editor");
  s.type(keys);
  // All the keys are sent at once, so the limit has to cover the painting of the whole picture.
  if (!s.waitFor("the finished picture",
                 [&](const PtySession& p) { return pictureShown(p, picture, position); }, 60s)) {
    return fail("the picture did not come out as painted");
  }
  // The screen must be read before q ends the editor.
  const std::string svg = svgOf(s);
  s.type("q");
  if (s.waitForExit() != 0) return fail("the editor did not end with status 0");

  // Opened only after the editor ended well, so a failed run leaves an existing output file as it
  // was.
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << svg;
  if (!out) return fail("cannot write " + output);
  std::cout << "wrote " << output << " (" << keys.size() << " keys typed)\n";
  return 0;
}
