#include "terminal/vt_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "pc/cp437.h"
#include "libvterm_screen.h"
#include "vt_screen.h"

namespace {

using ircpaint::terminal::ScreenCell;
using ircpaint::terminal::CursorShape;
using ircpaint::terminal::Frame;
using ircpaint::terminal::ScreenCells;
using ircpaint::terminal::VtOptions;
using ircpaint::terminal::VtRenderer;
using ircpaint::testing_support::LibvtermScreen;
using ircpaint::testing_support::VtScreen;

ScreenCells filled(ScreenCell cell) {
  ScreenCells cells;
  for (auto& row : cells) row.fill(cell);
  return cells;
}

// Every code and colour somewhere on the screen.
ScreenCells varied() {
  ScreenCells cells;
  int n = 0;
  for (auto& row : cells) {
    for (auto& c : row) {
      c = ScreenCell{static_cast<std::uint8_t>(n % 256), static_cast<std::uint8_t>(n % 16),
               static_cast<std::uint8_t>((n / 16) % 8), (n % 37) == 0};
      ++n;
    }
  }
  return cells;
}

Frame frameOf(const ScreenCells& cells, CursorShape shape = CursorShape::Hidden, int row = 1, int column = 1) {
  Frame f;
  f.cells = &cells;
  f.cursorShape = shape;
  f.cursorRow = row;
  f.cursorColumn = column;
  return f;
}

std::string render(VtRenderer& r, const Frame& f) {
  std::string out;
  r.render(f, out);
  return out;
}

// Checks that the screen shows the frame's cells in the part that fits.
void expectShows(const VtScreen& screen, const ScreenCells& cells) {
  const int rows = std::min(screen.rows(), ircpaint::terminal::ScreenRows);
  const int columns = std::min(screen.columns(), ircpaint::terminal::ScreenColumns);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const ScreenCell& want = cells[r - 1][c - 1];
      const auto& got = screen.at(r, c);
      const char32_t glyph = (want.ch == 0 || want.ch == 255) ? U' ' : ircpaint::pc::cp437ToUnicode(want.ch);
      ASSERT_EQ(got.glyph, glyph) << "row " << r << " column " << c;
      ASSERT_EQ(got.fore, want.fore & 15) << "row " << r << " column " << c;
      ASSERT_EQ(got.back, want.back & 7) << "row " << r << " column " << c;
      ASSERT_EQ(got.blink, want.blink) << "row " << r << " column " << c;
    }
  }
}

// Sets the terminal up and draws the first frame on it: nothing the screen
// does not know, nothing outside it.
void drawFirst(VtRenderer& r, VtScreen& screen, const Frame& frame) {
  std::string out;
  r.start(out);
  r.render(frame, out);
  screen.feed(out);
  EXPECT_TRUE(screen.unknown.empty());
  EXPECT_EQ(screen.outsideWrites, 0);
}

TEST(VtRenderer, StartSetsTheTerminalUp) {
  VtRenderer r;
  std::string out;
  r.start(out);
  EXPECT_EQ(out, "\x1b[?7l\x1b>\x1b[?25l");
  VtScreen screen(25, 80);
  screen.feed(out);
  EXPECT_FALSE(screen.autoWrap);
  EXPECT_TRUE(screen.numericKeypad);
  EXPECT_FALSE(screen.cursorVisible);
}

TEST(VtRenderer, FirstFrameWritesEveryCellAndAnUnchangedOneNothing) {
  for (bool trueColor : {false, true}) {
    SCOPED_TRACE(trueColor ? "truecolor" : "16 colours");
    VtRenderer r(VtOptions{trueColor, false});
    VtScreen screen(25, 80);
    std::string out;
    r.start(out);
    const ScreenCells cells = varied();
    r.render(frameOf(cells), out);
    screen.feed(out);
    EXPECT_EQ(screen.glyphsWritten, 80 * 25);
    EXPECT_EQ(screen.outsideWrites, 0);
    EXPECT_TRUE(screen.unknown.empty()) << screen.unknown.front();
    expectShows(screen, cells);
    EXPECT_EQ(render(r, frameOf(cells)), "");
  }
}

