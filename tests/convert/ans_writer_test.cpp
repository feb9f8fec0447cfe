// --to ans, the scene's own format out: pieces of the scene's shapes, an
// editor's art and IRC art written as ANSI art and read back through the
// ANSI reader to the same cells, with the record a viewer reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/ansi_art_files.h"
#include "convert/convert_support.h"
#include "convert/read/readers.h"
#include "support/convert_in_memory.h"
#include "support/program_run.h"

namespace ircpaint {
namespace {

using namespace convert_test;
using convert::Cell;
using convert::Colour;

std::vector<std::vector<Cell>> cellsOf(const std::string& bytes, convert::PcColours colours) {
  convert::CellGrid grid;
  convert::readAnsiArt(bytes, grid, [](const std::string&) {}, colours);
  return grid.rows;
}

class AnsWriter : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (drive_.mirc() / name).string(); }
  testing_support::TempDrive drive_;
};

TEST_F(AnsWriter, TheScenesPiecesGoOutAndBackToTheSameCells) {
  for (const ScenePiece& p : scenePieces()) {
    SCOPED_TRACE(p.name);
    drive_.write(p.name, p.bytes);
    const Converted r = runConvert({"--to", "ans", path(p.name)});
    ASSERT_EQ(r.status, 0) << r.err;
    // What the piece is in the PC's 16 colours, the glyphs that only a
    // drawing program stores (a tab's, a CR's) as ?.
    auto want = cellsOf(p.bytes, convert::PcColours::Keep);
    bool controls = false;
    for (auto& row : want) {
      for (Cell& c : row) {
        if (c.glyph == U'○' || c.glyph == U'♪') c.glyph = U'?', controls = true;
      }
    }
    EXPECT_EQ(cellsOf(r.out, convert::PcColours::Keep), want);
    EXPECT_EQ(r.err.find("written as ?") != std::string::npos, controls) << r.err;
    // Only the 24-bit piece has colours beyond the PC's 16.
    EXPECT_EQ(r.err.find("nearest") != std::string::npos, p.name == "pablo24.ans") << r.err;

    const convert::AnsiArtInfo info = convert::ansiArtInfo(r.out);
    EXPECT_TRUE(info.sauce);
    EXPECT_EQ(info.width, p.width);
    EXPECT_EQ(info.lines, static_cast<int>(want.size()));
    // The font the piece was drawn in, else IBM VGA.
    EXPECT_EQ(info.font, p.cellHeight == 8 ? "IBM VGA50" : "IBM VGA");
    EXPECT_EQ(info.title, convert::ansiArtInfo(p.bytes).title);
    bool brightBack = false;
    for (const auto& row : want) {
      for (const Cell& c : row) brightBack = brightBack || c.back.pcNumber() >= 8;
    }
    EXPECT_EQ(info.iceColours, brightBack);
    // Code page 437, CR LF, one ^Z before the record.
    const std::string art = r.out.substr(0, info.artBytes);
    EXPECT_EQ(r.out[info.artBytes], '\x1A');
    EXPECT_EQ(art.find('\xE2'), std::string::npos) << "UTF-8 in the art";
    for (std::size_t i = art.find('\n'); i != std::string::npos; i = art.find('\n', i + 1)) {
      ASSERT_EQ(art[i - 1], '\r');
    }
  }
}

TEST_F(AnsWriter, TheRecordTakesTitleAuthorAndGroupAsGiven) {
  SauceFields f;
  f.title = "Old", f.author = "someone", f.group = "crew";
  const std::string piece = "\x1B[1;33mHI" + sauceTail(f, 9);
  drive_.write("hi.ans", piece);
  const convert::AnsiArtInfo kept = convert::ansiArtInfo(runConvert({"--to", "ans", path("hi.ans")}).out);
  EXPECT_EQ(kept.title, "Old");
  EXPECT_EQ(kept.author, "someone");
  EXPECT_EQ(kept.group, "crew");
  const Converted given = runConvert({"--to", "ans", "--title", "Neue Grüße", "--author", "helper", "--group",
                                      "ircpaint", path("hi.ans")});
  ASSERT_EQ(given.status, 0) << given.err;
  const convert::AnsiArtInfo info = convert::ansiArtInfo(given.out);
  EXPECT_EQ(info.title, "Neue Grüße");
  EXPECT_EQ(info.author, "helper");
  EXPECT_EQ(info.group, "ircpaint");
  EXPECT_EQ(given.out.substr(given.out.size() - 128 + 7, 10), "Neue Gr\x81\xE1" "e") << "code page 437 in the record";
}

