// The whole program from greeting to "q", run on the in-memory terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "canvas/canvas.h"
#include "core/editor.h"
#include "support/program_run.h"

namespace ircpaint {
namespace {

using ircpaint::testing_support::ProgramRun;
namespace keys = testing_support::keys;

// Leaves the greeting with `greetingKey`, answers the two size prompts, then
// types `editing` in the editor.
void script(ProgramRun& run, const std::string& greetingKey, const std::string& width,
            const std::string& height, const std::string& editing) {
  run.terminal.type(greetingKey);
  run.terminal.type(width);
  run.terminal.type(keys::Enter);
  run.terminal.type(height);
  run.terminal.type(keys::Enter);
  run.terminal.type(editing);
}

TEST(ProgramFlow, SizeEntriesRoundHalfToEven) {
  struct Row {
    const char* width;
    const char* height;
    std::int16_t artWidth, artHeight;
  };
  const Row rows[] = {
      {"1.5", "14.5", 2, 14},
      {"2.5", "1.5", 2, 2},
      {"69.5", "2.5", 70, 2},
      {"3.4", "3.6", 3, 4},
  };
  for (const Row& r : rows) {
    ProgramRun run;
    script(run, "x", r.width, r.height, "q");
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(artWidth, r.artWidth) << r.width;
    EXPECT_EQ(artHeight, r.artHeight) << r.height;
    EXPECT_TRUE(run.terminal.finished());
    EXPECT_FALSE(run.terminal.scriptExhausted()) << "the program ended through q";
  }
}

TEST(ProgramFlow, TheGreetingKeyIsUsedUpAndQuitNeedsLowerCaseQ) {
  ProgramRun run;
  // "6" leaves the greeting and must not move the cursor; "Q" does not end.
  script(run, "6", "10", "5", "Q6q");
  EXPECT_EQ(run.run(), 0);
  EXPECT_FALSE(run.terminal.scriptExhausted());
  EXPECT_EQ(brushX, 2);
  EXPECT_EQ(brushY, 1);
}

TEST(ProgramFlow, NewArtStartsFromTheBlankBrushAndBlankCells) {
  ProgramRun run;
  script(run, "x", "10", "5", "q");
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(brushX, 1);
  EXPECT_EQ(brushY, 1);
  EXPECT_EQ(brushDown, 0);
  EXPECT_EQ(brushMode, 3);
  EXPECT_EQ(brushFore, 0);
  EXPECT_EQ(brushBack, 15);
  EXPECT_EQ(brushChar, 32);
  for (int x = 1; x <= 10; ++x) {
    for (int y = 1; y <= 5; ++y) {
      EXPECT_EQ(canvas.fore(x, y), 0);
      EXPECT_EQ(canvas.back(x, y), 15);
      EXPECT_EQ(canvas.chr(x, y), 32);
    }
  }
  // Cells beyond the art keep the zeros of the program start.
  EXPECT_EQ(canvas.back(11, 1), 0);
  EXPECT_EQ(canvas.back(1, 6), 0);
}

TEST(ProgramFlow, PenDownPaintsTheCellArrivedOnInTheSamePass) {
  ProgramRun run;
  // Lower the pen on (1, 1), step the colour (repainted at once), move
  // diagonally: (2, 2) is painted, (1, 2) and (2, 1) in between are not.
  script(run, "x", "10", "5", "z+3q");
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(canvas.fore(1, 1), 1);
  EXPECT_EQ(canvas.fore(2, 2), 1);
  EXPECT_EQ(canvas.fore(2, 1), 0);
  EXPECT_EQ(canvas.fore(1, 2), 0);
  // The cell under the cursor shows the brush: blue on light grey.
  const terminal::ScreenCell shown = run.terminal.cell(3, 3);
  EXPECT_EQ(shown.fore, 1);
  EXPECT_EQ(shown.back, 7);
  // "q" drops the unsaved art without a word and without a file.
  EXPECT_TRUE(std::filesystem::is_empty(run.drive.mirc()));
  EXPECT_EQ(run.stderrBytes, "");
  EXPECT_EQ(run.stdoutBytes, "");
}

TEST(ProgramFlow, LiftingThePenStopsPainting) {
  ProgramRun run;
  script(run, "x", "10", "5", "zz+6q");
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(canvas.fore(1, 1), 0);
  EXPECT_EQ(canvas.fore(2, 1), 0);
}

TEST(ProgramFlow, TheEndLeavesTheScreenAndTheCursorAsTheLastPassLeftThem) {
  {
    // Pen up: the last write of a pass is the pen state on row 23.
    ProgramRun run;
    script(run, "x", "10", "5", "q");
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.terminal.rowText(23, 1, 15), "Brush:Normal   ");
    EXPECT_EQ(run.terminal.cursorRow(), 24);
    EXPECT_EQ(run.terminal.cursorColumn(), 1);
  }
  {
    // Pen down: the cell under the cursor is drawn once more after "q".
    ProgramRun run;
    script(run, "x", "10", "5", "z3q");
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.terminal.cursorRow(), 4);
    EXPECT_EQ(run.terminal.cursorColumn(), 1);
  }
}

}  // namespace
}  // namespace ircpaint