TEST(VtRenderer, OneChangedCellSendsMoveColoursAndGlyph) {
  VtRenderer r;
  ScreenCells cells = filled(ScreenCell{32, 7, 0, false});
  render(r, frameOf(cells));
  cells[4][9] = ScreenCell{'A', 14, 1, false};
  EXPECT_EQ(render(r, frameOf(cells)), "\x1b[5;10H\x1b[93;44mA");
  // Next to it, in the same colours: the cursor is already there.
  cells[4][10] = ScreenCell{'B', 14, 1, false};
  EXPECT_EQ(render(r, frameOf(cells)), "B");
  // Two changes on a row: one run where they touch, a move where they don't.
  cells[4][11] = ScreenCell{'C', 14, 1, false};
  cells[4][12] = ScreenCell{'D', 14, 1, false};
  cells[4][20] = ScreenCell{'E', 14, 0, false};
  EXPECT_EQ(render(r, frameOf(cells)), "CD\x1b[7C\x1b[40mE");
  // Only the part of the colours that changed.
  cells[0][0] = ScreenCell{219, 14, 0, true};
  EXPECT_EQ(render(r, frameOf(cells)), "\x1b[H\x1b[5m\xe2\x96\x88");
  cells[0][1] = ScreenCell{'x', 2, 0, false};
  EXPECT_EQ(render(r, frameOf(cells)), "\x1b[32;25mx");
}

// The first SGR a frame sends for its top-left cell.
std::string firstSgr(VtRenderer& r, const ScreenCells& cells) {
  const std::string out = render(r, frameOf(cells));
  const std::size_t at = out.find("\x1b[0;");
  return out.substr(at, out.find('m', at) + 1 - at);
}

