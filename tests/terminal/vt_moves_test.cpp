// The renderer's cheaper ways between changed cells (relative moves, CR,
// LF, BS, the row or column alone, cells written again, other orders of the
// runs, repeats and erases) must still leave every cell exactly as the frame
// has it: each case is replayed, for each TERM, in libvterm and in the
// strict test terminal, which also refuses a relative move from the last
// column and any sequence the TERM does not declare.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pc/cp437.h"
#include "libvterm_screen.h"
#include "terminal/vt_render.h"
#include "vt_screen.h"

namespace {

using ircpaint::terminal::ScreenCell;
using ircpaint::terminal::CursorShape;
using ircpaint::terminal::Frame;
using ircpaint::terminal::ScreenCells;
using ircpaint::terminal::VtOptions;
using ircpaint::terminal::VtRenderer;
using ircpaint::testing_support::VtScreen;

using ircpaint::testing_support::LibvtermScreen;

// The first cell (row, column from 1) that libvterm shows other than the
// frame has it in glyph, foreground (blanks too), background or blink;
// empty when none.
std::string firstDifference(const LibvtermScreen& screen, const ScreenCells& cells) {
  for (int r = 0; r < std::min(screen.rows(), ircpaint::terminal::ScreenRows); ++r) {
    for (int c = 0; c < std::min(screen.columns(), ircpaint::terminal::ScreenColumns); ++c) {
      const LibvtermScreen::Seen got = screen.at(r, c);
      const ScreenCell& want = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (got.glyph != ircpaint::pc::cp437ShownCharacter(want.ch) || got.fore != (want.fore & 15) ||
          got.back != (want.back & 7) || got.blink != want.blink) {
        return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
      }
    }
  }
  return "";
}

// The frame only points to the cells: they must outlive it, and a later change to them shows
// through it. The clear flag is left alone, so a test that wants a cleared screen sets it
// afterwards.
Frame frameOf(const ScreenCells& cells, CursorShape shape, int row, int column) {
  Frame f;
  f.cells = &cells;
  f.cursorShape = shape;
  f.cursorRow = row;
  f.cursorColumn = column;
  return f;
}

// An editor-like screen: a frame of lines, a grey canvas, black-on-black
// markers, status lines in white and yellow.
ScreenCells editorLike() {
  ScreenCells cells;
  for (auto& row : cells) row.fill(ScreenCell{32, 15, 0, false});
  for (int c = 0; c < 72; ++c) {
    cells[0][c] = ScreenCell{205, 15, 0, false};
    cells[16][c] = ScreenCell{205, 15, 0, false};
  }
  for (int r = 1; r < 16; ++r) {
    cells[r][0] = cells[r][71] = ScreenCell{186, 15, 0, false};
    for (int c = 1; c < 71; ++c) cells[r][c] = ScreenCell{32, 0, 7, false};
    cells[r][72] = ScreenCell{'<', 0, 0, false};
  }
  for (int c = 1; c < 71; ++c) cells[17][c] = ScreenCell{'^', 0, 0, false};
  const std::string title = "Brush Location";
  for (std::size_t i = 0; i < title.size(); ++i) cells[19][i] = ScreenCell{static_cast<std::uint8_t>(title[i]), 15, 0, false};
  const std::string position = "X:  1 Y:  1";
  for (std::size_t i = 0; i < position.size(); ++i)
    cells[20][i] = ScreenCell{static_cast<std::uint8_t>(position[i]), 14, 0, false};
  const std::string pen = "Brush is Up    ";
  for (std::size_t i = 0; i < pen.size(); ++i) cells[22][19 + i] = ScreenCell{static_cast<std::uint8_t>(pen[i]), 15, 0, false};
  return cells;
}

struct Change {
  int row, column;  // from 1
  ScreenCell cell;
};

struct Case {
  const char* name;
  int startRow, startColumn;  // where the cursor was shown before
  std::vector<Change> changes;
  CursorShape shape;
  int row, column;   // the frame's cursor
  const char* bytes;  // exactly these, when given
  // ... and these where the row and column alone (VPA, CHA) are declared.
  const char* withAbsoluteMoves = nullptr;
};

const ScreenCell Yellow{'^', 14, 0, false};
const ScreenCell Black{'^', 0, 0, false};

std::vector<Case> cases() {
  return {
      {"a wide jump along the row", 21, 2, {{21, 60, ScreenCell{'z', 14, 0, false}}}, CursorShape::Hidden, 1, 1,
       "\x1b[?25l\x1b[58C\x1b[93mz"},
      {"a jump over cells that hold what they must", 20, 1, {{20, 4, ScreenCell{'S', 15, 0, false}}},
       CursorShape::Underline, 20, 5, "\x1b[?25lBruS\x1b[?25h"},
      {"a jump over cells in other colours", 21, 1, {{21, 5, ScreenCell{'2', 14, 0, false}}}, CursorShape::Underline, 21,
       6, "\x1b[?25l\x1b[4C\x1b[93m2\x1b[?25h"},
      {"down one row to its start", 20, 14, {{21, 1, ScreenCell{'Y', 14, 0, false}}}, CursorShape::Hidden, 1, 1,
       "\x1b[?25l\r\n\x1b[93mY"},
      {"up several rows", 21, 74, {{3, 73, ScreenCell{'<', 14, 0, false}}}, CursorShape::Hidden, 1, 1,
       "\x1b[?25l\x1b[18A\b\x1b[93m<", "\x1b[?25l\x1b[3d\b\x1b[93m<"},
      {"back to the first columns from far along the row", 21, 75, {{21, 6, ScreenCell{'q', 14, 0, false}}},
       CursorShape::Hidden, 1, 1, "\x1b[?25l\x1b[69D\x1b[93mq", "\x1b[?25l\x1b[6G\x1b[93mq"},
      {"back along the row", 21, 30, {{21, 27, ScreenCell{'q', 15, 0, false}}}, CursorShape::Hidden, 1, 1,
       "\x1b[?25l\b\b\bq"},
      {"the last column, then the next row", 5, 5,
       {{5, 80, ScreenCell{'a', 15, 0, false}}, {6, 1, ScreenCell{'b', 15, 0, false}}}, CursorShape::Hidden, 1, 1, nullptr},
      {"the last column, then back on its row", 5, 5,
       {{5, 80, ScreenCell{'a', 15, 1, false}}, {5, 76, ScreenCell{'b', 14, 0, false}}}, CursorShape::Underline, 5, 79, nullptr},
      {"the last column of the last row", 25, 1, {{25, 80, ScreenCell{'#', 12, 3, true}}}, CursorShape::Underline, 25, 81,
       nullptr},
      {"the column markers and the position", 21, 12,
       {{18, 2, Black}, {18, 3, Yellow}, {21, 5, ScreenCell{'2', 14, 0, false}}}, CursorShape::Hidden, 1, 1, nullptr},
      {"a diagonal step: markers in both colours on four rows", 21, 12,
       {{2, 73, ScreenCell{'<', 0, 0, false}},
        {3, 73, ScreenCell{'<', 14, 0, false}},
        {18, 2, Black},
        {18, 3, Yellow},
        {21, 5, ScreenCell{'2', 14, 0, false}},
        {21, 11, ScreenCell{'2', 14, 0, false}}},
       CursorShape::Hidden, 1, 1, nullptr},
      {"the status lines", 1, 1,
       {{23, 29, ScreenCell{'D', 14, 0, false}},
        {23, 30, ScreenCell{'o', 14, 0, false}},
        {23, 31, ScreenCell{'w', 14, 0, false}},
        {23, 32, ScreenCell{'n', 14, 0, false}},
        {20, 26, ScreenCell{'!', 0, 7, false}},
        {21, 11, ScreenCell{'9', 14, 0, false}}},
       CursorShape::Hidden, 1, 1, nullptr},
      {"the bottom row from the one above", 24, 5,
       {{24, 5, ScreenCell{'x', 15, 0, false}}, {25, 5, ScreenCell{'y', 15, 0, false}}}, CursorShape::Underline, 25, 6, nullptr},
      {"a digit typed where the cursor stands", 2, 3, {{2, 3, ScreenCell{'7', 15, 0, false}}}, CursorShape::Underline, 2,
       4, "7"},
      {"a backspace at a prompt", 2, 5, {{2, 4, ScreenCell{' ', 15, 0, false}}}, CursorShape::Underline, 2, 4, nullptr},
      {"many runs in many colours", 10, 10,
       {{2, 5, ScreenCell{'a', 1, 2, false}},
        {2, 9, ScreenCell{'b', 3, 4, true}},
        {7, 40, ScreenCell{'c', 5, 6, false}},
        {7, 41, ScreenCell{'d', 5, 6, false}},
        {12, 70, ScreenCell{'e', 9, 1, false}},
        {16, 72, ScreenCell{'f', 10, 0, false}},
        {18, 80, ScreenCell{'g', 11, 5, false}},
        {19, 1, ScreenCell{'h', 12, 7, true}},
        {24, 40, ScreenCell{'i', 13, 3, false}},
        {25, 79, ScreenCell{'j', 14, 2, false}}},
       CursorShape::HalfBlock, 13, 13, nullptr},
  };
}

struct Kind {
  const char* name;
  VtOptions options;
  int rows, columns;
};

// Each TERM with what it declares; the strict terminal refuses the rest.
std::vector<Kind> kinds() {
  using ircpaint::terminal::termOptions;
  const VtOptions xterm = termOptions("xterm-256color");
  VtOptions truecolor = xterm;
  truecolor.trueColor = true;
  return {{"xterm-256color", xterm, 25, 80},
          {"truecolor", truecolor, 25, 80},
          {"linux", termOptions("linux"), 25, 80},
          {"screen-256color", termOptions("screen-256color"), 25, 80},
          {"tmux-256color", termOptions("tmux-256color"), 25, 80},
          {"vt100", termOptions("vt100"), 25, 80},
          {"xterm-256color 30x100", xterm, 30, 100},
          {"xterm-256color 24x80", xterm, 24, 80},
          {"screen-256color 30x100", termOptions("screen-256color"), 30, 100}};
}

// A renderer set up for drawing, and two terminals that get its bytes.
struct Replay {
  Kind kind;
  VtRenderer renderer;
  LibvtermScreen libvterm;
  VtScreen strict;
  explicit Replay(const Kind& k)
      : kind(k),
        renderer(k.options, k.rows, k.columns),
        libvterm(k.rows, k.columns),
        strict(k.rows, k.columns, k.options) {
    std::string setup;
    renderer.start(setup);
    libvterm.feed(setup);
    strict.feed(setup);
  }

