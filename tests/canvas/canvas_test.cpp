/*
 * Checks clearing the art and stamping the brush on a grid of cells counted from 1. The functions
 * under test take no arguments: they work on global canvas, art size and brush variables, so a
 * test sets those, makes the call and reads the grid back. The fixture resets the canvas before
 * each test.
 */
#include "canvas/canvas.h"

#include <gtest/gtest.h>

namespace ircpaint {
namespace {

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { resetCanvas(); }
};

TEST_F(CanvasTest, ClearArtBlanksOnlyTheArt) {
  // Column 11 and row 6 lie one past the 10 x 5 art, so a loop that runs one too far would wipe
  // these marks.
  canvas.fore(11, 1) = 4;
  canvas.chr(1, 6) = 65;
  artWidth = 10;
  artHeight = 5;
  ClearArt();
  for (int x = 1; x <= 10; ++x) {
    for (int y = 1; y <= 5; ++y) {
      EXPECT_EQ(canvas.fore(x, y), 0);
      EXPECT_EQ(canvas.back(x, y), 15);
      EXPECT_EQ(canvas.chr(x, y), 32);
    }
  }
  EXPECT_EQ(canvas.fore(11, 1), 4);
  // Still the 0 of the reset grid, not the 15 that ClearArt writes.
  EXPECT_EQ(canvas.back(11, 1), 0);
  EXPECT_EQ(canvas.chr(1, 6), 65);
  EXPECT_EQ(canvas.back(1, 6), 0);
}

TEST_F(CanvasTest, ApplyBrushWritesTheFieldsOfItsMode) {
  struct Row {
    std::int16_t mode, fore, back, chr;
  };
  // The cell starts as fore 1, back 2, char 65; the brush is 4 on 9, char 200.
  const Row rows[] = {
      {1, 4, 9, 65},
      {2, 1, 2, 200},
      {3, 4, 9, 200},
  };
  for (const Row& r : rows) {
    // Set again for each mode, as the brush of the row before may have changed this cell.
    canvas.fore(3, 2) = 1;
    canvas.back(3, 2) = 2;
    canvas.chr(3, 2) = 65;
    brushX = 3;
    brushY = 2;
    brushMode = r.mode;
    brushFore = 4;
    brushBack = 9;
    brushChar = 200;
    ApplyBrush();
    EXPECT_EQ(canvas.fore(3, 2), r.fore) << "mode " << r.mode;
    EXPECT_EQ(canvas.back(3, 2), r.back) << "mode " << r.mode;
    EXPECT_EQ(canvas.chr(3, 2), r.chr) << "mode " << r.mode;
  }
}

TEST_F(CanvasTest, ApplyBrushOutsideTheArtWritesThatGridCell) {
  artWidth = 10;
  artHeight = 5;
  ClearArt();
  brushX = 30;
  brushY = 12;
  brushMode = 3;
  brushFore = 4;
  brushBack = 1;
  brushChar = 65;
  ApplyBrush();
  EXPECT_EQ(canvas.chr(30, 12), 65);
  EXPECT_EQ(canvas.fore(30, 12), 4);
}

}  // namespace
}  // namespace ircpaint
