/*
 * Drives the text console's writes, cursor moves, colours and key reads, and compares the result
 * with what an in-memory terminal shows. The fixture starts each test with a reset stop state and
 * a fresh console. Its row() and cell() present the console before they read the terminal, while
 * cursorRow() and cursorColumn() ask the console itself, so a test can check the drawn screen and
 * the cursor separately. Table-driven tests that depend on a clean screen call startConsole() for
 * each case, so no case sees the cells, colours or cursor of the one before. A step expected to
 * end the program runs inside stops(), and resetStop() comes before the next such step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"
#include "support/texts.h"

namespace ircpaint {
namespace {

using ircpaint::terminal::ScreenCell;
using ircpaint::terminal::CursorShape;
using ircpaint::terminal::Key;
namespace keys = testing_support::keys;

using ConsoleTest = ConsoleFixture;

// Puts a letter at column 1 of every row, so scrolls can be followed.
void labelRows() {
  for (int r = 1; r <= 25; ++r) {
    moveCursor(r, 1);
    // Row 1 gets 'A' and row 25 gets 'Y'. Stay matters here: a new line from row 24 or 25 would
    // scroll the labels just written.
    writeText(std::string(1, static_cast<char>('A' + r - 1)), WriteEnding::Stay);
  }
}

TEST_F(ConsoleTest, StartsWithTheScreenAsFound) {
  for (int r = 1; r <= 25; ++r) {
    // ASSERT ends the test at the first wrong cell; EXPECT could report 2000 of them.
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(cell(r, c), (ScreenCell{32, 7, 0, false}));
  }
  EXPECT_EQ(currentForeground(), 7);
  EXPECT_EQ(currentBackground(), 0);
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorColumn(), 1);
  EXPECT_FALSE(functionKeyLineOn());
}

// One write on row 5 and where it must land. An endColumn of 81 means the line is full: the cursor
// stays on that row, past its last column, and the line break comes only with the next write that
// needs one.
struct FitCase {
  const char* name;
  int column;          // where the text is written, on row 5
  std::string lead;    // written first with Stay, to reach columns past 80
  std::string text;
  WriteEnding ending;
  int textRow, textColumn;  // where the text's first character lands
  int endRow, endColumn;
};

// A text that does not fit in the rest of its line starts on a new line, unless it already starts
// at column 1. From column 10, 71 characters end exactly at column 80, but 72 would need column
// 81, so they move to row 6 and leave the cursor at 73. A text longer than a line still wraps: 100
// characters fill 80 columns and put 20 on the next row, cursor at 21.
TEST_F(ConsoleTest, WriteTextKeepsTextsWholeOnALine) {
  const FitCase cases[] = {
      {"80 chars with NewLine", 1, "", std::string(80, 'a'), WriteEnding::NewLine, 5, 1, 6, 1},
      {"Brush fills 76..80", 76, "", "Brush", WriteEnding::Stay, 5, 76, 5, 81},
      {"Brush: starts a new line", 76, "", "Brush:", WriteEnding::Stay, 6, 1, 6, 7},
      {"exact fit from 10", 10, "", std::string(71, 'b'), WriteEnding::Stay, 5, 10, 5, 81},
      {"one too many from 10", 10, "", std::string(72, 'b'), WriteEnding::Stay, 6, 1, 6, 73},
      {"long text wraps on", 1, "", std::string(100, 'c'), WriteEnding::Stay, 5, 1, 6, 21},
      {"long text from 30 starts anew", 30, "", std::string(100, 'c'), WriteEnding::Stay, 6, 1, 7, 21},
      {"empty text never breaks", 76, "Brush", "", WriteEnding::Stay, 5, 81, 5, 81},
      {"empty text with NewLine", 40, "", "", WriteEnding::NewLine, 5, 40, 6, 1},
      {"full line, then a char", 76, "Brush", "x", WriteEnding::Stay, 6, 1, 6, 2},
      {"full line with NewLine once", 76, "Brush", "", WriteEnding::NewLine, 5, 81, 6, 1},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    startConsole();
    moveCursor(5, static_cast<std::int16_t>(t.column));
    writeText(t.lead, WriteEnding::Stay);
    writeText(t.text, t.ending);
    EXPECT_EQ(cursorRow(), t.endRow);
    EXPECT_EQ(cursorColumn(), t.endColumn);
    // The part of the text on its first row: 100 characters from column 1 give min(100, 80) = 80.
    // An empty text after a full line has textColumn 81, which gives 0 and skips the row check.
    // The template argument is needed because size() and the int difference have different types.
    const std::size_t first = std::min<std::size_t>(t.text.size(), 81 - t.textColumn);
    if (first > 0) {
      EXPECT_EQ(row(t.textRow, t.textColumn, t.textColumn + static_cast<int>(first) - 1),
                t.text.substr(0, first));
    }
    // Only the cases whose text moved from the middle of row 5 down to row 6. Row 5 must then hold
    // the lead and blanks: "Brush" at column 76 leaves 81 - 76 - 5 = 0 blanks, no lead leaves 5.
    if (t.textRow == 6 && t.textColumn == 1 && t.column > 1) {
      EXPECT_EQ(row(5, t.column, 80), t.lead + blanks(81 - t.column - t.lead.size()))
          << "nothing of the text stays on the first line";
    }
  }
}

TEST_F(ConsoleTest, NewLineScrollsRowsOneTo24AndKeepsRow25) {
  for (int start : {24, 25}) {
    SCOPED_TRACE(start);
    startConsole();
    labelRows();
    // Set after the labels are written, so the labelled rows have background 0 and the row that
    // the scroll opens can be recognised by background 1.
    setColors(7, 1);
    moveCursor(static_cast<std::int16_t>(start), 5);
    writeText("", WriteEnding::NewLine);
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), 1);
    // After one scroll row r shows the label of row r + 1: row 1 shows 'B' and row 23 shows 'X'.
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(r, 1, 1), std::string(1, 'A' + r)) << r;
    EXPECT_EQ(row(24), blanks(80));
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(cell(24, c).back, 1);
    EXPECT_EQ(row(25, 1, 1), "Y");
    // Background 0 shows that row 25 was neither moved nor blanked in the new colours.
    EXPECT_EQ(cell(25, 2).back, 0);
  }
  // Above the bottom of the region a new line only moves down.
  startConsole();
  labelRows();
  moveCursor(23, 5);
  writeText("", WriteEnding::NewLine);
  EXPECT_EQ(cursorRow(), 24);
  EXPECT_EQ(row(1, 1, 1), "A");
}

TEST_F(ConsoleTest, NumbersHaveASignPositionAndATrailingBlank) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {15, " 15 "}, {0, " 0 "}, {-7, "-7 "}, {-32768, "-32768 "}, {32767, " 32767 "}};
  for (const auto& [value, text] : cases) EXPECT_EQ(numberText(value), text) << value;

  // The text takes columns 1 to 9 and " 15 " takes 10 to 13, so the cursor ends at 14, and column
  // 14 in the check below is an untouched blank.
  writeText("Maximum: ", WriteEnding::Stay);
  writeNumber(15, WriteEnding::Stay);
  EXPECT_EQ(row(1, 1, 14), "Maximum:  15  ");
  EXPECT_EQ(cursorColumn(), 14);

  // The trailing blank counts for the fit.
  moveCursor(3, 77);
  writeNumber(15, WriteEnding::Stay);
  EXPECT_EQ(row(3, 77, 80), " 15 ");
  // Four characters from 77 end at column 80; from 78 they would need column 81, so the number
  // moves to row 6 whole.
  moveCursor(5, 78);
  writeNumber(15, WriteEnding::Stay);
  EXPECT_EQ(row(6, 1, 4), " 15 ");
  EXPECT_EQ(row(5, 78, 80), blanks(3));
}

struct FormatCase {
  std::string format;
  std::vector<FormatItem> items;
  std::string shown;
};

// A run of # is a number field as wide as the run, filled from the right; a number that is too
// wide is written in full after a %. A pair of backslashes is a text field that counts both
// backslashes: with four blanks between them it is 6 wide, so "Up" is padded to 6 and "Too long"
// is cut to "Too lo".
TEST_F(ConsoleTest, WriteFormattedFillsTheFields) {
  using N = std::int16_t;
  const FormatCase cases[] = {
      {"X: ## Y: ##", {N{5}, N{12}}, "X:  5 Y: 12"},
      {"X: ## Y: ##", {N{70}, N{15}}, "X: 70 Y: 15"},
      {"##", {N{5}}, " 5"},
      {"##", {N{12}}, "12"},
      {"##", {N{0}}, " 0"},
      {"##", {N{-5}}, "-5"},
      {"##", {N{-12}}, "%-12"},
      {"##", {N{100}}, "%100"},
      {"##", {N{-32768}}, "%-32768"},
      {"#", {N{-32768}}, "%-32768"},
      {"####", {N{7}}, "   7"},
      {"\\    \\", {Text("Up")}, "Up    "},
      {"\\    \\", {Text("Error")}, "Error "},
      {"\\    \\", {Text("Too long")}, "Too lo"},
      {"\\          \\", {Text("Normal")}, "Normal      "},
      {"\\          \\", {Text("Color Only")}, "Color Only  "},
      {"\\\\", {Text("abc")}, "ab"},
      {"\\    \\", {Text("")}, "      "},
      {"## end", {N{5}}, " 5 end"},
      {"A: ##\\  \\", {N{5}, Text("ab")}, "A:  5ab  "},
      // More items than fields: the format starts again, and after the last
      // item writing stops at the next field.
      {"A## ", {N{1}, N{2}, N{3}}, "A 1 A 2 A 3 "},
      {"X: ## Y: ##", {N{1}, N{2}, N{3}}, "X:  1 Y:  2X:  3 Y: "},
      // A lone backslash is a plain character.
      {"a\\b ##", {N{4}}, "a\\b  4"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.format + " -> " + t.shown);
    startConsole();
    moveCursor(3, 1);
    writeFormatted(t.format, t.items, WriteEnding::Stay);
    // Comparing the whole row also catches characters written after the expected text.
    EXPECT_EQ(row(3), t.shown + blanks(80 - t.shown.size()));
    EXPECT_EQ(cursorColumn(), 1 + static_cast<int>(t.shown.size()));
  }
}

TEST_F(ConsoleTest, WriteFormattedWrapsWithoutAFitTestAndAppliesTheEnding) {
  // The 11 characters start at column 75: "X:  1 " fills columns 75 to 80 and "Y:  2" continues on
  // row 4. writeText would have moved the whole text to row 4. The ending then takes the cursor
  // from row 4 to row 5.
  moveCursor(3, 75);
  writeFormatted("X: ## Y: ##", {std::int16_t{1}, std::int16_t{2}}, WriteEnding::NewLine);
  EXPECT_EQ(row(3, 75, 80), "X:  1 ");
  EXPECT_EQ(row(4, 1, 6), "Y:  2 ");
  EXPECT_EQ(cursorRow(), 5);
  EXPECT_EQ(cursorColumn(), 1);
}

// An item without a field to take it is an illegal call, and an item of the wrong kind for its
// field is a type mismatch. The last case has a good first item, so the kind is checked for later
// fields too.
TEST_F(ConsoleTest, WriteFormattedErrors) {
  struct Case {
    const char* name;
    std::string format;
    std::vector<FormatItem> items;
    const char* report;
  };
  const Case cases[] = {
      {"no field", "abc", {std::int16_t{5}}, "Illegal function call in module"},
      {"text for a number", "##", {Text("x")}, "Type mismatch in module"},
      {"number for a text", "\\  \\", {std::int16_t{5}}, "Type mismatch in module"},
      {"second item wrong", "## \\  \\", {std::int16_t{5}, std::int16_t{6}}, "Type mismatch in module"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    startConsole();
    resetStop();
    moveCursor(3, 1);
    EXPECT_TRUE(stops([&] { writeFormatted(t.format, t.items); }));
    EXPECT_TRUE(screenShows(t.report));
  }
  // A format without a field and without items writes its characters.
  startConsole();
  resetStop();
  writeFormatted("abc", {}, WriteEnding::Stay);
  // The fourth column is read as well, to show that nothing follows the three characters.
  EXPECT_EQ(row(1, 1, 4), "abc ");
}

TEST_F(ConsoleTest, CodesThatAreActedOn) {
  // Code 7: a bell, nothing drawn, the cursor stays.
  moveCursor(5, 10);
  writeText("\a", WriteEnding::Stay);
  EXPECT_EQ(row(5), blanks(80));
  // bells() reads the terminal without presenting; the row() call just above has already brought
  // the bell there.
  EXPECT_EQ(run.terminal.bells(), 1);
  EXPECT_EQ(cursorColumn(), 10);

  // Code 8 is shown, as the glyph of code 8.
  writeText("\b", WriteEnding::Stay);
  EXPECT_EQ(cell(5, 10).ch, 8);
  EXPECT_EQ(cursorColumn(), 11);

  // Code 12: rows 1..24 blank in the current colours, row 25 kept.
  labelRows();
  // The colours change after labelling, so the cleared rows have background 1 while the kept row
  // 25 still has 0.
  setColors(7, 1);
  moveCursor(10, 10);
  writeText("\f", WriteEnding::Stay);
  for (int r = 1; r <= 24; ++r) {
    EXPECT_EQ(row(r), blanks(80)) << r;
    EXPECT_EQ(cell(r, 40).back, 1);
  }
  EXPECT_EQ(row(25, 1, 1), "Y");
  EXPECT_EQ(cell(25, 2).back, 0);
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorColumn(), 1);

  // Codes 10, 13 make a new line; 11 goes home.
  moveCursor(7, 30);
  // Here a line feed alone also returns to column 1, unlike in teletypeWrite, where it keeps the
  // column.
  writeText("\n", WriteEnding::Stay);
  EXPECT_EQ(cursorRow(), 8);
  EXPECT_EQ(cursorColumn(), 1);
  moveCursor(7, 30);
  writeText("\r", WriteEnding::Stay);
  EXPECT_EQ(cursorRow(), 8);
  EXPECT_EQ(cursorColumn(), 1);
  moveCursor(7, 30);
  writeText("\v", WriteEnding::Stay);
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorColumn(), 1);
}

// The stops are 8 columns apart: 1, 9, 17 and so on up to 73. A tab from column 2 writes 7 blanks
// and ends at 9; one already on a stop goes to the next. From 73 or later no stop is left on the
// line, so the blanks run to column 80 and the cursor ends at 81, still on row 5.
TEST_F(ConsoleTest, TabWritesBlanksToTheNextStop) {
  struct Case {
    int column;
    int endRow, endColumn;
  };
  const Case cases[] = {{2, 5, 9}, {1, 5, 9}, {9, 5, 17}, {72, 5, 73}, {73, 5, 81}, {80, 5, 81}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.column);
    startConsole();
    // A row full of x tells the blanks that the tab writes from cells it never touched. The checks
    // below look at the cells just before and just after the blanks for the same reason.
    for (int c = 1; c <= 80; ++c) {
      moveCursor(5, static_cast<std::int16_t>(c));
      writeText("x", WriteEnding::Stay);
    }
    setColors(7, 2);
    moveCursor(5, static_cast<std::int16_t>(t.column));
    writeText("\t", WriteEnding::Stay);
    EXPECT_EQ(cursorRow(), t.endRow);
    EXPECT_EQ(cursorColumn(), t.endColumn);
    const int last = t.endColumn - 1;
    EXPECT_EQ(row(5, t.column, last), blanks(last - t.column + 1));
    EXPECT_EQ(cell(5, t.column).back, 2);
    if (t.column > 1) {
      EXPECT_EQ(row(5, t.column - 1, t.column - 1), "x");
    }
    if (last < 80) {
      EXPECT_EQ(row(5, last + 1, last + 1), "x");
    }
  }
}

// Codes 28 to 31 move right, left, up and down. Right from column 80 goes on to the next row and
// left from column 1 to the end of the row above, but no move leaves rows 1 to 24: from 24,80 and
// 1,1 the cursor stays. On row 25 the moves up and down, and those past either end of the row, do
// nothing.
TEST_F(ConsoleTest, CursorControlCodesMoveWithoutDrawing) {
  struct Case {
    char code;
    int row, column;
    int endRow, endColumn;
  };
  const Case cases[] = {
      {28, 5, 10, 5, 11}, {28, 5, 80, 6, 1},   {28, 23, 80, 24, 1}, {28, 24, 80, 24, 80},
      {28, 25, 80, 25, 80}, {29, 5, 10, 5, 9}, {29, 5, 1, 4, 80},   {29, 1, 1, 1, 1},
      {29, 24, 1, 23, 80}, {29, 25, 1, 25, 1}, {30, 5, 10, 4, 10},  {30, 1, 10, 1, 10},
      {30, 24, 10, 23, 10}, {30, 25, 10, 25, 10}, {31, 5, 10, 6, 10}, {31, 23, 10, 24, 10},
      {31, 24, 10, 24, 10}, {31, 25, 10, 25, 10},
  };
  for (const auto& t : cases) {
    // The cast prints the code as a number; as a char it would put a control character into the
    // trace.
    SCOPED_TRACE(::testing::Message() << int(t.code) << " at " << t.row << "," << t.column);
    startConsole();
    moveCursor(static_cast<std::int16_t>(t.row), static_cast<std::int16_t>(t.column));
    writeText(std::string(1, t.code), WriteEnding::Stay);
    EXPECT_EQ(cursorRow(), t.endRow);
    EXPECT_EQ(cursorColumn(), t.endColumn);
    EXPECT_EQ(row(t.row), blanks(80));
  }
}

// Zones start at columns 1, 15, 29, 43 and 57, 14 apart. Column 14 goes to 15, and 15 goes on to
// 29. The next start would be 71, whose 14 columns would run past column 80, so from 57 on the
// ending makes a new line instead.
TEST_F(ConsoleTest, NextZoneReachesTheNextZoneOrANewLine) {
  struct Case {
    int column;
    int endRow, endColumn;
  };
  const Case cases[] = {{1, 5, 15}, {14, 5, 15}, {15, 5, 29}, {20, 5, 29}, {43, 5, 57},
                        {44, 5, 57}, {56, 5, 57}, {57, 6, 1}, {66, 6, 1}, {80, 6, 1}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.column);
    startConsole();
    setColors(7, 3);
    moveCursor(5, static_cast<std::int16_t>(t.column));
    writeText("", WriteEnding::NextZone);
    EXPECT_EQ(cursorRow(), t.endRow);
    EXPECT_EQ(cursorColumn(), t.endColumn);
    if (t.endRow == 5) {
      // The blanks up to the zone are drawn in the current colours, and the cell where the zone
      // starts is not touched yet.
      for (int c = t.column; c < t.endColumn; ++c) EXPECT_EQ(cell(5, c).back, 3) << c;
      EXPECT_EQ(cell(5, t.endColumn).back, 0);
    } else {
      EXPECT_EQ(cell(5, t.column).back, 0) << "no blanks before the new line";
    }
  }
  // From a full line.
  startConsole();
  // "Brush" ends at column 80 and leaves the cursor at 81. The ending must make one line break, to
  // row 6, and not a second one for the full line.
  moveCursor(5, 76);
  writeText("Brush", WriteEnding::NextZone);
  EXPECT_EQ(cursorRow(), 6);
  EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentColoursOnEveryRow) {
  labelRows();
  setColors(7, 1);
  moveCursor(10, 10);
  clearScreen();
  for (int r = 1; r <= 25; ++r) {
    // Row 25 is included here, unlike with code 12, which keeps it.
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(cell(r, c), (ScreenCell{32, 7, 1, false})) << r << "," << c;
  }
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorColumn(), 1);

  // Whatever colours were set before, this goes back to 15 on 0 and clears row 25 with them too.
  ResetScreen();
  EXPECT_EQ(currentForeground(), 15);
  EXPECT_EQ(currentBackground(), 0);
  EXPECT_EQ(cell(25, 80), (ScreenCell{32, 15, 0, false}));
}

TEST_F(ConsoleTest, FunctionKeyLineShowsTheKeyNumbersOnRow25) {
  toggleFunctionKeyLine();
  setColors(14, 1);
  clearScreen();
  std::string expected = blanks(80);
  // Key k stands at column 8(k - 1) + 1, so key 2 is at column 9. The loop ends at 9 because 10
  // needs two characters, set below at indexes 72 and 73, which are columns 73 and 74.
  for (int key = 1; key <= 9; ++key) expected[(key - 1) * 8] = static_cast<char>('0' + key);
  expected[72] = '1';
  expected[73] = '0';
  EXPECT_EQ(row(25), expected);
  EXPECT_EQ(cell(25, 1), (ScreenCell{'1', 14, 1, false}));
  EXPECT_EQ(cell(25, 2), (ScreenCell{32, 14, 1, false}));
  EXPECT_EQ(row(24), blanks(80));

  // Row 25 cannot be reached while the line is on.
  EXPECT_TRUE(stops([] { moveCursor(25, 1); }));
  // The provoked stop is cleared before the test goes on using the console.
  resetStop();

  toggleFunctionKeyLine();
  clearScreen();
  EXPECT_EQ(row(25), blanks(80));
  moveCursor(25, 80);
  EXPECT_EQ(cursorRow(), 25);
  EXPECT_EQ(cursorColumn(), 80);
}

// A foreground of 16 or more is the colour less 16, blinking: 20 shows as 4 with blink. The
// background keeps only its low three bits: 15 shows as 7, 8 as 0 and 12 as 4.
TEST_F(ConsoleTest, ColoursGiveTheCellAttribute) {
  struct Case {
    std::int16_t fore, back;
    ScreenCell shown;
  };
  const Case cases[] = {
      {4, 15, {'A', 4, 7, false}},  {0, 0, {'A', 0, 0, false}},  {15, 8, {'A', 15, 0, false}},
      {20, 0, {'A', 4, 0, true}},   {31, 12, {'A', 15, 4, true}}, {16, 7, {'A', 0, 7, true}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.fore << " on " << t.back);
    setColors(t.fore, t.back);
    // The console reports the numbers as they were set, 20 and not 4; only the drawn cell has the
    // reduced ones.
    EXPECT_EQ(currentForeground(), t.fore);
    EXPECT_EQ(currentBackground(), t.back);
    moveCursor(1, 1);
    writeText("A", WriteEnding::Stay);
    EXPECT_EQ(cell(1, 1), t.shown);
  }
}

// Under iCE colours the background keeps all 16 numbers; blink stays blink.
TEST_F(ConsoleTest, IceColoursKeepEveryBackground) {
  run.iceColours = true;
  // SetUp has already installed the run, so it is installed again after the setting is changed.
  run.install();
  struct Case {
    std::int16_t fore, back;
    ScreenCell shown;
  };
  const Case cases[] = {
      {4, 15, {'A', 4, 15, false}}, {0, 8, {'A', 0, 8, false}}, {15, 7, {'A', 15, 7, false}},
      {20, 9, {'A', 4, 9, true}},   {7, 0, {'A', 7, 0, false}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.fore << " on " << t.back);
    setColors(t.fore, t.back);
    moveCursor(1, 1);
    writeText("A", WriteEnding::Stay);
    EXPECT_EQ(cell(1, 1), t.shown);
    // A clear must turn the colours into cell attributes in the same way as a write, blink
    // included.
    clearScreen();
    EXPECT_EQ(cell(10, 10), (ScreenCell{32, t.shown.fore, t.shown.back, t.shown.blink}));
  }
}

TEST_F(ConsoleTest, OutOfRangeColoursAndPositionsStopWithError5) {
  struct Case {
    const char* name;
    bool colours;
    std::int16_t a, b;
  };
  const Case cases[] = {
      {"fore 32", true, 32, 0},   {"back 16", true, 0, 16},   {"fore -1", true, -1, 0},
      {"back -1", true, 0, -1},   {"row 0", false, 0, 1},     {"row 26", false, 26, 1},
      {"column 81", false, 1, 81}, {"column 0", false, 1, 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    startConsole();
    resetStop();
    // Known colours and a known position, so that a refused call which still changed something
    // shows up below. In "back 16" the foreground 0 is valid by itself, yet it must not be taken
    // over when the background is refused.
    setColors(14, 1);
    moveCursor(10, 5);
    EXPECT_TRUE(stops([&] {
      if (t.colours) {
        setColors(t.a, t.b);
      } else {
        moveCursor(t.a, t.b);
      }
    }));
    // The report starts on the row below the unchanged cursor, in the
    // unchanged colours.
    EXPECT_EQ(row(11, 1, 31), "Illegal function call in module");
    EXPECT_EQ(cell(11, 1).fore, 14);
    EXPECT_EQ(cell(11, 1).back, 1);
    EXPECT_EQ(currentForeground(), 14);
    EXPECT_EQ(currentBackground(), 1);
  }
}

TEST_F(ConsoleTest, CharTextAndRepeatChar) {
  EXPECT_EQ(charText(65), "A");
  // The length is given because a string built from the literal "\0" would be empty.
  EXPECT_EQ(charText(0), std::string(1, '\0'));
  EXPECT_EQ(charText(255), "\xFF");
  // Only the first character of the text is repeated. An empty text has none to repeat, so it
  // stops below, while a count of 0 is allowed and gives an empty text.
  EXPECT_EQ(repeatChar(3, "xy"), "xxx");
  EXPECT_EQ(repeatChar(0, "x"), "");
  EXPECT_EQ(repeatChar(70, charText(205)), std::string(70, '\xCD'));
  for (auto bad : {std::int16_t{256}, std::int16_t{-1}}) {
    resetStop();
    EXPECT_TRUE(stops([&] { charText(bad); })) << bad;
  }
  resetStop();
  EXPECT_TRUE(stops([] { repeatChar(-1, "x"); }));
  resetStop();
  EXPECT_TRUE(stops([] { repeatChar(2, ""); }));
  EXPECT_TRUE(screenShows("Illegal function call in module"));
}

// A key with a code gives that one character, whatever its scan number: '7' with scan 71 is "7". A
// key with code 0 gives a zero character and then its scan number as a character, so 138 becomes
// "\0\x8A". Scan numbers that stand for no known key give an empty text. The two-character texts
// are built with a length, since the literal would otherwise end at its first character.
TEST_F(ConsoleTest, PollKeyGivesKeyTexts) {
  struct Case {
    const char* name;
    Key key;
    std::string text;
  };
  const Case cases[] = {
      {"letter", {'a', 30}, "a"},
      {"keypad 7 with NumLock on", {'7', 71}, "7"},
      {"Enter", keys::Enter, "\r"},
      {"Esc", keys::Esc, "\x1b"},
      {"Backspace", keys::Backspace, "\b"},
      {"Ctrl+A", keys::ctrl('a'), "\x01"},
      {"Ctrl+C", keys::ctrl('c'), "\x03"},
      {"code 200", {200, 0}, "\xC8"},
      {"Up", keys::Up, std::string("\0H", 2)},
      {"F1", keys::F1, std::string("\0;", 2)},
      {"Shift+Tab", keys::ShiftTab, std::string("\0\x0F", 2)},
      {"Ctrl+2", keys::Ctrl2, std::string("\0\x03", 2)},
      {"Del", keys::Del, std::string("\0S", 2)},
      {"Ctrl+F12", {0, 138}, std::string("\0\x8A", 2)},
      {"Alt+F12", {0, 140}, std::string("\0\x8C", 2)},
      {"Ctrl+Break", keys::CtrlBreak, ""},
      {"keypad 5 with NumLock off", {0, 76}, ""},
      {"Alt+Esc", {0, 1}, ""},
      {"unlisted 141", {0, 141}, ""},
      {"unlisted 26", {0, 26}, ""},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    run.terminal.type(t.key);
    EXPECT_EQ(pollKey(), t.text);
    // This holds for the keys that give an empty text as well; one left in the queue would block
    // the keys behind it.
    EXPECT_EQ(run.terminal.keysQueued(), 0u) << "the key is used up";
  }
  // No key: nothing, at once.
  EXPECT_EQ(pollKey(), "");
  // A key that gives nothing leaves the next key for the next poll.
  run.terminal.type({Key{0, 76}, Key{'x', 45}});
  // An empty text therefore does not prove that the queue is empty: here 'x' is still waiting.
  EXPECT_EQ(pollKey(), "");
  EXPECT_EQ(pollKey(), "x");
}

TEST_F(ConsoleTest, KeyReadsPresentTheScreenFirst) {
  writeText("shown", WriteEnding::Stay);
  run.terminal.type("k");
  EXPECT_EQ(pollKey(), "k");
  // The terminal is read directly here, since row() would present the screen itself and hide a key
  // read that did not.
  EXPECT_EQ(run.terminal.rowText(1, 1, 5), "shown");

  writeText(" again", WriteEnding::Stay);
  run.terminal.type(keys::Left);
  // Asking whether a key waits presents the screen too, and leaves the key for waitKey below.
  EXPECT_TRUE(keyWaiting());
  EXPECT_EQ(run.terminal.rowText(1, 6, 11), " again");
  EXPECT_EQ(waitKey(), keys::Left) << "untranslated";
  EXPECT_FALSE(keyWaiting());
  run.terminal.type(keys::CtrlBreak);
  // waitKey hands out the key itself, so Ctrl+Break arrives here although pollKey turns it into an
  // empty text.
  EXPECT_EQ(waitKey(), keys::CtrlBreak);
}

TEST_F(ConsoleTest, CursorShapeLastsUntilTheNextWrite) {
  moveCursor(3, 4);
  setCursorShape(CursorShape::Underline);
  presentConsole();
  EXPECT_EQ(run.terminal.cursorShape(), CursorShape::Underline);
  EXPECT_EQ(run.terminal.cursorRow(), 3);
  EXPECT_EQ(run.terminal.cursorColumn(), 4);
  writeText("x", WriteEnding::Stay);
  presentConsole();
  // Any shape must be set again after a write, because the write hides the cursor.
  EXPECT_EQ(run.terminal.cursorShape(), CursorShape::Hidden);
  setCursorShape(CursorShape::HalfBlock);
  presentConsole();
  EXPECT_EQ(run.terminal.cursorShape(), CursorShape::HalfBlock);
}

TEST_F(ConsoleTest, BellsAndClearsAreReportedOnce) {
  beep();
  beep();
  clearScreen();
  // Looking at the frame does not use up what is pending: the present below still rings both
  // bells, and only then are the bells and the clear gone from the frame.
  const auto frame = consoleFrame();
  EXPECT_EQ(frame.bells, 2);
  EXPECT_TRUE(frame.cleared);
  presentConsole();
  EXPECT_EQ(run.terminal.bells(), 2);
  EXPECT_EQ(consoleFrame().bells, 0);
  EXPECT_FALSE(consoleFrame().cleared);
  presentConsole();
  // The terminal's count is a running total, so still 2 means that the second present rang
  // nothing.
  EXPECT_EQ(run.terminal.bells(), 2);
}

TEST_F(ConsoleTest, TeletypeWriteHasNoFitRule) {
  moveCursor(10, 5);
  teletypeWrite("\r\nabc\r\n");
  EXPECT_EQ(row(11, 1, 4), "abc ");
  EXPECT_EQ(cursorRow(), 12);
  EXPECT_EQ(cursorColumn(), 1);

  moveCursor(3, 78);
  // From column 78 three characters fit and the other three wrap. writeText would have moved all
  // six to row 4.
  teletypeWrite("abcdef");
  EXPECT_EQ(row(3, 78, 80), "abc");
  EXPECT_EQ(row(4, 1, 3), "def");

  // A line feed keeps the column and scrolls from the bottom rows.
  for (int start : {24, 25}) {
    SCOPED_TRACE(start);
    startConsole();
    labelRows();
    moveCursor(static_cast<std::int16_t>(start), 3);
    // Both starts scroll rows 1 to 24 once and end on row 24. The column stays 3, so the X stands
    // after two blanks, row 1 shows the 'B' from row 2, and row 25 keeps its 'Y'.
    teletypeWrite("\nX");
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(row(24, 1, 4), "  X ");
    EXPECT_EQ(row(1, 1, 1), "B");
    EXPECT_EQ(row(25, 1, 1), "Y");
  }
}

}  // namespace
}  // namespace ircpaint