TEST(VtRenderer, EveryColourMapsToAnsiAndToVga) {
  struct Case {
    int pc;
    const char* fore;
    const char* back;  // as a background (colours 0..7)
    const char* rgb;
  };
  const Case cases[] = {
      {0, "30", "40", "0;0;0"},          {1, "34", "44", "0;0;170"},       {2, "32", "42", "0;170;0"},
      {3, "36", "46", "0;170;170"},      {4, "31", "41", "170;0;0"},       {5, "35", "45", "170;0;170"},
      {6, "33", "43", "170;85;0"},       {7, "37", "47", "170;170;170"},   {8, "90", nullptr, "85;85;85"},
      {9, "94", nullptr, "85;85;255"},   {10, "92", nullptr, "85;255;85"}, {11, "96", nullptr, "85;255;255"},
      {12, "91", nullptr, "255;85;85"},  {13, "95", nullptr, "255;85;255"}, {14, "93", nullptr, "255;255;85"},
      {15, "97", nullptr, "255;255;255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("colour " + std::to_string(c.pc));
    const auto pc = static_cast<std::uint8_t>(c.pc);
    VtRenderer ansi;
    EXPECT_EQ(firstSgr(ansi, filled(ScreenCell{'x', pc, 0, false})), "\x1b[0;" + std::string(c.fore) + ";40m");
    VtRenderer rgb(VtOptions{true, false});
    EXPECT_EQ(firstSgr(rgb, filled(ScreenCell{'x', pc, 0, false})),
              "\x1b[0;38;2;" + std::string(c.rgb) + ";48;2;0;0;0m");
    if (c.back) {
      VtRenderer ansiBack;
      EXPECT_EQ(firstSgr(ansiBack, filled(ScreenCell{'x', 7, pc, false})), "\x1b[0;37;" + std::string(c.back) + "m");
      VtRenderer rgbBack(VtOptions{true, false});
      EXPECT_EQ(firstSgr(rgbBack, filled(ScreenCell{'x', 7, pc, false})),
                "\x1b[0;38;2;170;170;170;48;2;" + std::string(c.rgb) + "m");
    }
  }
}

TEST(VtRenderer, ColoursOnTheWireAreExact) {
  // Fore, back, blink of the first cell -> the SGR of the first frame.
  struct Case {
    ScreenCell cell;
    const char* sgr;
  };
  const Case cases[] = {
      {{'x', 0, 0, false}, "\x1b[0;30;40m"},   {{'x', 1, 2, false}, "\x1b[0;34;42m"},
      {{'x', 4, 1, false}, "\x1b[0;31;44m"},   {{'x', 6, 3, false}, "\x1b[0;33;46m"},
      {{'x', 8, 4, false}, "\x1b[0;90;41m"},   {{'x', 9, 5, false}, "\x1b[0;94;45m"},
      {{'x', 12, 6, false}, "\x1b[0;91;43m"},  {{'x', 15, 7, true}, "\x1b[0;97;47;5m"},
      // A bright background, which the console gives only under iCE colours.
      {{'x', 4, 15, false}, "\x1b[0;31;107m"},  {{'x', 7, 8, false}, "\x1b[0;37;100m"},
  };
  for (const Case& c : cases) {
    VtRenderer r;
    const ScreenCells cells = filled(c.cell);
    const std::string out = render(r, frameOf(cells));
    EXPECT_EQ(out.substr(0, out.find('m') + 1), std::string("\x1b[?25l\x1b[H") + c.sgr);
  }
  VtRenderer rgb(VtOptions{true, false});
  const ScreenCells cells = filled(ScreenCell{'x', 6, 1, false});
  const std::string out = render(rgb, frameOf(cells));
  EXPECT_EQ(out.substr(0, out.find('m') + 1), "\x1b[?25l\x1b[H\x1b[0;38;2;170;85;0;48;2;0;0;170m");
}

TEST(VtRenderer, GlyphsAreCodePage437AsUtf8) {
  VtRenderer r;
  ScreenCells cells = filled(ScreenCell{32, 7, 0, false});
  render(r, frameOf(cells));
  cells[0][0].ch = 1;
  cells[0][1].ch = 201;
  cells[0][2].ch = 0;
  cells[0][3].ch = 255;
  cells[0][4].ch = 127;
  cells[0][5].ch = 'a';
  EXPECT_EQ(render(r, frameOf(cells)), "\x1b[H\u263a\u2554  \u2302a");
}

// A frame's border and a row painted in one shade: on xterm-256color, which
// declares REP, only an ASCII glyph is repeated. tmux, run with that TERM,
// repeats nothing after a glyph of several bytes, so `\u2550\x1b[29b`
// there shows one line where thirty are stored.
TEST(VtRenderer, OnlyAsciiGlyphsAreRepeated) {
  struct GlyphRow {
    std::uint8_t code;
    bool repeated;
  };
  const GlyphRow rows[] = {{205, false}, {196, false}, {186, false}, {176, false}, {177, false},
                           {178, false}, {219, false}, {220, false}, {'=', true},  {'#', true}};
  for (const GlyphRow& g : rows) {
    SCOPED_TRACE(ircpaint::pc::cp437Glyph(g.code));
    const VtOptions xterm = ircpaint::terminal::termOptions("xterm-256color");
    VtRenderer r(xterm);
    VtScreen screen(25, 80, xterm);
    LibvtermScreen vterm(25, 80);
    ScreenCells cells = filled(ScreenCell{32, 7, 0, false});
    std::string first;
    r.start(first);
    r.render(frameOf(cells), first);
    // The top of a frame: a corner, thirty equal glyphs, a corner; and
    // under it seventy of them in another colour.
    cells[4][10] = ScreenCell{201, 15, 0, false};
    std::fill(cells[4].begin() + 11, cells[4].begin() + 41, ScreenCell{g.code, 15, 0, false});
    cells[4][41] = ScreenCell{187, 15, 0, false};
    std::fill(cells[5].begin() + 1, cells[5].begin() + 71, ScreenCell{g.code, 14, 1, false});
    const std::string second = render(r, frameOf(cells));
    for (const std::string& bytes : {first, second}) {
      screen.feed(bytes);
      vterm.feed(bytes);
    }
    EXPECT_TRUE(screen.unknown.empty()) << screen.unknown.front();
    expectShows(screen, cells);
    for (int row : {4, 5}) {
      for (int c = 0; c < 80; ++c) {
        EXPECT_EQ(vterm.at(row, c).glyph, ircpaint::pc::cp437ShownCharacter(cells[row][c].ch)) << row << " " << c;
      }
    }
    const std::string glyph(ircpaint::pc::cp437Glyph(g.code));
    EXPECT_EQ(second.find(glyph + "\x1b[29b") != std::string::npos, g.repeated) << second;
    EXPECT_EQ(second.find(glyph + "\x1b[69b") != std::string::npos, g.repeated) << second;
    if (!g.repeated) {
      std::size_t count = 0;
      for (std::size_t at = second.find(glyph); at != std::string::npos; at = second.find(glyph, at + glyph.size())) {
        ++count;
      }
      EXPECT_EQ(count, 100u) << second;
    }
  }
}

TEST(VtRenderer, CursorShapesAndPlaces) {
  struct Case {
    CursorShape shape;
    VtOptions options;
    int row, column;
    const char* bytes;
  };
  const Case cases[] = {
      {CursorShape::Underline, {}, 3, 7, "\x1b[4 q\x1b[3;7H\x1b[?25h"},
      // From the last column of the last row only a carriage return or an
      // absolute position is sure.
      {CursorShape::HalfBlock, {}, 25, 80, "\x1b[2 q\r\x1b[79C\x1b[?25h"},
      {CursorShape::Underline, {}, 10, 81, "\x1b[4 q\x1b[10;80H\x1b[?25h"},  // line full: shown at 80
      {CursorShape::Underline, {false, true}, 1, 1, "\x1b[?2c\x1b[H\x1b[?25h"},
      {CursorShape::HalfBlock, {false, true}, 1, 1, "\x1b[?4c\x1b[H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    VtRenderer r(c.options);
    std::string ignored;
    r.start(ignored);
    const ScreenCells cells = filled(ScreenCell{});
    render(r, frameOf(cells));
    EXPECT_EQ(render(r, frameOf(cells, c.shape, c.row, c.column)), c.bytes);
    EXPECT_EQ(render(r, frameOf(cells, c.shape, c.row, c.column)), "");
  }
}

TEST(VtRenderer, CursorIsHiddenWhileDrawingAndShownAgainAfter) {
  VtRenderer r;
  ScreenCells cells = filled(ScreenCell{});
  render(r, frameOf(cells, CursorShape::Underline, 3, 3));
  cells[1][1].ch = 'k';
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::Underline, 3, 3)), "\x1b[?25l\x1b[A\bk\n\x1b[?25h");
  // Drawing leaves the terminal's cursor right after the cell.
  cells[1][2].ch = 'm';
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::Underline, 2, 4)), "\x1b[?25l\x1b[Am\x1b[?25h");
  // Moving only the cursor: a move, nothing else.
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::Underline, 2, 9)), "\x1b[5C");
  // A character written where the cursor stands, which leaves it where it
  // must be (typing at a prompt): the cursor stays in sight.
  cells[1][8].ch = '7';
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::Underline, 2, 10)), "7");
  // ... but not when the cursor has to go back afterwards (insert mode).
  cells[1][9].ch = '8';
  cells[1][10].ch = '7';
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::Underline, 2, 11)), "\x1b[?25l87\b\x1b[?25h");
  // Shape change keeps it visible; hiding it is one sequence.
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::HalfBlock, 2, 11)), "\x1b[2 q");
  // Hidden by a frame that draws nothing: put off until the program waits,
  // as the next frame may show it where it stands.
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::Hidden, 2, 11)), "");
  std::string owed;
  r.beforeWait(owed);
  EXPECT_EQ(owed, "\x1b[?25l");
  owed.clear();
  r.beforeWait(owed);
  EXPECT_EQ(owed, "");
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::Hidden, 5, 5)), "");
  // Shown again before the wait: nothing was owed.
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::Underline, 2, 11)), "\x1b[4 q\x1b[?25h");
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::Hidden, 2, 11)), "");
  cells[1][10].ch = '9';
  EXPECT_EQ(render(r, frameOf(cells, CursorShape::Underline, 2, 12)), "9");
}

