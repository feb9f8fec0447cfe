// Whole ANSI art files, drawn here in the scene's shapes, through the
// converter: to IRC and back through the tests' own parser, into an art
// file of the editor, and the command's handling of their names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/ansi_art_files.h"
#include "convert/convert_support.h"
#include "pc/cp437.h"
#include "support/program_run.h"

namespace ircpaint {
namespace {

using namespace convert_test;

// How a file asks for bright backs in place of blink: not at all, by the flag in its SAUCE record,
// or by ESC[?33h among its bytes.
enum class Ice { Off, BySauce, BySequence };

// One test file. height, ice and seed shape the drawing, and seed goes on with layout to the
// encoder, so the file's bytes and the cells it is compared with come from the same entry.
struct Piece {
  const char* file;
  int height;
  Layout layout;
  Ice ice;
  // Must be true for Ice::BySauce: fileOf() returns before it sets the record's flag when this is
  // false, and the converter would then rightly show blinking cells where the test wants bright
  // backs.
  bool sauce;
  std::vector<std::string> comments;
  std::uint32_t seed;
};

// The names carry the known extensions in mixed case, since the tests pass no --from for them. A
// new piece needs at least 16 rows, because the crop test takes 15 rows starting at the second.
const Piece pieces[] = {
    {"LOGO.ANS", 25, Layout::Lines, Ice::Off, false, {}, 1},
    {"tower.ans", 60, Layout::Positioned, Ice::BySauce, true, {"drawn for the converter's tests", "greets"}, 2},
    {"long.Asc", 200, Layout::Lines, Ice::BySequence, true, {}, 3},
    {"blinking.ans", 100, Layout::Positioned, Ice::Off, true, {"no iCE: bright backs blink"}, 4},
    {"FILE_ID.DIZ", 30, Layout::Positioned, Ice::BySequence, false, {}, 5},
};

// Builds the bytes from the inside out: the encoded art, the iCE sequences around it, then the
// record. The record has to come last, as a reader looks for it at the end of the file.
std::string fileOf(const Piece& p, const PcArt& art) {
  std::string bytes = ansiFile(art, p.layout, p.seed);
  // Files that switch iCE colours on switch them off again at the end, for
  // the terminal that shows them next.
  if (p.ice == Ice::BySequence) bytes = "\x1B[?33h" + bytes + "\x1B[?33l";
  if (!p.sauce) return bytes;
  SauceFields f;
  f.title = std::string("piece ") + p.file;
  f.author = "helper";
  f.group = "ircpaint";
  f.lines = art.height;
  f.ice = p.ice == Ice::BySauce;
  f.comments = p.comments;
  // bytes.size() counts the iCE sequences too but not the record, so the size handed over is that
  // of everything before the tail.
  return bytes + sauceTail(f, bytes.size());
}

// A cell as the art shows it: without iCE colours a bright back is the
// dark one, blinking.
struct Shown {
  // PC colour numbers. With iCE colours back runs from 0 to 15; without them it stays within 0 to
  // 7 and blink holds what the fourth bit said.
  int fore, back;
  bool blink;
};
// Back 12 stays 12 with iCE colours, however they were switched on. Without them it becomes 12 & 7
// = 4, red, with blink set.
Shown shownOf(const PcCell& c, Ice ice) {
  if (ice != Ice::Off) return {c.fore, c.back, false};
  return {c.fore, c.back & 7, c.back >= 8};
}

class AnsiArtFiles : public ::testing::Test {
 protected:
  // Has to name the place where drive_.write() puts its files, since the tests write by the bare
  // name and hand this path to the command.
  std::string path(const std::string& name) const { return (drive_.mirc() / name).string(); }
  // The piece drawn and saved in its file.
  PcArt saved(const Piece& p) {
    // Returns the drawn cells, not the bytes, so a test compares the converter's output with what
    // was drawn and not with another reading of the file.
    PcArt art = drawnPiece(80, p.height, p.ice != Ice::Off, p.seed);
    drive_.write(p.file, fileOf(p, art));
    return art;
  }
  testing_support::TempDrive drive_;
};

// Each piece goes to IRC text, which parseIrc() turns back into cells. They are compared with the
// drawn ones after the two changes the format forces: PC colours become IRC colours, and blink is
// dropped.
TEST_F(AnsiArtFiles, ConvertToIrcAndBackToTheSameCells) {
  for (const Piece& p : pieces) {
    SCOPED_TRACE(p.file);
    const PcArt art = saved(p);
    const Converted r = runConvert({"--to", "irc", "--line-budget", "100000", path(p.file)});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the art without iCE colours loses something: its blink.
    bool blinks = false;
    // The expected warning is worked out from the drawn cells, so a piece without iCE colours that
    // has no bright back must not warn of blink either.
    for (const PcCell& c : art.cells) blinks = blinks || (p.ice == Ice::Off && c.back >= 8);
    EXPECT_EQ(r.err.find("blink") != std::string::npos, blinks) << r.err;
    // This also proves that the ESC[?33h and ESC[?33l put around some pieces are understood and
    // not reported as skipped.
    EXPECT_EQ(r.err.find("control sequence"), std::string::npos) << r.err;

    const auto lines = parseIrc(r.out);
    // An ASSERT, because the loop below indexes lines by the art's rows and a shorter result would
    // be read past its end.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(art.height));
    int wrong = 0;
    for (int y = 0; y < art.height; ++y) {
      const std::size_t length = static_cast<std::size_t>(art.rowLength(y));
      EXPECT_EQ(lines[y].size(), length) << "row " << y + 1;
      // A row of the wrong length has already failed above; the smaller of the two lengths keeps
      // the index inside the parsed row while the cells it does have are still compared.
      for (std::size_t x = 0; x < std::min(length, lines[y].size()); ++x) {
        const PcCell& c = art.at(static_cast<int>(x), y);
        const Shown s = shownOf(c, p.ice);
        const IrcCell want{IrcOfPc[s.fore], IrcOfPc[s.back], pc::cp437ToUnicode(c.code)};
        // The count is raised for wrong cells alone, as && stops at a match. The first five are
        // described; the rest are just counted, and the check after the loops fails on any.
        if (!showsAs(lines[y][x], want) && wrong++ < 5) {
          ADD_FAILURE() << "cell " << x + 1 << "," << y + 1 << ": " << shown(lines[y][x]) << ", not " << shown(want);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(AnsiArtFiles, ToTheArtFileThePcColoursStayBlinkIncluded) {
  for (const Piece& p : pieces) {
    SCOPED_TRACE(p.file);
    const PcArt art = saved(p);
    // Art over 70 x 15 needs a crop, and the refusal names its size.
    const Converted refused = runConvert({"--to", "mrc", path(p.file)});
    // Status 1 is for art that cannot be converted as asked; a bad option value gives 2, as the
    // test of --columns and --ice shows.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("80 x " + std::to_string(p.height)), std::string::npos) << refused.err;

    // 70 columns by 15 rows, with 6 columns and 1 row skipped. The last cell taken is column 76 of
    // row 16, counted from 1.
    const Converted r = runConvert({"--to", "mrc", "--crop", "70x15+6+1", path(p.file)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("blink"), std::string::npos) << r.err;
    convert::Art got = convert::readArtFile(r.out);
    ASSERT_EQ(got.width, 70);
    ASSERT_EQ(got.height, 15);
    int wrong = 0;
    for (int y = 1; y <= 15; ++y) {
      for (int x = 1; x <= 70; ++x) {
        // The art file counts cells from 1 and the drawing from 0: cell 1,1 of the crop is
        // art.at(6, 1), and cell 70,15 is art.at(75, 15).
        const PcCell& c = art.at(x - 1 + 6, y - 1 + 1);
        const Shown s = shownOf(c, p.ice);
        // The editor keeps blink in the fore: 16 is added to the PC number, so blinking light red
        // 12 is 28 and the back stays dark.
        const int fore = s.fore + (s.blink ? 16 : 0);
        if ((got.cells.fore(x, y) != fore || got.cells.back(x, y) != s.back || got.cells.chr(x, y) != c.code) &&
            wrong++ < 5) {
          ADD_FAILURE() << "cell " << x << "," << y << ": " << got.cells.fore(x, y) << "," << got.cells.back(x, y)
                        << " code " << got.cells.chr(x, y) << ", not " << fore << "," << s.back << " code "
                        << int{c.code};
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(AnsiArtFiles, ExtensionsInAnyCaseAndFromAnsTellAnsiArt) {
  // Text that a reader of IRC text would take for glyphs of the escape.
  const std::string art = "\x1B[1;31mRED\x1B[0m\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"x.ans", {}}, {"x.ANS", {}}, {"x.Asc", {}}, {"x.diz", {}}, {"x.DIZ", {}}, {"x.txt", {"--from", "ans"}},
      {"x.irc", {"--from", "ANS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive_.write(c.name, art);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--to", "irc", path(c.name)});
    const Converted r = runConvert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = parseIrc(r.out);
    ASSERT_EQ(lines.size(), 1u);
    // Three cells mean that the escape sequences were obeyed and not drawn, and the single line
    // above that the closing CR LF opens no second one.
    ASSERT_EQ(lines[0].size(), 3u);
    // Bold red is PC colour 12, light red, which is IRC's 4; the default black back is IRC's 1.
    EXPECT_TRUE(showsAs(lines[0][0], IrcCell{4, 1, U'R'})) << shown(lines[0][0]);
  }
  // Standard input has no name to go by, so --from has to tell the format.
  const Converted piped = runConvert({"--from", "ans", "--to", "irc", "-"}, art);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(parseIrc(piped.out).size(), 1u);
}

TEST_F(AnsiArtFiles, PicturesAreTitledByTheRecordAndShowTheVgaColours) {
  SauceFields f;
  f.title = "Fish & <Chips>";
  f.author = "helper";
  f.group = "ircpaint";
  // Bold with 33 gives PC colour 14, yellow #ffff55, and 44 gives blue #0000aa, the two colours
  // looked for in the pictures below.
  const std::string art = "\x1B[0;1;33;44mAB";
  drive_.write("fish.ans", art + sauceTail(f, art.size()));
  for (const std::string target : {"html", "svg"}) {
    SCOPED_TRACE(target);
    const Converted r = runConvert({"--to", target, path("fish.ans")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("<title>Fish &amp; &lt;Chips&gt; by helper / ircpaint</title>"), std::string::npos);
    EXPECT_NE(r.out.find("#ffff55"), std::string::npos) << "the VGA's yellow";
    EXPECT_NE(r.out.find("#0000aa"), std::string::npos) << "the VGA's blue";
  }
  drive_.write("plain.ans", art);
  // Without a record the title is the file's name, without the folder that path() puts before it.
  EXPECT_NE(runConvert({"--to", "html", path("plain.ans")}).out.find("<title>plain.ans</title>"), std::string::npos);
  const Converted ansi = runConvert({"--to", "ansi", path("fish.ans")});
  // The same yellow in decimal: 0xFFFF55 is 255;255;85.
  EXPECT_NE(ansi.out.find("255;255;85"), std::string::npos) << ansi.out;
}

TEST_F(AnsiArtFiles, ColumnsAndIceOverrideTheRecord) {
  // Ten glyphs and a blinking red back: 4 columns wrap them into three
  // rows; iCE makes the back light red, without it the cell blinks.
  const std::string art = "ABCDEFGHIJ\x1B[5;41mK";
  drive_.write("plain.ans", art);
  SauceFields f;
  f.width = 80;
  f.ice = true;
  drive_.write("ice.ans", art + sauceTail(f, art.size()));
  struct Case {
    const char* file;
    std::vector<std::string> options;
    std::size_t rows;
    int back;  // the editor's colour of K's back
    int fore;
  };
  // Eleven glyphs fill one row of 80 columns, two of 6 or three of 4. The blinking red back is 4
  // with fore 7 + 16, or 12 with fore 7 once iCE is on. The last case also covers the --name=value
  // form and a value in capitals.
  const Case cases[] = {
      {"plain.ans", {}, 1, 4, 7 + 16},
      {"plain.ans", {"--columns", "4"}, 3, 4, 7 + 16},
      {"plain.ans", {"--ice", "on"}, 1, 12, 7},
      {"ice.ans", {}, 1, 12, 7},
      {"ice.ans", {"--ice", "off"}, 1, 4, 7 + 16},
      {"ice.ans", {"--columns=6", "--ice=OFF"}, 2, 4, 7 + 16},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    SCOPED_TRACE(std::string(c.file) + (args.empty() ? "" : " " + args[0]));
    args.insert(args.end(), {"--to", "mrc", path(c.file)});
    const Converted r = runConvert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    convert::Art got = convert::readArtFile(r.out);
    ASSERT_EQ(got.height, static_cast<int>(c.rows));
    // K is the eleventh glyph: its row and column by the width.
    const int width = c.rows == 3 ? 4 : c.rows == 2 ? 6 : 80;
    // Ten glyphs come before K: at width 4 it stands at column 10 % 4 + 1 = 3 of row 10 / 4 + 1 =
    // 3, and at width 6 at column 5 of row 2.
    const int x = 10 % width + 1, y = 10 / width + 1;
    EXPECT_EQ(got.cells.chr(x, y), 'K');
    EXPECT_EQ(got.cells.back(x, y), c.back);
    EXPECT_EQ(got.cells.fore(x, y), c.fore);
  }
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--columns", "0"}, {"--columns", "65536"},
                                             {"--columns", "x"}, {"--ice", "maybe"}}) {
    SCOPED_TRACE(bad[0] + " " + bad[1]);
    const Converted r = runConvert({bad[0], bad[1], path("plain.ans")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(bad[0] + " takes"), std::string::npos) << r.err;
  }
}

TEST_F(AnsiArtFiles, PicturesKeepTheArtsWholeWidth) {
  // A logo centred in 80 columns, its rows shorter than the width.
  const std::string art = std::string(30, ' ') + "\x1B[1;33m\xDB\xDB LOGO \xDB\xDB\r\n";
  drive_.write("logo.ans", art);
  const Converted svg = runConvert({"--to", "svg", path("logo.ans")});
  ASSERT_EQ(svg.status, 0) << svg.err;
  // 80 columns at 10 units each, though the row ends after 40: 30 blanks and the ten glyphs of the
  // logo. The widths 1000 and 900 below follow from 100 and 90 columns in the same way.
  EXPECT_NE(svg.out.find("width=\"800\""), std::string::npos) << svg.out.substr(0, 300);
  SauceFields f;
  f.width = 100;
  drive_.write("wide.ans", art + sauceTail(f, art.size()));
  EXPECT_NE(runConvert({"--to", "svg", path("wide.ans")}).out.find("width=\"1000\""), std::string::npos);
  EXPECT_NE(runConvert({"--to", "svg", "--columns", "90", path("logo.ans")}).out.find("width=\"900\""), std::string::npos);
  // IRC text and the terminal keep the rows as they are.
  const Converted irc = runConvert({"--to", "irc", path("logo.ans")});
  // A row padded to 80 columns would take at least 80 bytes. The 30 blanks, four blocks of 3 bytes
  // each in UTF-8 and six other glyphs make 48, with room left for the colour codes.
  EXPECT_LT(irc.out.size(), 80u) << irc.out;
  // The 8 x 8 font: square cells, half the height.
  f.width = 80;
  f.font = "IBM VGA50";
  drive_.write("vga50.ans", art + sauceTail(f, art.size()));
  const Converted square = runConvert({"--to", "svg", path("vga50.ans")});
  // The row is still laid out 20 units high in the viewBox and shown at height 10. Without
  // preserveAspectRatio="none" a viewer would shrink its width as well.
  EXPECT_NE(square.out.find("width=\"800\" height=\"10\" viewBox=\"0 0 800 20\" preserveAspectRatio=\"none\""),
            std::string::npos)
      << square.out.substr(0, 300);
  const Converted page = runConvert({"--to", "html", path("vga50.ans")});
  EXPECT_NE(page.out.find("scaleY(0.5)"), std::string::npos);
  EXPECT_EQ(runConvert({"--to", "html", path("logo.ans")}).out.find("scaleY"), std::string::npos);
}

TEST_F(AnsiArtFiles, HexKeepsExactColoursInIrcText) {
  // Two exact fores in PabloDraw's form: 010203, which none of IRC's colours equals, and FFFF00,
  // which one does.
  drive_.write("pablo.ans", "\x1B[1;1;2;3tA\x1B[1;255;255;0tB\r\n");
  const Converted nearest = runConvert({"--to", "irc", path("pablo.ans")});
  ASSERT_EQ(nearest.status, 0) << nearest.err;
  // Byte 04 opens a hex colour in IRC text. Without --hex it must not appear, and the warning has
  // to name the option that would keep the colour.
  EXPECT_EQ(nearest.out.find('\x04'), std::string::npos) << nearest.out;
  EXPECT_NE(nearest.err.find("--hex"), std::string::npos) << nearest.err;
  const Converted hex = runConvert({"--to", "irc", "--hex", path("pablo.ans")});
  ASSERT_EQ(hex.status, 0) << hex.err;
  EXPECT_EQ(hex.err, "");
  // The literal is split because a \x escape takes every hex digit that follows; unsplit, the
  // digits of the colour would become part of it.
  EXPECT_NE(hex.out.find("\x04" "010203"), std::string::npos) << hex.out;
  // FFFF00 is IRC's yellow 8 itself.
  EXPECT_EQ(hex.out.find("FFFF00"), std::string::npos) << hex.out;
  const auto lines = parseIrc(hex.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(showsAs(lines[0][1], IrcCell{8, 1, U'B'})) << shown(lines[0][1]);
}

}  // namespace
}  // namespace ircpaint