  std::string show(const Frame& f) {
    std::string out;
    renderer.render(f, out);
    // Whatever this adds belongs to the frame, so it is part of the bytes compared and of the
    // check that an unchanged frame sends nothing.
    renderer.beforeWait(out);
    libvterm.feed(out);
    strict.feed(out);
    return out;
  }

  // A failed ASSERT leaves only this function; the calling test goes on unless it asks for fatal
  // failures itself.
  void expectShows(const Frame& f) {
    ASSERT_EQ(firstDifference(libvterm, *f.cells), "") << "libvterm";
    // The message is built only when the check fails, so front() is not reached on an empty list.
    ASSERT_TRUE(strict.unknown.empty()) << strict.unknown.front();
    ASSERT_EQ(strict.outsideWrites, 0);
    // A hidden cursor may be left wherever drawing ended, so its place is checked only when it is
    // shown. libvterm counts from 0, the frame and the strict terminal from 1.
    if (f.cursorShape != CursorShape::Hidden) {
      int row = 0, column = 0;
      libvterm.cursor(row, column);
      // A terminal of 24 rows keeps the cursor on its last row.
      EXPECT_EQ(row + 1, std::min(f.cursorRow, kind.rows));
      // A frame may put the cursor in column 81, just behind the last cell; it then rests on 80,
      // on the terminal with 100 columns too.
      EXPECT_EQ(column + 1, std::min(f.cursorColumn, 80));
      EXPECT_EQ(strict.cursorRow, std::min(f.cursorRow, kind.rows));
      EXPECT_EQ(strict.cursorColumn, std::min(f.cursorColumn, 80));
    }
    EXPECT_EQ(strict.cursorVisible, f.cursorShape != CursorShape::Hidden);
  }
};

TEST(VtMoves, EveryCheaperWayShowsTheFrameExactly) {
  for (const Kind& kind : kinds()) {
    for (const Case& c : cases()) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      Replay replay(kind);
      ScreenCells cells = editorLike();
      const Frame before = frameOf(cells, CursorShape::Underline, c.startRow, c.startColumn);
      replay.show(before);
      replay.expectShows(before);
      for (const Change& change : c.changes) cells[change.row - 1][change.column - 1] = change.cell;
      const Frame after = frameOf(cells, c.shape, c.row, c.column);
      const std::string bytes = replay.show(after);
      replay.expectShows(after);
      if (c.bytes && kind.rows == 25 && !kind.options.trueColor && !kind.options.linuxConsole) {
        EXPECT_EQ(bytes, kind.options.absoluteMoves && c.withAbsoluteMoves ? c.withAbsoluteMoves : c.bytes);
      }
      EXPECT_EQ(replay.show(after), "") << "an unchanged frame sends nothing";
    }
  }
}