TEST(VtRenderer, BellsRingOncePerFrame) {
  VtRenderer r;
  const ScreenCells cells = filled(ScreenCell{});
  render(r, frameOf(cells));
  Frame f = frameOf(cells);
  f.bells = 3;
  EXPECT_EQ(render(r, f), "\a");
  f.bells = 0;
  EXPECT_EQ(render(r, f), "");
}

TEST(VtRenderer, ClearedFrameBlanksWhatLiesOutsideTheScreen) {
  for (bool cleared : {true, false}) {
    SCOPED_TRACE(cleared ? "cleared" : "not cleared");
    VtRenderer r(VtOptions{}, 40, 120);
    VtScreen screen(40, 120);
    screen.fill(U'$');
    const ScreenCells cells = filled(ScreenCell{' ', 15, 1, false});
    Frame f = frameOf(cells);
    f.cleared = cleared;
    std::string out;
    r.render(f, out);
    screen.feed(out);
    EXPECT_TRUE(screen.unknown.empty());
    expectShows(screen, cells);
    for (int row = 1; row <= 40; ++row) {
      for (int column = 1; column <= 120; ++column) {
        if (row <= 25 && column <= 80) continue;
        const auto& cell = screen.at(row, column);
        ASSERT_EQ(cell.glyph, cleared ? U' ' : U'$') << row << "," << column;
        ASSERT_EQ(cell.back, -1) << "default colours outside, " << row << "," << column;
      }
    }
  }
}