// A 70 x 15 art of the editor: every code that is a glyph in ANSI art,
// every colour; once with bright backgrounds (iCE), once with blink.
convert::Art editorArt(bool blink) {
  convert::Art art;
  art.width = 70;
  art.height = 15;
  Dice dice(blink ? 7 : 8);
  for (int y = 1; y <= 15; ++y) {
    for (int x = 1; x <= 70; ++x) {
      int code = 0;
      do code = 1 + dice(255);
      while (code == 9 || code == 10 || code == 13 || code == 26 || code == 27 || code == 32);
      art.cells.chr(x, y) = static_cast<std::int16_t>(code);
      art.cells.fore(x, y) = static_cast<std::int16_t>(dice(blink ? 32 : 16));
      art.cells.back(x, y) = static_cast<std::int16_t>(dice(blink ? 8 : 16));
    }
  }
  return art;
}

TEST_F(AnsWriter, AnEditorsArtGoesOutAndBackUnchanged) {
  for (const bool blink : {false, true}) {
    SCOPED_TRACE(blink ? "blink" : "bright backgrounds");
    const std::string mrc = convert::toArtFile(editorArt(blink));
    drive_.write("pic.mrc", mrc);
    const Converted ans = runConvert({"--to", "ans", path("pic.mrc")});
    ASSERT_EQ(ans.status, 0) << ans.err;
    EXPECT_EQ(ans.err, "");
    EXPECT_EQ(convert::ansiArtInfo(ans.out).iceColours, !blink);
    EXPECT_EQ(convert::ansiArtInfo(ans.out).width, 80);
    EXPECT_EQ(convert::ansiArtInfo(ans.out).lines, 15);
    drive_.write("pic.ans", ans.out);
    const Converted back = runConvert({"--to", "mrc", path("pic.ans")});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, mrc);
  }
}

TEST_F(AnsWriter, IrcArtGoesOutInThePcsColours) {
  // IRC's 16 by ANSI art's table (red 4 is light red, brown 7), 52 and a
  // hex colour to the nearest; bold and underline left out, with a word.
  const std::string irc = "\x03" "4,7A\x03" "52B\x04" "00AA00C\x02\x1F" "D\r\n\x03" "1,0wide 字\r\n";
  const Converted r = runConvert({"--from", "irc", "--to", "ans", "-"}, irc);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = cellsOf(r.out, convert::PcColours::Keep);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_GE(rows[0].size(), 4u);
  EXPECT_EQ(rows[0][0].fore, Colour::pc(12));
  EXPECT_EQ(rows[0][0].back, Colour::pc(6));
  EXPECT_EQ(rows[0][1].fore, Colour::pc(4));   // FF0000, nearest red
  EXPECT_EQ(rows[0][2].fore, Colour::pc(2));   // 00AA00, green itself
  EXPECT_EQ(rows[0][3].glyph, U'D');
  EXPECT_EQ(rows[1][5].glyph, U'?');
  EXPECT_EQ(rows[1][6], (Cell{U' ', Colour::pc(0), Colour::pc(15)})) << "a wide glyph keeps its two cells";
  EXPECT_NE(r.err.find("nearest"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("underline"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("written as ?"), std::string::npos) << r.err;
}

// A wide piece of every kind of loss to IRC: one warning for each kind,
// not one a line.
TEST_F(AnsWriter, EachKindOfLossIsOneWarning) {
  PcArt art = drawnPiece(160, 60, false, 41);
  for (int y = 0; y < 60; ++y) art.at(0, y) = {'b', 7, static_cast<std::uint8_t>(9 + y % 7)};
  std::string bytes = "\x1B[?7h\x1B[38;2;1;2;3mX\r\n" + ansiFile(art, Layout::Lines) + "\x1B[4m\x1B[6n";
  SauceFields f;
  f.width = 160;
  drive_.write("wide.ans", bytes + sauceTail(f, bytes.size()));
  const Converted r = runConvert({"--to", "irc", path("wide.ans")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(r.err.substr(at, end - at));
  }
  // Blink, the exact colour, the unknown sequences, the line budget.
  EXPECT_EQ(lines.size(), 4u) << r.err;
  EXPECT_NE(r.err.find("blink"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nearest"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 control sequences"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line budget"), std::string::npos) << r.err;
}

TEST_F(AnsWriter, BlanksAreSkippedByTheCursorWhereShorterAndFullRowsWrapAlone) {
  const std::string art = "\x1B[31mA" + std::string(20, ' ') + "\x1B[0m" + std::string(30, ' ') + "\x1B[32mB\r\n" +
                          std::string(80, 'x') + "y";
  drive_.write("gaps.ans", art);
  const Converted r = runConvert({"--to", "ans", path("gaps.ans")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string written = r.out.substr(0, convert::ansiArtInfo(r.out).artBytes);
  EXPECT_NE(written.find("\x1B[30C"), std::string::npos) << written;
  EXPECT_EQ(written.find(std::string(30, ' ')), std::string::npos) << written;
  EXPECT_NE(written.find(std::string(80, 'x') + "y"), std::string::npos) << "no line end after a full row";
  EXPECT_EQ(cellsOf(r.out, convert::PcColours::Keep), cellsOf(art, convert::PcColours::Keep));
}

}  // namespace
}  // namespace ircpaint