// A cleared screen: a prompt's question with blanks between its words, a
// message in another colour, an editor frame on a grey canvas; each after
// a screen full of other cells.
TEST(VtMoves, AfterAClearOnlyWhatTheClearDidNotDraw) {
  struct Screen {
    const char* name;
    ScreenCells cells;
    ScreenCell clearedTo;
    int row, column;
    CursorShape shape;
  };
  std::vector<Screen> screens;
  {
    ScreenCells prompt;
    for (auto& row : prompt) row.fill(ScreenCell{32, 15, 0, false});
    const std::string question = "Input the width for your art: (Minimum: 1, Maximum:  70 )";
    for (std::size_t i = 0; i < question.size(); ++i) prompt[0][i].ch = static_cast<std::uint8_t>(question[i]);
    prompt[1][0].ch = '?';
    screens.push_back({"a prompt", prompt, ScreenCell{32, 15, 0, false}, 2, 3, CursorShape::Underline});
    ScreenCells message;
    for (auto& row : message) row.fill(ScreenCell{32, 15, 0, false});
    const std::string text = "File doesn't exist!";
    for (std::size_t i = 0; i < text.size(); ++i) message[11][30 + i] = ScreenCell{static_cast<std::uint8_t>(text[i]), 4, 7, false};
    screens.push_back({"a message", message, ScreenCell{32, 15, 0, false}, 14, 48, CursorShape::Hidden});
    screens.push_back({"an editor on a grey canvas", editorLike(), ScreenCell{32, 15, 0, false}, 24, 1, CursorShape::Hidden});
    ScreenCells blue;
    for (auto& row : blue) row.fill(ScreenCell{32, 7, 1, false});
    blue[3][3] = ScreenCell{'k', 14, 1, true};
    screens.push_back({"cleared to blue", blue, ScreenCell{32, 7, 1, false}, 1, 1, CursorShape::HalfBlock});
  }
  for (const Kind& kind : kinds()) {
    for (const Screen& s : screens) {
      for (bool fromOther : {false, true}) {
        SCOPED_TRACE(std::string(kind.name) + ": " + s.name + (fromOther ? " after another screen" : " twice"));
        Replay replay(kind);
        ScreenCells first = fromOther ? editorLike() : s.cells;
        replay.show(frameOf(first, CursorShape::Underline, 3, 3));
        Frame f = frameOf(s.cells, s.shape, s.row, s.column);
        f.cleared = true;
        f.clearedTo = s.clearedTo;
        const std::string bytes = replay.show(f);
        replay.expectShows(f);
        if (!fromOther) {
          // The same screen again after a clear: at most an erase and what
          // differs from the blank, never the whole screen cell by cell.
          EXPECT_LT(bytes.size(), 2000u) << bytes.size();
        }
      }
    }
  }
}