TEST(VtRenderer, ClearedFrameGoesOutAsOneEraseWhereErasingKeepsTheColour) {
  for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{40, 120}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
    VtOptions options;
    options.eraseFillsColour = true;
    VtRenderer r(options, rows, columns);
    VtScreen screen(rows, columns);
    screen.fill(U'$');
    const ScreenCells before = varied();
    screen.feed(render(r, frameOf(before)));
    // A message screen: black, one red line on light grey.
    ScreenCells message = filled(ScreenCell{' ', 15, 0, false});
    for (int c = 30; c < 49; ++c) message[11][static_cast<std::size_t>(c)] = ScreenCell{'x', 4, 7, false};
    Frame f = frameOf(message);
    f.cleared = true;
    f.clearedTo = ScreenCell{' ', 15, 0, false};
    const std::string out = render(r, f);
    screen.feed(out);
    EXPECT_TRUE(screen.unknown.empty());
    expectShows(screen, message);
    // One erase and the line, not every blank (plus, on a larger terminal,
    // the default-coloured erase of each row's part beside the screen).
    EXPECT_LT(out.size(), columns > 80 ? 400u : 100u) << out.size();
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= columns; ++column) {
        if (row <= 25 && column <= 80) continue;
        ASSERT_EQ(screen.at(row, column).back, -1) << "default colours outside, " << row << "," << column;
      }
    }
  }
}

std::string shownRow(const VtScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.columns(); ++column) {
    text.push_back(static_cast<char>(screen.at(row, column).glyph));
  }
  return text;
}

