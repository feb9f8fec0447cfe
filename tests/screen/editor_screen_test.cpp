#include "screen/editor_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "console_fixture.h"
#include "screen/message.h"

namespace ircpaint {
namespace {

using ircpaint::terminal::ScreenCell;

constexpr char TopLeft = '\xC9', TopRight = '\xBB', BottomLeft = '\xC8', BottomRight = '\xBC';
constexpr char Across = '\xCD', Down = '\xBA';

const ScreenCell Yellow{0, 14, 0, false};
const ScreenCell Black{0, 0, 0, false};

class EditorScreenTest : public ConsoleFixture {
 protected:
  // A new art of the size, with the brush of a new art.
  void newArt(int width, int height) {
    resetCanvas();
    artWidth = static_cast<std::int16_t>(width);
    artHeight = static_cast<std::int16_t>(height);
    ClearArt();
    setNewArtBrush();
    ResetScreen();
  }
  // One pass of the main loop's drawing.
  void pass() {
    BuildFrame();
    DrawFrame();
    DrawCanvas();
    DrawStatus();
    presentConsole();
  }
  // Whole rows of the screen, each padded with blanks to 80 columns.
  void expectScreen(const std::vector<std::string>& rows) {
    presentConsole();
    for (int r = 1; r <= 25; ++r) {
      std::string want = r <= static_cast<int>(rows.size()) ? rows[r - 1] : "";
      want.resize(80, ' ');
      EXPECT_EQ(run.terminal.rowText(r), want) << "row " << r;
    }
  }
  // The character and colours of a shown cell, the character ignored when 0.
  void expectColours(int r, int c, const ScreenCell& want) {
    const ScreenCell& got = cell(r, c);
    EXPECT_EQ(got.fore, want.fore) << r << "," << c;
    EXPECT_EQ(got.back, want.back) << r << "," << c;
    EXPECT_EQ(got.blink, want.blink) << r << "," << c;
    if (want.ch != 0) {
      EXPECT_EQ(got.ch, want.ch) << r << "," << c;
    }
  }
};

std::string frameLine(char left, int width, char right) {
  return std::string(1, left) + std::string(width, Across) + std::string(1, right);
}

TEST_F(EditorScreenTest, OneByOneArt) {
  newArt(1, 1);
  pass();
  std::vector<std::string> rows(23);
  rows[0] = frameLine(TopLeft, 1, TopRight);
  rows[1] = std::string{Down, ' ', Down, '<'};
  rows[2] = frameLine(BottomLeft, 1, BottomRight);
  rows[3] = " ^";
  rows[19] = "Brush Location     Brush: ";
  rows[20] = "X:  1 Y:  1";
  rows[22] = "Brush:Normal       Brush is Up";
  expectScreen(rows);

  for (int c = 1; c <= 3; ++c) expectColours(1, c, {0, 15, 0, false});
  expectColours(2, 1, {0, 15, 0, false});
  expectColours(2, 2, {' ', 0, 7, false});  // the blank cell: black on light grey
  expectColours(2, 4, Yellow);
  expectColours(4, 2, Yellow);
  expectColours(20, 1, {0, 15, 0, false});
  expectColours(20, 26, {' ', 0, 7, false});  // the brush sample
  expectColours(21, 1, {0, 14, 0, false});
  expectColours(23, 6, {0, 15, 0, false});
  expectColours(23, 7, {0, 14, 0, false});
  // Columns 18 and 34 lie past the words Normal (7 to 12) and Up (29 to 30): the padding of both
  // fields is yellow too.
  expectColours(23, 18, {0, 14, 0, false});
  expectColours(23, 28, {0, 15, 0, false});
  expectColours(23, 34, {0, 14, 0, false});
  EXPECT_EQ(currentForeground(), 14);
  EXPECT_EQ(currentBackground(), 0);
}

TEST_F(EditorScreenTest, LargestArt) {
  // The frame takes columns 1 to 72 and rows 1 to 17, the marks take column 73 and row 18, and row
  // 19 stays free above the status.
  newArt(70, 15);
  brushX = 70;
  brushY = 15;
  pass();
  EXPECT_EQ(row(1), frameLine(TopLeft, 70, TopRight) + blanks(8));
  EXPECT_EQ(row(17), frameLine(BottomLeft, 70, BottomRight) + blanks(8));
  EXPECT_EQ(row(18), " " + std::string(70, '^') + blanks(9));
  for (int r = 2; r <= 16; ++r) {
    EXPECT_EQ(row(r, 1, 1), std::string(1, Down));
    EXPECT_EQ(row(r, 72, 74), (std::string{Down, '<', ' '})) << r;
    expectColours(r, 73, r == 16 ? Yellow : Black);
  }
  for (int c = 2; c <= 71; ++c) expectColours(18, c, c == 71 ? Yellow : Black);
  EXPECT_EQ(row(19), blanks(80));
  EXPECT_EQ(row(21, 1, 12), "X: 70 Y: 15 ");
}

TEST_F(EditorScreenTest, StatusFollowsTheBrush) {
  newArt(10, 5);
  pass();
  brushX = 4;
  brushY = 3;
  brushMode = 1;
  brushDown = 1;
  brushFore = 4;
  brushBack = 14;
  brushChar = 'A';
  pass();
  EXPECT_EQ(row(21, 1, 12), "X:  4 Y:  3 ");
  EXPECT_EQ(row(23, 1, 36), "Brush:Color Only   Brush is Down    ");
  // Only the low three bits of the background are shown: 14 becomes 6, without blinking.
  expectColours(20, 26, {'A', 4, 6, false});
  // For 10 by 5 the marks are in row 5 + 3 = 8 and column 10 + 3 = 13; brushX 4 lights column 5.
  for (int x = 1; x <= 10; ++x) expectColours(8, x + 1, x == 4 ? Yellow : Black);
  for (int y = 1; y <= 5; ++y) expectColours(y + 1, 13, y == 3 ? Yellow : Black);

  // A move lights the new markers and puts out the old ones.
  brushX = 10;
  brushY = 5;
  brushMode = 2;
  pass();
  expectColours(8, 5, Black);
  expectColours(8, 11, Yellow);
  expectColours(4, 13, Black);
  expectColours(6, 13, Yellow);
  EXPECT_EQ(row(21, 1, 11), "X: 10 Y:  5");
  EXPECT_EQ(row(23, 1, 18), "Brush:Char. Only  ");
}

TEST_F(EditorScreenTest, StateTexts) {
  const std::pair<std::int16_t, const char*> pens[] = {{0, "Up"}, {1, "Down"}, {2, "Error"}, {-1, "Error"}};
  for (const auto& [value, text] : pens) {
    brushDown = value;
    EXPECT_EQ(PenStateText(), text) << value;
  }
  const std::pair<std::int16_t, const char*> modes[] = {
      {1, "Color Only"}, {2, "Char. Only"}, {3, "Normal"}, {0, "Error"}, {4, "Error"}};
  for (const auto& [value, text] : modes) {
    brushMode = value;
    EXPECT_EQ(ModeText(), text) << value;
  }
  newArt(5, 2);
  // Set after newArt, which puts the brush of a new art in place.
  brushMode = 9;
  brushDown = 7;
  pass();
  EXPECT_EQ(row(23, 1, 36), "Brush:Error        Brush is Error   ");
}

TEST_F(EditorScreenTest, CursorOutsideASmallerArt) {
  newArt(10, 5);
  // (30, 12) is a cell of the canvas but outside the 10 by 5 art, so a pass lights no mark and
  // does not draw it.
  brushX = 30;
  brushY = 12;
  canvas.fore(30, 12) = 2;
  canvas.back(30, 12) = 1;
  canvas.chr(30, 12) = 'Z';
  pass();
  for (int x = 1; x <= 10; ++x) expectColours(8, x + 1, Black);
  for (int y = 1; y <= 5; ++y) expectColours(y + 1, 13, Black);
  EXPECT_EQ(row(21, 1, 11), "X: 30 Y: 12");
  EXPECT_EQ(row(13, 31, 31), " ");

  // DrawCell goes by the brush and not by the art's size, so the cell appears at row 13, column
  // 31. The next pass neither redraws nor wipes it.
  DrawCell();
  expectColours(13, 31, {'Z', 2, 1, false});
  EXPECT_EQ(currentForeground(), 15);
  EXPECT_EQ(currentBackground(), 0);
  pass();
  expectColours(13, 31, {'Z', 2, 1, false});
}

TEST_F(EditorScreenTest, AMessageStaysBesideTheEditor) {
  // The editor never clears: what it does not cover keeps the message.
  newArt(10, 5);
  run.terminal.type("k");
  ShowMessage("File doesn't exist!");
  pass();
  // The marks end at row 8 and the status starts at row 20, so the message in rows 12 and 14 lies
  // between them.
  EXPECT_EQ(row(12), blanks(30) + "File doesn't exist!" + blanks(31));
  expectColours(12, 31, {'F', 4, 7, false});
  EXPECT_EQ(row(14, 32, 47), "[Press any key!]");
  EXPECT_EQ(row(1), frameLine(TopLeft, 10, TopRight) + blanks(68));
}

TEST_F(EditorScreenTest, CellCodesThatAreActedOn) {
  // Code 13 draws nothing: the place keeps what it showed.
  newArt(3, 2);
  canvas.chr(1, 1) = 'A';
  pass();
  canvas.chr(1, 1) = 13;
  // The changed background would show if code 13 recoloured the place without changing its
  // character.
  canvas.back(1, 1) = 4;
  pass();
  expectColours(2, 2, {'A', 0, 7, false});

  // Code 12 blanks rows 1..24 in the cell's colours; what the pass draws
  // after it shows again.
  newArt(3, 2);
  // Column 80 is clear of this art's frame and marks, so each L tells whether code 12 blanked its
  // row: row 24 loses it, row 25 keeps it.
  for (int r = 1; r <= 25; ++r) {
    moveCursor(static_cast<std::int16_t>(r), 80);
    writeText("L", WriteEnding::Stay);
  }
  canvas.chr(2, 1) = 12;
  canvas.fore(2, 1) = 1;
  canvas.back(2, 1) = 2;
  canvas.chr(3, 1) = 'C';
  pass();
  EXPECT_EQ(row(1), blanks(80));
  expectColours(1, 1, {' ', 1, 2, false});
  EXPECT_EQ(row(2, 1, 6), "   C <");
  expectColours(2, 2, {' ', 1, 2, false});  // cell (1, 1), drawn before it
  expectColours(2, 4, {'C', 0, 7, false});
  EXPECT_EQ(row(24, 80, 80), " ");
  EXPECT_EQ(row(25, 80, 80), "L");
  EXPECT_EQ(row(20, 1, 14), "Brush Location");

  // Code 9 writes blanks up to the next tab stop over its neighbours, the
  // frame side and the markers until they are drawn again.
  newArt(3, 1);
  // The tab starts in column 2 and blanks up to column 8, since column 9 is the next stop. The
  // later cells and the mark overwrite columns 3, 4 and 6, so 5, 7 and 8 keep background 4.
  canvas.chr(1, 1) = 9;
  canvas.back(1, 1) = 4;
  canvas.chr(2, 1) = 'B';
  pass();
  EXPECT_EQ(row(2, 1, 9), std::string(1, Down) + " B  <   ");
  expectColours(2, 2, {' ', 0, 4, false});
  expectColours(2, 3, {'B', 0, 7, false});  // drawn again after the tab
  expectColours(2, 4, {' ', 0, 7, false});
  expectColours(2, 5, {' ', 0, 4, false});  // the frame side, lost
  expectColours(2, 6, Yellow);
  expectColours(2, 7, {' ', 0, 4, false});
  expectColours(2, 8, {' ', 0, 4, false});
  expectColours(2, 9, {' ', 15, 0, false});

  // Code 7 rings on every pass.
  newArt(2, 1);
  canvas.chr(2, 1) = 7;
  const int before = run.terminal.bells();
  pass();
  pass();
  EXPECT_EQ(run.terminal.bells(), before + 2);
}

TEST_F(EditorScreenTest, LoadedColoursOutsideTheEditorsRange) {
  newArt(2, 1);
  // 20 is 16 + 4, shown as colour 4 blinking. Backgrounds 15 and 9 lose their high bit and become
  // 7 and 1.
  canvas.fore(1, 1) = 20;
  canvas.back(1, 1) = 15;
  canvas.chr(1, 1) = 'R';
  canvas.back(2, 1) = 9;
  pass();
  expectColours(2, 2, {'R', 4, 7, true});
  expectColours(2, 3, {' ', 0, 1, false});

  struct Case {
    const char* name;
    std::int16_t fore, back, chr;
  };
  // Each case has one value just outside its range: background 0 to 15, foreground 0 to 31,
  // character 0 to 255. Background 15 is still valid, so in the last two cases the character alone
  // causes the stop.
  const Case bad[] = {
      {"back -1", 0, -1, 32}, {"back 16", 0, 16, 32}, {"fore 32", 32, 0, 32},
      {"fore -1", -1, 0, 32}, {"char 256", 0, 15, 256}, {"char -1", 0, 15, -1},
  };
  for (const auto& t : bad) {
    SCOPED_TRACE(t.name);
    // The case before ended in an error stop, which must be reset before this one draws.
    resetStop();
    newArt(2, 1);
    canvas.fore(2, 1) = t.fore;
    canvas.back(2, 1) = t.back;
    canvas.chr(2, 1) = t.chr;
    EXPECT_TRUE(stops([&] { pass(); }));
    EXPECT_TRUE(screenShows("Illegal function call in module"));
  }
}

// --ice: every fore on every back shows as painted, the brush sample too,
// and the panel says so where the default screen draws nothing.
TEST_F(EditorScreenTest, IceColoursShowBrightBackgroundsAndSaySo) {
  newArt(16, 15);
  pass();
  EXPECT_EQ(row(21, 20, 31), std::string(12, ' ')) << "the default panel has no mode line";
  expectColours(2, 2, {' ', 0, 7, false});

  run.iceColours = true;
  run.install();
  newArt(16, 15);
  for (int fore = 0; fore < 16; ++fore) {
    for (int back = 0; back < 15; ++back) {
      canvas.fore(fore + 1, back + 1) = static_cast<std::int16_t>(fore);
      canvas.back(fore + 1, back + 1) = static_cast<std::int16_t>(back + 1);
      canvas.chr(fore + 1, back + 1) = 'X';
    }
  }
  canvas.fore(1, 1) = 20;  // a loaded blinking fore still blinks
  pass();
  for (int fore = 0; fore < 16; ++fore) {
    for (int back = 0; back < 15; ++back) {
      SCOPED_TRACE(::testing::Message() << fore << " on " << back + 1);
      if (fore == 0 && back == 0) {
        expectColours(2, 2, {'X', 4, 1, true});
      } else {
        expectColours(back + 2, fore + 2, {'X', static_cast<std::uint8_t>(fore), static_cast<std::uint8_t>(back + 1), false});
      }
    }
  }
  // The brush of a new art: a blank on bright white.
  expectColours(20, 26, {' ', 0, 15, false});
  EXPECT_EQ(row(21, 20, 31), "iCE colours ");
  expectColours(21, 20, Yellow);
  EXPECT_EQ(row(21, 1, 11), "X:  1 Y:  1");
}

}  // namespace
}  // namespace ircpaint