// Frames of a few scattered changes (the runs go out in whatever order is
// cheapest), cleared screens and cursor moves, one after the other, on
// every kind of terminal: libvterm shows each exactly.
TEST(VtMoves, ScatteredChangesInAnyOrderKeepTheTerminalExact) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    std::mt19937 random(2024);
    Replay replay(kind);
    ScreenCells cells = editorLike();
    for (int step = 0; step < 400; ++step) {
      bool cleared = random() % 25 == 0;
      ScreenCell clearedTo{32, static_cast<std::uint8_t>(random() % 16), static_cast<std::uint8_t>(random() % 8), false};
      if (cleared) {
        for (auto& row : cells) row.fill(clearedTo);
      }
      const int changes = 1 + static_cast<int>(random() % (cleared ? 30 : 9));
      for (int k = 0; k < changes; ++k) {
        const int row = static_cast<int>(random() % 25);
        // Often near the last column and the status lines.
        const int column = random() % 4 == 0 ? 76 + static_cast<int>(random() % 4) : static_cast<int>(random() % 80);
        const int run = 1 + static_cast<int>(random() % 3);
        for (int c = column; c < std::min(80, column + run); ++c) {
          const bool blank = random() % 3 == 0;
          cells[row][c] = ScreenCell{static_cast<std::uint8_t>(blank ? 32 : 33 + random() % 200),
                               static_cast<std::uint8_t>(random() % 16), static_cast<std::uint8_t>(random() % 8),
                               random() % 11 == 0};
        }
      }
      const auto shape = static_cast<CursorShape>(random() % 3);
      Frame f = frameOf(cells, shape, 1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 81));
      f.cleared = cleared;
      f.clearedTo = clearedTo;
      replay.show(f);
      replay.expectShows(f);
      if (testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "step " << step;
        return;
      }
    }
  }
}

}  // namespace