// A terminal smaller than the screen shows one line saying so, and the
// whole screen as soon as it is large enough again.
TEST(VtRenderer, SmallTerminalShowsANoticeAndAllOnceItGrows) {
  struct Case {
    int rows, columns;
    std::string notice;
  };
  const Case cases[] = {
      {22, 80, "ircpaint needs a terminal of 80x23; this one is 80x22"},
      {24, 79, "ircpaint needs a terminal of 80x23; this one is 79x24"},
      {25, 79, "ircpaint needs a terminal of 80x23; this one is 79x25"},
      {20, 60, "ircpaint needs a terminal of 80x23; this one is 60x20"},
      {10, 40, "ircpaint needs 80x23, not 40x10"},
      {3, 12, "ircpaint nee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    VtRenderer r(VtOptions{}, c.rows, c.columns);
    VtScreen small(c.rows, c.columns);
    small.fill(U'$');
    ScreenCells cells = varied();
    drawFirst(r, small, frameOf(cells, CursorShape::Underline, 25, 80));
    const std::string blanks(static_cast<std::size_t>(c.columns), ' ');
    EXPECT_EQ(shownRow(small, 1), c.notice + blanks.substr(c.notice.size()));
    for (int row = 2; row <= c.rows; ++row) EXPECT_EQ(shownRow(small, row), blanks) << row;
    EXPECT_FALSE(small.cursorVisible);
    // Later frames leave the notice alone; a bell still rings.
    cells[0][0].ch = '#';
    Frame rung = frameOf(cells, CursorShape::HalfBlock, 2, 2);
    rung.bells = 1;
    EXPECT_EQ(render(r, rung), "\a");

    r.resize(25, 80);
    VtScreen grown(25, 80);
    grown.feed(render(r, frameOf(cells, CursorShape::Underline, 25, 80)));
    EXPECT_EQ(grown.glyphsWritten, 80 * 25);
    expectShows(grown, cells);
    EXPECT_TRUE(grown.cursorVisible);

    // Smaller again: the notice again.
    r.resize(c.rows, c.columns);
    small.fill(U'$');
    small.feed(render(r, frameOf(cells, CursorShape::Underline, 25, 80)));
    EXPECT_EQ(shownRow(small, 1), c.notice + blanks.substr(c.notice.size()));
    EXPECT_FALSE(small.cursorVisible);
  }
}

// At 80x24 everything but the function-key line shows, at 80x23 (tmux with
// its status line) all but rows 24 and 25: the rows that fit are drawn as
// on 80x25, the others kept for when the terminal grows, and the cursor
// never goes below the last row.
TEST(VtRenderer, TwentyFourAndTwentyThreeRowsShowTheRowsThatFit) {
  for (int rows : {24, 23}) {
    SCOPED_TRACE(rows);
    VtRenderer r(VtOptions{}, rows, 80);
    VtScreen screen(rows, 80);
    ScreenCells cells = varied();
    drawFirst(r, screen, frameOf(cells, CursorShape::Underline, 25, 80));
    EXPECT_EQ(screen.glyphsWritten, 80 * rows);
    expectShows(screen, cells);
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_EQ(screen.cursorRow, rows);
    // A change on the rows below alone sends nothing.
    for (int row = rows; row < ircpaint::terminal::ScreenRows; ++row) cells[static_cast<std::size_t>(row)][0].ch = '#';
    EXPECT_EQ(render(r, frameOf(cells, CursorShape::Underline, 25, 80)), "");
    // They show once there is room for them.
    r.resize(25, 80);
    VtScreen grown(25, 80);
    grown.feed(render(r, frameOf(cells)));
    expectShows(grown, cells);
  }
}

// A stop hands the terminal back in its own cursor shape: after it the
// shape is not known and goes out again.
TEST(VtRenderer, InvalidateForgetsTheCursorShape) {
  for (CursorShape shape : {CursorShape::Underline, CursorShape::HalfBlock}) {
    VtRenderer r;
    const ScreenCells cells = varied();
    const Frame f = frameOf(cells, shape, 2, 3);
    render(r, f);
    r.invalidate();
    VtScreen screen(25, 80);
    screen.cursorStyle = 0;
    std::string out;
    r.repaint(out);
    screen.feed(out);
    EXPECT_EQ(screen.cursorStyle, shape == CursorShape::Underline ? 4 : 2);
    EXPECT_TRUE(screen.cursorVisible);
    // The size changing alone keeps the shape: nothing more is sent for it.
    r.resize(25, 80);
    EXPECT_EQ(render(r, f).find(" q"), std::string::npos);
  }
}

TEST(VtRenderer, GrowingPastTheScreenBlanksTheSpaceAroundIt) {
  VtRenderer r(VtOptions{}, 24, 80);
  const ScreenCells cells = varied();
  render(r, frameOf(cells));
  r.resize(30, 100);
  VtScreen screen(30, 100);
  screen.fill(U'$');  // old lines the terminal reflowed on the resize
  std::string out;
  r.render(frameOf(cells), out);
  screen.feed(out);
  expectShows(screen, cells);
  EXPECT_EQ(screen.at(1, 81).glyph, U' ');
  EXPECT_EQ(screen.at(25, 100).glyph, U' ');
  EXPECT_EQ(screen.at(30, 1).glyph, U' ');
  // Only once: later frames leave that space alone.
  screen.fill(U'$');
  out.clear();
  r.invalidate();
  r.render(frameOf(cells), out);
  screen.feed(out);
  EXPECT_EQ(screen.at(1, 81).glyph, U'$');
}

TEST(VtRenderer, RepaintDrawsTheLastFrameAgain) {
  VtRenderer r;
  const ScreenCells cells = varied();
  render(r, frameOf(cells, CursorShape::Underline, 4, 5));
  r.invalidate();
  VtScreen screen(25, 80);
  screen.fill(U'$');
  std::string out;
  r.repaint(out);
  screen.feed(out);
  expectShows(screen, cells);
  EXPECT_EQ(screen.cursorRow, 4);
  EXPECT_EQ(screen.cursorColumn, 5);
  EXPECT_TRUE(screen.cursorVisible);
}

// Handed back, the terminal keeps the last frame and its cursor goes to the
// start of the line below the last row that shows anything, wherever the
// console's cursor was: the shell's prompt comes under the picture.
TEST(VtRenderer, RestorePutsTheCursorBelowTheRowsInUse) {
  struct Case {
    const char* what;
    int lastRow;           // the last row with something in it, 0: none
    ScreenCell last;             // what stands there, in column 5
    std::string expected;  // the bytes of the hand-back
  };
  const ScreenCell blankOnBlack{32, 15, 0, false};
  const Case cases[] = {
      {"nothing drawn", 0, blankOnBlack, "\x1b[0m\x1b[H\x1b[?25h\x1b[?7h"},
      {"a glyph on row 8", 8, ScreenCell{'x', 7, 0, false}, "\x1b[0m\x1b[8H\r\n\x1b[?25h\x1b[?7h"},
      {"a coloured blank on row 12", 12, ScreenCell{32, 7, 1, false}, "\x1b[0m\x1b[12H\r\n\x1b[?25h\x1b[?7h"},
      {"code 0 and 255 show as blanks", 3, ScreenCell{'#', 7, 0, false}, "\x1b[0m\x1b[3H\r\n\x1b[?25h\x1b[?7h"},
      {"the last row", 25, ScreenCell{'x', 7, 0, false}, "\x1b[0m\x1b[25H\r\n\x1b[?25h\x1b[?7h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtRenderer r;
    ScreenCells cells = filled(blankOnBlack);
    if (c.lastRow > 0) cells[static_cast<std::size_t>(c.lastRow - 1)][4] = c.last;
    cells[5][0].ch = 0;
    cells[6][0].ch = 255;
    render(r, frameOf(cells, CursorShape::Hidden, 1, 1));
    std::string bytes;
    r.restoreBytes(bytes);
    std::string out;
    r.restore(out);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(bytes, c.expected);
  }

  // The cursor's own shape again, in the terminal's or the Linux console's
  // sequence.
  const ScreenCells cells = filled(ScreenCell{'o', 7, 0, false});
  VtRenderer styled;
  render(styled, frameOf(cells, CursorShape::Underline, 3, 4));
  std::string out;
  styled.restore(out);
  EXPECT_EQ(out, "\x1b[0m\x1b[25H\r\n\x1b[0 q\x1b[?25h\x1b[?7h");
  VtRenderer console(VtOptions{false, true});
  render(console, frameOf(cells, CursorShape::HalfBlock, 1, 1));
  out.clear();
  console.restore(out);
  EXPECT_EQ(out, "\x1b[0m\x1b[25H\r\n\x1b[?0c\x1b[?25h\x1b[?7h");

  // A small terminal showed only the notice: the shell goes on below it.
  VtRenderer small(VtOptions{}, 10, 40);
  render(small, frameOf(cells));
  out.clear();
  small.restore(out);
  EXPECT_EQ(out, "\x1b[0m\x1b[1H\r\n\x1b[?25h\x1b[?7h");
}

// On 80x23 the rows below the terminal (row 24: a line scrolled there, the
// error stop's text) are written under the picture when it is handed back,
// in their colours; the short form of a signal's handler leaves them out.
TEST(VtRenderer, RestoreWritesTheHiddenRowsUnderThePicture) {
  const ScreenCell blank{32, 15, 0, false};
  ScreenCells cells = filled(blank);
  const std::string frameRow = "frame on row 20";
  const std::string hidden = "Hit any key to return to system";
  for (std::size_t i = 0; i < frameRow.size(); ++i) cells[19][i].ch = static_cast<std::uint8_t>(frameRow[i]);
  for (std::size_t i = 0; i < hidden.size(); ++i) cells[23][i] = ScreenCell{static_cast<std::uint8_t>(hidden[i]), 14, 1, false};
  // Row 25, the function-key line, is not part of what is written.
  cells[24][0].ch = '1';

  VtRenderer r(VtOptions{}, 23, 80);
  LibvtermScreen screen(23, 80);
  std::string out;
  r.start(out);
  r.render(frameOf(cells, CursorShape::Hidden, 24, 32), out);
  screen.feed(out);
  out.clear();
  r.restore(out);
  screen.feed(out);
  // Row 23 was the last one shown: the line ended after it and the one
  // ended after the hidden row scrolled the picture up by two.
  auto rowText = [&](int row) {
    std::string text;
    for (int c = 0; c < 80; ++c) text.push_back(static_cast<char>(screen.at(row, c).glyph));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(rowText(17), frameRow);
  EXPECT_EQ(rowText(21), hidden);
  EXPECT_EQ(screen.at(21, 0).fore, 14);
  EXPECT_EQ(screen.at(21, 0).back, 1);
  EXPECT_EQ(rowText(22), "");
  EXPECT_EQ(screen.at(22, 0).back, -1) << "the line after it is ended in the terminal's colours";
  int row = 0;
  int column = 0;
  screen.cursor(row, column);
  EXPECT_EQ(row, 22);
  EXPECT_EQ(column, 0);

  std::string bytes;
  r.restoreBytes(bytes);
  EXPECT_EQ(bytes, "\x1b[0m\x1b[23H\r\n\x1b[?25h\x1b[?7h");
}

// Many frames of scattered changes, drawn one after the other, must leave
// the terminal showing exactly the last one, whatever the terminal's size.
TEST(VtRenderer, IncrementalFramesKeepTheTerminalExact) {
  struct Size {
    int rows, columns;
  };
  for (Size size : {Size{25, 80}, Size{26, 80}, Size{30, 100}, Size{25, 81}}) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    std::mt19937 random(12345);
    VtRenderer r(VtOptions{}, size.rows, size.columns);
    VtScreen screen(size.rows, size.columns);
    ScreenCells cells = filled(ScreenCell{});
    std::string out;
    r.start(out);
    for (int step = 0; step < 300; ++step) {
      const int changes = static_cast<int>(random() % 40);
      for (int k = 0; k < changes; ++k) {
        const int row = static_cast<int>(random() % 25);
        const int column = static_cast<int>(random() % 80);
        const int run = 1 + static_cast<int>(random() % 6);
        for (int c = column; c < std::min(80, column + run); ++c) {
          cells[row][c] = ScreenCell{static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 16),
                               static_cast<std::uint8_t>(random() % 8), random() % 9 == 0};
        }
      }
      const auto shape = static_cast<CursorShape>(random() % 3);
      Frame f = frameOf(cells, shape, 1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 81));
      r.render(f, out);
      r.beforeWait(out);
      screen.feed(out);
      out.clear();
      ASSERT_EQ(screen.outsideWrites, 0) << "step " << step;
      ASSERT_TRUE(screen.unknown.empty()) << screen.unknown.front();
      expectShows(screen, cells);
      ASSERT_EQ(screen.cursorVisible, shape != CursorShape::Hidden);
      if (shape != CursorShape::Hidden) {
        ASSERT_EQ(screen.cursorRow, std::min(f.cursorRow, size.rows));
        ASSERT_EQ(screen.cursorColumn, std::min({f.cursorColumn, 80, size.columns}));
        ASSERT_EQ(screen.cursorStyle, shape == CursorShape::Underline ? 4 : 2);
      }
    }
  }
}

}  // namespace