namespace {

// Whether the bytes hold a CSI sequence of this final byte (no private
// marker, no intermediates).
bool sends(const std::string& bytes, char final) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
    if (end < bytes.size() && bytes[end] == final) return true;
  }
  return false;
}

// Runs of equal cells: a repeat (REP) of the glyph, an erase of so many
// characters (ECH) or of the rest of the row (EL), each only where the TERM
// declares it (the strict terminal refuses it elsewhere) and where it is
// shorter; every terminal shows each frame exactly.
TEST(VtMoves, RunsOfEqualCellsGoOutAsRepeatsAndErasesWhereDeclared) {
  struct RunCase {
    const char* name;
    void (*change)(ScreenCells&);
    // The sequences among REP (b), ECH (X) and EL (K) the frame sends on
    // xterm-256color, on the Linux console, on tmux (which erases in the
    // colour, but has neither ECH nor REP) and on xterm-256color wider than
    // the screen; on GNU screen and vt100 none of them.
    const char* xterm;
    const char* linuxConsole;
    const char* tmux;
    const char* wideXterm;
  };
  const RunCase cases[] = {
      {"thirty equal letters",
       [](ScreenCells& cells) { std::fill(cells[22].begin() + 10, cells[22].begin() + 40, ScreenCell{'W', 15, 0, false}); },
       "b", "", "", "b"},
      // Not ASCII: written out, as tmux repeats nothing after it.
      {"thirty double lines",
       [](ScreenCells& cells) { std::fill(cells[22].begin() + 10, cells[22].begin() + 40, ScreenCell{205, 15, 0, false}); },
       "", "", "", ""},
      {"sixty grey blanks between two glyphs",
       [](ScreenCells& cells) {
         cells[19][0] = ScreenCell{'a', 15, 1, false};
         std::fill(cells[19].begin() + 1, cells[19].begin() + 61, ScreenCell{32, 0, 7, false});
         cells[19][61] = ScreenCell{'b', 15, 1, false};
       },
       "b", "X", "", "b"},
      {"blue blanks to the end of the row",
       [](ScreenCells& cells) { cells[20].fill(ScreenCell{32, 7, 1, false}); }, "K", "K", "K", "X"},
      {"blinking blanks, which no erase leaves",
       [](ScreenCells& cells) { std::fill(cells[23].begin() + 5, cells[23].begin() + 45, ScreenCell{32, 7, 1, true}); },
       "b", "", "", "b"},
      {"a repeat up to the last column, then the next row",
       [](ScreenCells& cells) {
         std::fill(cells[0].begin() + 60, cells[0].end(), ScreenCell{'#', 12, 0, false});
         cells[1][3] = ScreenCell{'x', 12, 0, false};
       },
       "b", "", "", "b"},
      {"blanks in three colours on one row",
       [](ScreenCells& cells) {
         std::fill(cells[21].begin(), cells[21].begin() + 20, ScreenCell{32, 15, 4, false});
         std::fill(cells[21].begin() + 20, cells[21].begin() + 50, ScreenCell{32, 15, 2, false});
         std::fill(cells[21].begin() + 50, cells[21].end(), ScreenCell{32, 15, 6, false});
       },
       "bK", "XK", "K", "bX"},
  };
  for (const Kind& kind : kinds()) {
    for (const RunCase& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      Replay replay(kind);
      ScreenCells cells = editorLike();
      replay.show(frameOf(cells, CursorShape::Underline, 21, 12));
      c.change(cells);
      const Frame after = frameOf(cells, CursorShape::Hidden, 1, 1);
      const std::string bytes = replay.show(after);
      replay.expectShows(after);
      const std::string name = kind.name;
      const char* expected = "";
      if (name == "linux") expected = c.linuxConsole;
      if (name == "tmux-256color") expected = c.tmux;
      if (name == "xterm-256color 30x100") expected = c.wideXterm;
      if (name == "xterm-256color" || name == "xterm-256color 24x80" || name == "truecolor") expected = c.xterm;
      for (char final : {'b', 'X', 'K'}) {
        EXPECT_EQ(sends(bytes, final), std::string(expected).find(final) != std::string::npos) << final;
      }
    }
  }
}

}  // namespace

namespace {

// Long runs of equal cells (blanks half the time, some blinking, some to the
// end of the row), one frame after the other, on every kind of terminal:
// whatever mix of repeats, erases and glyphs goes out, both terminals show
// each frame exactly.
TEST(VtMoves, RandomRunsOfEqualCellsKeepTheTerminalExact) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    std::mt19937 random(77);
    Replay replay(kind);
    ScreenCells cells = editorLike();
    for (int step = 0; step < 300; ++step) {
      const int runs = 1 + static_cast<int>(random() % 6);
      for (int k = 0; k < runs; ++k) {
        const int row = static_cast<int>(random() % 25);
        const int from = static_cast<int>(random() % 80);
        const int to = random() % 3 == 0 ? 80 : std::min(80, from + 1 + static_cast<int>(random() % 40));
        const bool blank = random() % 2 == 0;
        const ScreenCell cell{static_cast<std::uint8_t>(blank ? (random() % 4 == 0 ? 255 : 32) : 33 + random() % 200),
                        static_cast<std::uint8_t>(random() % 16), static_cast<std::uint8_t>(random() % 8),
                        random() % 7 == 0};
        for (int c = from; c < to; ++c) cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = cell;
      }
      const auto shape = static_cast<CursorShape>(random() % 3);
      const Frame f = frameOf(cells, shape, 1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 81));
      replay.show(f);
      replay.expectShows(f);
      if (testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "step " << step;
        return;
      }
    }
  }
}

// After a resize the terminal may have kept, reflowed or cleared what it
// showed: the repaint must draw every cell and blank the space around the
// screen whatever stands there.
TEST(VtMoves, AResizeRepaintReliesOnNothingTheTerminalKept) {
  struct Size {
    int rows, columns;
  };
  for (const Kind& kind : kinds()) {
    for (Size size : {Size{30, 100}, Size{25, 80}, Size{24, 80}, Size{26, 81}}) {
      SCOPED_TRACE(std::string(kind.name) + " to " + std::to_string(size.rows) + "x" + std::to_string(size.columns));
      Replay replay(kind);
      const ScreenCells cells = editorLike();
      const Frame before = frameOf(cells, CursorShape::Underline, 21, 12);
      replay.show(before);
      // Whatever the terminal made of its old lines: coloured text in every
      // cell.
      LibvtermScreen libvterm(size.rows, size.columns);
      VtScreen strict(size.rows, size.columns, kind.options);
      std::string left = "\x1b[?7l";
      for (int r = 1; r <= size.rows; ++r) {
        left += "\x1b[" + std::to_string(r) + "H\x1b[3" + std::to_string(r % 8) + ";4" +
                std::to_string((r + 3) % 8) + "m";
        left += std::string(static_cast<std::size_t>(size.columns), static_cast<char>('a' + r % 26));
      }
      left += "\x1b[0m";
      libvterm.feed(left);
      strict.feed(left);
      strict.unknown.clear();
      replay.renderer.resize(size.rows, size.columns);
      std::string out;
      replay.renderer.repaint(out);
      libvterm.feed(out);
      strict.feed(out);
      ASSERT_EQ(firstDifference(libvterm, cells), "");
      ASSERT_TRUE(strict.unknown.empty()) << strict.unknown.front();
      ASSERT_EQ(strict.outsideWrites, 0);
      for (int r = 0; r < size.rows; ++r) {
        for (int c = 0; c < size.columns; ++c) {
          if (r < std::min(size.rows, 25) && c < 80) continue;
          const LibvtermScreen::Seen seen = libvterm.at(r, c);
          const std::string where = "outside the screen, row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
          ASSERT_TRUE(seen.glyph == U' ' && seen.back == -1) << where;
          ASSERT_EQ(strict.at(r + 1, c + 1).glyph, U' ') << where;
        }
      }
    }
  }
}

}  // namespace