namespace {

// The capabilities `infocmp -1` lists for a terminal description; empty
// when this machine has no such description.
std::string describedCapabilities(const std::string& term) {
  const std::string command = "infocmp -1 '" + term + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  ::pclose(pipe);
  return text;
}

bool declares(const std::string& description, const std::string& capability) {
  return description.find("\t" + capability + "=") != std::string::npos;
}

// The renderer never sends a sequence the terminal's description does not
// have: each TERM's options are checked against the terminal descriptions
// installed here (those missing are passed over), and xterm's own entries
// get all they declare.
TEST(VtRenderer, EachTermGetsOnlyTheSequencesItsDescriptionDeclares) {
  if (describedCapabilities("xterm-256color").empty()) GTEST_SKIP() << "infocmp or the xterm description is missing";
  int checked = 0;
  for (const char* term : {"xterm", "xterm-256color", "xterm-debian", "xterm-vt220", "xterm-xfree86", "xterm-color",
                           "xterm-mono", "xterm-r5", "xterm-r6", "xterm-direct", "linux", "screen", "screen-256color",
                           "screen-bce", "screen.xterm-256color", "tmux", "tmux-256color", "rxvt", "rxvt-basic",
                           "rxvt-m", "rxvt-unicode", "rxvt-unicode-256color", "vt100", "vt102", "vt220", "ansi",
                           "putty", "putty-256color", "st-256color", "alacritty", "xterm-kitty", "foot",
                           "vte-256color", "gnome-256color", "konsole", "konsole-256color", "wezterm", "iterm2"}) {
    const std::string description = describedCapabilities(term);
    if (description.empty()) continue;
    SCOPED_TRACE(term);
    ++checked;
    const VtOptions options = ircpaint::terminal::termOptions(term);
    EXPECT_TRUE(!options.eraseCharacters || declares(description, "ech"));
    EXPECT_TRUE(!options.repeatGlyph || declares(description, "rep"));
    EXPECT_TRUE(!options.absoluteMoves || (declares(description, "hpa") && declares(description, "vpa")));
    if (std::string(term).rfind("xterm-256color", 0) == 0) {
      EXPECT_TRUE(options.eraseCharacters && options.repeatGlyph && options.absoluteMoves);
    }
  }
  EXPECT_GE(checked, 5);
  const VtOptions unknown = ircpaint::terminal::termOptions("");
  EXPECT_FALSE(unknown.eraseCharacters || unknown.repeatGlyph || unknown.absoluteMoves || unknown.eraseFillsColour);
}

}  // namespace
