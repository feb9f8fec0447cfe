// The ANSI art reader: each sequence, the wrap after the last column, the
// SAUCE record, iCE colours, and what it skips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "convert/ansi_art_files.h"
#include "convert/read/readers.h"
#include "convert/model/irc_art.h"
#include "pc/cp437.h"

namespace ircpaint {
namespace {

using convert::Cell;
using convert::Colour;
using convert::PcColours;
using namespace convert_test;
using namespace std::string_literals;

// The rows a reader gives, and whether it finished.
struct Rows : convert::CellSink {
  std::vector<std::vector<Cell>> rows;
  // The cells since the last endRow(). A row may arrive in several runs, so cells() appends, and
  // endRow() must empty this or the next row would begin with the old cells.
  std::vector<Cell> row;
  // A count and not a flag, so that finishing twice shows up as well as not finishing.
  int finished = 0;
  void cells(std::span<const Cell> run) override { row.insert(row.end(), run.begin(), run.end()); }
  void endRow() override {
    rows.push_back(row);
    row.clear();
  }
  void finish() override { ++finished; }
};

struct Read {
  Rows rows;
  std::vector<std::string> warnings;
};

// Runs the reader on bytes in memory and collects rows and warnings. The default, Keep, gives PC
// colour numbers as the art file needs them. If the reader refuses the input, its BadInput passes
// straight through and the check on finish() is not reached.
Read readAnsi(const std::string& bytes, PcColours colours = PcColours::Keep) {
  Read r;
  convert::readAnsiArt(bytes, r.rows, [&](const std::string& w) { r.warnings.push_back(w); }, colours);
  EXPECT_EQ(r.rows.finished, 1);
  return r;
}

// Leaves colours out. Code page 437 glyphs come out as UTF-8, so the tables below can show them as
// they look.
std::vector<std::string> glyphRows(const Rows& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows.rows) {
    std::string text;
    for (const Cell& c : row) text += encodeUtf8(c.glyph);
    out.push_back(text);
  }
  return out;
}

// A row's colours as the editor numbers them, fore and back of each cell in
// base 32 ("70": light grey on black; "n1": blinking light grey on blue).
std::vector<std::string> colourRows(const Rows& rows) {
  // 32 digits, because a fore runs to 31: 0 to 15, and 16 more when it blinks. Blinking light grey
  // is 7 + 16 = 23, the digit n.
  const char* digits = "0123456789abcdefghijklmnopqrstuv";
  std::vector<std::string> out;
  for (const auto& row : rows.rows) {
    std::string text;
    for (const Cell& c : row) {
      // True of cells read with PcColours::Keep; cells read for IRC or for pictures hold other
      // kinds of colour and must not be passed here.
      EXPECT_TRUE(c.fore.isPc() && c.back.isPc());
      text += digits[c.fore.pcNumber()];
      text += digits[c.back.pcNumber()];
      text += ' ';
    }
    // An empty row has no last blank to take off, and pop_back() on an empty string is undefined.
    if (!text.empty()) text.pop_back();
    out.push_back(text);
  }
  return out;
}

// The size handed to the record is that of the art alone, before the tail is added.
std::string withSauce(const std::string& art, const SauceFields& f) { return art + sauceTail(f, art.size()); }

// --- Glyphs and the cursor ----------------------------------------------

struct GlyphCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;
};

// Exactly one full row at the default width, for the cases about the wrap after the last column.
const std::string Eighty(80, 'x');

// Literals that hold a byte 0 need the s suffix, or the string would end there. A literal is split
// where a hex digit follows a \x escape. One case traced: 77 dots leave the cursor in column 78,
// the tab stops in column 80 and not at a multiple of 8 beyond it, and Z is drawn there after two
// blanks.
const GlyphCase glyphCases[] = {
    {"plain text, CR LF", "AB\r\nC", {"AB", "C"}},
    {"LF alone starts a line at column 1", "AB\nC", {"AB", "C"}},
    {"CR alone goes back to column 1", "AB\rC", {"CB"}},
    {"the file ends at ^Z", "AB\x1A" "CD", {"AB"}},
    {"control bytes are glyphs", "\x07\x08\x0C\x7F\x1F\x01"s, {"•◘♀⌂▼☺"}},
    {"byte 0 is a blank", "A\0B"s, {"A B"}},
    {"the last column moves on at once", Eighty + "y", {Eighty, "y"}},
    {"so a CR LF after a full row leaves a blank row", Eighty + "\r\ny", {Eighty, "", "y"}},
    {"a tab moves to the next multiple of 8", "A\tB\tC", {"A       B       C"}},
    {"a tab stops in the last column", std::string(77, '.') + "\tZ", {std::string(79, '.').replace(77, 2, "  ") + "Z"}},
    {"CUF moves right", "A\x1B[3CB", {"A   B"}},
    {"CUF without a count moves one", "A\x1B[CB", {"A B"}},
    {"CUF stops at the last column", "\x1B[200CXY", {std::string(79, ' ') + "X", "Y"}},
    {"CUB moves left", "ABC\x1B[2DX", {"AXC"}},
    {"CUB stops at column 1", "AB\x1B[9DX", {"XB"}},
    {"CUB with 0 moves one", "AB\x1B[0DX", {"AX"}},
    {"CUU moves up", "A\r\nB\x1B[AC", {"AC", "B"}},
    {"CUU stops at the top", "A\x1B[5AB", {"AB"}},
    {"CUD moves down", "A\x1B[2BB", {"A", "", " B"}},
    {"CUP places the cursor", "\x1B[3;5HX", {"", "", "    X"}},
    {"CUP without numbers goes home", "AB\r\nC\x1B[HX", {"XB", "C"}},
    {"CUP with the row only", "AB\x1B[2HX", {"AB", "X"}},
    {"CUP stops at the last column", "\x1B[1;200HXY", {std::string(79, ' ') + "X", "Y"}},
    {"HVP places the cursor", "\x1B[2;3fX", {"", "  X"}},
    {"save and restore the cursor", "AB\x1B[sCD\r\nE\x1B[uX", {"ABXD", "E"}},
    {"restore without a save goes home", "AB\x1B[uX", {"XB"}},
    {"ED 2 erases everything and goes home", "AB\r\nCD\r\nEF\x1B[2JX", {"X"}},
    {"EL erases to the end of the line", "ABCD\x1B[3D\x1B[K", {"A"}},
    {"EL 0 too", "ABCD\x1B[2D\x1B[0KX", {"ABX"}},
    {"EL 1 erases to the cursor", "ABCD\x1B[2D\x1B[1K", {"   D"}},
    {"EL 2 erases the line, which still counts to the height", "AB\r\nCD\x1B[2K\x1B[AX", {"ABX", ""}},
    {"a row erased by EL 0, 1 or 2 or by ED 0 counts alike", "A\r\nCC\r\x1B[K", {"A", ""}},
    {"ED 0 too", "A\r\nCC\x1B[2;1H\x1B[J", {"A", ""}},
    {"EL 1 too", "A\r\nCC\x1B[1K", {"A", ""}},
    {"the height is the last row written to", "A\r\n\r\n\x1B[5B\r\n", {"A"}},
    {"a row of default blanks is written to but empty", "A\r\n   ", {"A", ""}},
    {"trailing default blanks are no part of a row", "AB   \r\nC", {"AB", "C"}},
    {"coloured trailing blanks are", "AB\x1B[44m  ", {"AB  "}},
    {"a blank in another fore is", "AB\x1B[31m ", {"AB "}},
    {"unknown sequences are skipped whole", "A\x1B[?1hB\x1B[=1zC\x1B[4mD\x1B[2;3$xE", {"ABCDE"}},
    {"ESC and a byte other than [: only the ESC is dropped", "A\x1B B\x1B" "cC\x1B", {"A BcC"}},
    {"wrap-mode sets are known", "A\x1B[7hB\x1B[?7lC\x1B[=7hD\x1B[=7lE\x1B[?7h\x1B[7lF", {"ABCDEF"}},
    {"a sequence cut off by the end is skipped", "AB\x1B[12;", {"AB"}},
    {"a sequence of very many numbers is skipped", "A\x1B[" + std::string(100000, ';') + "31mB", {"AB"}},
};

// Read for IRC because rows then end at their last cell that is not a default blank; with Keep
// each row would be padded to the widest and the expected rows would differ.
TEST(AnsiReader, GlyphsAndCursorMoves) {
  for (const GlyphCase& c : glyphCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(glyphRows(readAnsi(c.bytes, PcColours::Irc).rows), c.rows);
  }
}

TEST(AnsiReader, ForTheArtFileRowsGoOnToTheWidestInThePcsBlanks) {
  // The editor's blank is another colour than the PC's light grey on black.
  const Read r = readAnsi("\x1B[31mABC   \r\nD\r\n\r\nE");
  EXPECT_EQ(glyphRows(r.rows), (std::vector<std::string>{"ABC   ", "D     ", "      ", "E     "}));
  // The red was never reset, so D is 40, while the five cells added after it have the defaults,
  // 70. The width of six comes from the first row, whose trailing blanks count because their fore
  // is red.
  EXPECT_EQ(colourRows(r.rows)[1], "40 70 70 70 70 70");
}

// --- Colours -------------------------------------------------------------

struct ColourCase {
  const char* name;
  std::string bytes;
  // One string per row in the notation of colourRows().
  std::vector<std::string> colours;
};

// ANSI and PC number the colours differently: 31 is red, PC 4, and 34 is blue, PC 1. Bold adds 8
// to the fore, blink 16, or 8 to the back with iCE colours. For 1;5;7;33;44 reverse first swaps
// brown 6 and blue 1; bold and blink then apply to the new fore, 1 + 8 + 16 = 25, so the cell
// reads p6.
const ColourCase colourCases[] = {
    {"the defaults are light grey on black", "A", {"70"}},
    {"30..37 in ANSI order", "\x1B[30mA\x1B[31mA\x1B[32mA\x1B[33mA\x1B[34mA\x1B[35mA\x1B[36mA\x1B[37mA",
     {"00 40 20 60 10 50 30 70"}},
    {"40..47 in ANSI order", "\x1B[40mA\x1B[41mA\x1B[42mA\x1B[43mA\x1B[44mA\x1B[45mA\x1B[46mA\x1B[47mA",
     {"70 74 72 76 71 75 73 77"}},
    {"bold is a bright fore", "\x1B[1;31mA\x1B[22mB", {"c0 40"}},
    {"bold stays over a change of fore", "\x1B[1mA\x1B[34mB\x1B[0mC", {"f0 90 70"}},
    {"90..97 and 100..107 are bright", "\x1B[91mA\x1B[104mB\x1B[97;100mC", {"c0 c9 f8"}},
    {"39 and 49 are the default fore and back", "\x1B[1;32;41mA\x1B[39mB\x1B[49mC", {"a4 f4 f0"}},
    {"0 and an empty SGR reset all", "\x1B[1;5;7;33;44mA\x1B[0mB\x1B[1;33mC\x1B[mD", {"p6 70 e0 70"}},
    {"blink without iCE colours blinks", "\x1B[5;34mA\x1B[25mB", {"h0 10"}},
    {"ESC[?33h: blink is a bright background", "\x1B[?33h\x1B[5;44mA\x1B[?33l\x1B[5;44mB", {"79 n1"}},
    {"reverse swaps the colours, the brightness stays", "\x1B[1;31;44;7mA\x1B[27mB", {"94 c1"}},
    {"reverse with iCE blink", "\x1B[?33h\x1B[32;5;41;7mA", {"4a"}},
    {"reverse of the defaults", "\x1B[7mA", {"07"}},
    {"38;5 and 48;5 to the nearest VGA colour", "\x1B[38;5;196mA\x1B[48;5;21mB\x1B[38;5;4mC\x1B[38;5;244mD",
     {"40 41 11 71"}},
    {"38;2 and 48;2 to the nearest VGA colour", "\x1B[38;2;250;250;80mA\x1B[48;2;0;160;0mB\x1B[38;2;170;85;0mC",
     {"e0 e2 62"}},
    {"PabloDraw's 24-bit colours", "\x1B[1;255;85;85tA\x1B[0;0;0;170tB\x1B[1;0;0;0t\x1B[0;255;255;255tC",
     {"c0 c1 0f"}},
    {"PabloDraw's colour with bold on top is that colour", "\x1B[1m\x1B[1;0;0;170tA", {"10"}},
    {"an unknown SGR number leaves the rest done", "\x1B[4;31mA", {"40"}},
};

TEST(AnsiReader, SgrColoursAsThePcShowsThem) {
  for (const ColourCase& c : colourCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(colourRows(readAnsi(c.bytes).rows), c.colours);
  }
}

// Of the five sequences ESC[?7h is known, which leaves three skipped: ESC[=1z, ESC[4m and ESC c,
// all told in one warning. Wait for the second byte count below before changing the text.
TEST(AnsiReader, UnknownSequencesGiveOneWarningNamingTheFirst) {
  const Read r = readAnsi("A\x1B[?7hB\x1B[=1zC\x1B[4mD\x1B" "cE");
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("3 control sequences"), std::string::npos) << r.warnings[0];
  // Bytes are counted from 1: A is byte 1, ESC[?7h takes 2 to 6 and B is 7, so the first unknown
  // sequence starts at 8.
  EXPECT_NE(r.warnings[0].find("ESC[=1z at byte 8"), std::string::npos) << r.warnings[0];
  EXPECT_TRUE(readAnsi("\x1B[0;1;33;44mA\x1B[3;4H\x1B[s\x1B[u\x1B[K").warnings.empty());
  // The wrap modes ANSI.SYS and terminals know are no loss.
  EXPECT_TRUE(readAnsi("\x1B[?7hA\x1B[=7lB\x1B[7h\x1B[?7l\x1B[=7h\x1B[7l").warnings.empty());
}

// --- The colours each writer gets -----------------------------------------

TEST(AnsiReader, PcColoursGoToIrcByOneTableAndToPicturesAsTheVgaShowsThem) {
  // Every fore on black, then every back, in PC order.
  std::string art;
  // Colours 8 to 15 are the first eight with bold. Colour 12 has c & 7 = 4, PC red, which is ANSI
  // 1, and gives ESC[0;1;31m. The leading 0 clears the bold of the glyph before.
  for (int c = 0; c < 16; ++c) art += "\x1B[0;" + std::string(c >= 8 ? "1;" : "") + std::to_string(30 + AnsiOfPc[c & 7]) + "mA";
  // iCE colours go on for the second row, so that 5 brightens its backs there in place of
  // blinking.
  art += "\r\n\x1B[?33h";
  for (int c = 0; c < 16; ++c) art += "\x1B[0;" + std::string(c >= 8 ? "5;" : "") + std::to_string(40 + AnsiOfPc[c & 7]) + "mA";
  // black 1, blue 2, green 3, cyan 10, red 5, magenta 6, brown 7, light grey
  // 15, dark grey 14, light blue 12, light green 9, light cyan 11, light
  // red 4, light magenta 13, yellow 8, white 0.
  const int irc[16] = {1, 2, 3, 10, 5, 6, 7, 15, 14, 12, 9, 11, 4, 13, 8, 0};
  // Indexed by PC number like the IRC table. Colour 6 is the VGA's brown, AA5500, and not the dark
  // yellow AAAA00 that its bits alone would give.
  const std::uint32_t vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const Read toIrc = readAnsi(art, PcColours::Irc);
  const Read toVga = readAnsi(art, PcColours::Vga);
  ASSERT_EQ(toIrc.rows.rows.size(), 2u);
  ASSERT_EQ(toVga.rows.rows.size(), 2u);
  for (std::size_t c = 0; c < 16; ++c) {
    SCOPED_TRACE("PC colour " + std::to_string(c));
    EXPECT_EQ(toIrc.rows.rows[0][c].fore, Colour::irc(irc[c]));
    EXPECT_EQ(toIrc.rows.rows[0][c].back, Colour::irc(1));
    EXPECT_EQ(toIrc.rows.rows[1][c].back, Colour::irc(irc[c]));
    EXPECT_EQ(toVga.rows.rows[0][c].fore, Colour::hex(vga[c]));
    EXPECT_EQ(toVga.rows.rows[1][c].back, Colour::hex(vga[c]));
    // The 0 at the start of each sequence has put the fore back to light grey, so a bright back
    // must not brighten it.
    EXPECT_EQ(toVga.rows.rows[1][c].fore, Colour::hex(0xAAAAAA));
  }
  EXPECT_TRUE(toIrc.warnings.empty());
}

TEST(AnsiReader, BlinkWithoutIceIsKeptForTheArtFileAndDroppedWithOneWarningElse) {
  const std::string art = "\x1B[5;31mAB\r\n\x1B[5;32mC";
  // Red and green with 16 added: 20 is k and 18 is i. The second row has one glyph and is padded
  // with a default cell, 70, to the width of the first.
  EXPECT_EQ(colourRows(readAnsi(art).rows), (std::vector<std::string>{"k0 k0", "i0 70"}));
  EXPECT_TRUE(readAnsi(art).warnings.empty());
  for (const PcColours to : {PcColours::Irc, PcColours::Vga}) {
    const Read r = readAnsi(art, to);
    // Three cells and two sequences blink, but the loss is told once for the whole piece.
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("blink"), std::string::npos);
    // Dropping the blink leaves the dark red, IRC 5 or AA0000; it must not turn into a brighter
    // colour.
    EXPECT_EQ(r.rows.rows[0][0].fore, to == PcColours::Irc ? Colour::irc(5) : Colour::hex(0xAA0000));
  }
}

// --- SAUCE -----------------------------------------------------------------

TEST(AnsiReader, SauceRecordIsMetadataNeverArt) {
  SauceFields f;
  f.title = "Lights";
  f.author = "helper";
  f.group = "ircpaint";
  struct Case {
    const char* name;
    // Whether a ^Z stands between the art and what follows it. Without one the reader has to find
    // the end of the art from the record itself, and from the comment block before it when there
    // is one.
    bool endOfFile;
    std::vector<std::string> comments;
  };
  const Case cases[] = {
      {"^Z, no comments", true, {}},
      {"no ^Z, no comments", false, {}},
      {"^Z and two comment lines", true, {"first line of the comment", "second"}},
      {"comments without ^Z", false, {"only one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.endOfFile = c.endOfFile;
    f.comments = c.comments;
    const std::string bytes = withSauce("\x1B[1;33mAB\r\nCD", f);
    const convert::AnsiArtInfo info = convert::ansiArtInfo(bytes);
    EXPECT_TRUE(info.sauce);
    // The record's fields have fixed lengths; the values must come back without the padding that
    // fills them.
    EXPECT_EQ(info.title, "Lights");
    EXPECT_EQ(info.author, "helper");
    EXPECT_EQ(info.group, "ircpaint");
    EXPECT_EQ(info.comments, c.comments);
    EXPECT_EQ(info.width, 80);
    EXPECT_EQ(convert::ansiArtTitle(info, "lights.ans"), "Lights by helper / ircpaint");
    const Read r = readAnsi(bytes, PcColours::Irc);
    // Two rows and no more: neither the record nor its comment lines may be drawn, with or without
    // the ^Z before them.
    EXPECT_EQ(glyphRows(r.rows), (std::vector<std::string>{"AB", "CD"}));
    EXPECT_TRUE(r.warnings.empty());
  }
}

// The file's name takes the place of an empty title, while author and group are still added when
// present. With the author gone the group follows "by" directly, without a slash.
TEST(AnsiReader, TitleFallsBackToTheFileName) {
  SauceFields f;
  f.author = "someone";
  EXPECT_EQ(convert::ansiArtTitle(convert::ansiArtInfo(withSauce("A", f)), "x.ans"), "x.ans by someone");
  f.group = "group";
  EXPECT_EQ(convert::ansiArtTitle(convert::ansiArtInfo(withSauce("A", f)), "x.ans"), "x.ans by someone / group");
  f.author.clear();
  EXPECT_EQ(convert::ansiArtTitle(convert::ansiArtInfo(withSauce("A", f)), "x.ans"), "x.ans by group");
  EXPECT_EQ(convert::ansiArtTitle(convert::ansiArtInfo("A"), "x.ans"), "x.ans");
  // Code page 437 in the record comes out as UTF-8.
  f.title = "\x80t\xE9";
  EXPECT_EQ(convert::ansiArtInfo(withSauce("A", f)).title, "ÇtΘ");
}

TEST(AnsiReader, SauceWidthAndIceFlag) {
  const std::string wide(160, '#');
  struct Case {
    const char* name;
    int dataType, fileType, width;
    bool ice;
    std::string art;
    std::vector<std::string> rows;
    std::vector<std::string> colours;
  };
  // The width counts for data type 1 with file types 0 and 1; with data type 5 the same field is
  // ignored and the five glyphs stay on one row. In the colour cases red back 4 becomes 12, the
  // digit c, under iCE, or the fore becomes 7 + 16, the digit n.
  const Case cases[] = {
      {"160 columns wrap after column 160", 1, 1, 160, false, wide + "y", {wide, "y"}, {}},
      {"width 0 is 80", 1, 1, 0, false, Eighty + "y", {Eighty, "y"}, {}},
      {"ASCII data has a width too", 1, 0, 4, false, "ABCDE", {"ABCD", "E"}, {}},
      {"other data is 80 wide", 5, 1, 4, false, "ABCDE", {"ABCDE"}, {}},
      {"the iCE flag: blink is a bright back", 1, 1, 80, true, "\x1B[5;41mA", {"A"}, {"7c"}},
      {"ESC[?33l turns it off", 1, 1, 80, true, "\x1B[?33l\x1B[5;41mA", {"A"}, {"n4"}},
      {"without the flag blink blinks", 1, 1, 80, false, "\x1B[5;41mA", {"A"}, {"n4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SauceFields f;
    f.dataType = c.dataType;
    f.fileType = c.fileType;
    f.width = c.width;
    f.ice = c.ice;
    // Read twice because the two checks need different targets: for IRC the rows are not padded,
    // and Keep gives the PC numbers that colourRows() needs.
    EXPECT_EQ(glyphRows(readAnsi(withSauce(c.art, f), PcColours::Irc).rows), c.rows);
    // An empty list means that the case does not check colours.
    if (!c.colours.empty()) {
      EXPECT_EQ(colourRows(readAnsi(withSauce(c.art, f)).rows), c.colours);
    }
  }
}

TEST(AnsiReader, TabIsTheGlyphWhereOnlyThatMatchesTheRecordsLineCount) {
  // A record of no width, text: as a move the tab leaves H in the last
  // column of the first row; as the glyph the row fills and H goes on to a
  // second.
  const std::string art = std::string(79, '.') + "\tH";
  struct Case {
    int lines;
    std::vector<std::string> rows;
  };
  // The glyph is chosen when it alone gives the record's count. A count of 0 matches neither
  // reading, one row or two, and so leaves the tab a move, as 3 does.
  const Case cases[] = {
      {0, {std::string(79, '.') + "H"}},
      {1, {std::string(79, '.') + "H"}},
      {2, {std::string(79, '.') + "○", "H"}},
      {3, {std::string(79, '.') + "H"}},  // neither matches: the viewers' move
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("SAUCE lines " + std::to_string(c.lines));
    SauceFields f;
    // Needed for the line count to decide: in a record with a width the tab is the glyph even
    // where both readings give the same number of rows.
    f.width = 0;
    f.lines = c.lines;
    EXPECT_EQ(glyphRows(readAnsi(withSauce(art, f), PcColours::Irc).rows), c.rows);
  }
}

TEST(AnsiReader, BytesThatOnlyLookLikeSauceAreArt) {
  // "SAUCE00" not in the last 128 bytes, and a record too short.
  const std::string early = "SAUCE00" + std::string(200, 'z');
  EXPECT_FALSE(convert::ansiArtInfo(early).sauce);
  // The 207 bytes are all drawn and wrap into rows of 80, 80 and 47.
  EXPECT_EQ(readAnsi(early).rows.rows.size(), 3u);
  EXPECT_FALSE(convert::ansiArtInfo("SAUCE00 short").sauce);
  EXPECT_EQ(glyphRows(readAnsi("SAUCE00", PcColours::Irc).rows), (std::vector<std::string>{"SAUCE00"}));
}

TEST(AnsiReader, AnArtFarDownIsRefusedNotHeld) {
  // A move down stops at the last row the reader holds; a line past it is
  // refused, by its place in the file.
  EXPECT_THROW(readAnsi("\x1B[9999999BX\r\nY"), convert::BadInput);
  // A try block in which nothing is thrown would pass in silence; the EXPECT_THROW before it
  // covers that, and this one checks just the place.
  try {
    readAnsi("\x1B[9999999BX\r\nY");
  } catch (const convert::BadInput& e) {
    // The sequence takes ten bytes, ESC, the bracket, seven digits and B, so the place named is
    // that of X, the first glyph drawn down there.
    EXPECT_EQ(e.where(), "line 1, byte 11");
  }
}

// --- As the artists drew it ---------------------------------------------

TEST(AnsiReader, BoldAndIceBlinkBrightenOnlyThePcColours) {
  struct Case {
    const char* name;
    std::string bytes;
    // RGB values, since these cases are read for pictures, where a colour given exactly has to
    // come out unchanged.
    std::uint32_t fore, back;
  };
  // Bold and iCE blink act on colours set by 30 to 37 and 40 to 47 and on the defaults, not on
  // those set by 38, 48 or PabloDraw's sequence, even when the value equals one of the 16. Colour
  // 130 of the 256 lies in the colour cube: 130 - 16 = 114 = 3 x 36 + 1 x 6 + 0, the levels AF, 5F
  // and 00.
  const Case cases[] = {
      {"PabloDraw's fore after bold black", "\x1B[1;30m\x1B[1;170;85;0tX", 0xAA5500, 0x000000},
      {"38;2 under bold", "\x1B[1m\x1B[38;2;170;85;0mX", 0xAA5500, 0x000000},
      {"38;5 under bold", "\x1B[1m\x1B[38;5;130mX", 0xAF5F00, 0x000000},
      {"38;5 of the first 16 under bold", "\x1B[1m\x1B[38;5;4mX", 0x0000AA, 0x000000},
      {"a 24-bit back under iCE blink", "\x1B[?33h\x1B[5m\x1B[48;2;0;0;170mX", 0xAAAAAA, 0x0000AA},
      {"PabloDraw's back under iCE blink", "\x1B[?33h\x1B[5;1m\x1B[0;170;0;0tX", 0xFFFFFF, 0xAA0000},
      {"reverse of an exact fore", "\x1B[7m\x1B[38;2;1;2;3mX", 0x000000, 0x010203},
      {"the 16 still brighten", "\x1B[1;30m\x1B[?33h\x1B[5;44mX", 0x555555, 0x5555FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = readAnsi(c.bytes, PcColours::Vga);
    ASSERT_EQ(r.rows.rows.size(), 1u);
    EXPECT_EQ(r.rows.rows[0][0].fore, Colour::hex(c.fore));
    EXPECT_EQ(r.rows.rows[0][0].back, Colour::hex(c.back));
  }
}

TEST(AnsiReader, ExactColoursStayForPicturesAndGoToTheNearestWithOneWarningElse) {
  // Four exact colours in three notations. Three of them are outside the VGA's 16; the last,
  // 170;85;0, is its brown.
  const std::string art = "\x1B[38;2;1;2;3mA\x1B[48;5;130mB\r\n\x1B[1;200;100;50tC\x1B[38;2;170;85;0mD";
  const Read pictures = readAnsi(art, PcColours::Vga);
  ASSERT_EQ(pictures.rows.rows.size(), 2u);
  EXPECT_EQ(pictures.rows.rows[0][0].fore, Colour::hex(0x010203));
  EXPECT_EQ(pictures.rows.rows[0][1].back, Colour::hex(0xAF5F00));
  EXPECT_EQ(pictures.rows.rows[1][0].fore, Colour::hex(0xC86432));
  EXPECT_TRUE(pictures.warnings.empty());
  // IRC: the nearest of mIRC's 99 (black 1, B56300 41, B56300 41).
  const Read irc = readAnsi(art, PcColours::Irc);
  EXPECT_EQ(irc.rows.rows[0][0].fore, Colour::irc(1));
  EXPECT_EQ(irc.rows.rows[0][1].back, Colour::irc(41));
  EXPECT_EQ(irc.rows.rows[1][0].fore, Colour::irc(41));
  ASSERT_EQ(irc.warnings.size(), 1u);
  EXPECT_NE(irc.warnings[0].find("nearest"), std::string::npos) << irc.warnings[0];
  // The art file: the nearest of the 16; a colour that is one of them
  // exactly is no loss.
  const Read mrc = readAnsi(art, PcColours::Keep);
  // 010203 goes to black 0; AF5F00 and C86432 go to brown 6. The back set for B is never reset, so
  // C and D on the next row stand on it too.
  EXPECT_EQ(colourRows(mrc.rows), (std::vector<std::string>{"00 06", "66 66"}));
  ASSERT_EQ(mrc.warnings.size(), 1u);
  EXPECT_TRUE(readAnsi("\x1B[38;2;170;85;0mD\x1B[48;5;12mE", PcColours::Keep).warnings.empty());
}

TEST(AnsiReader, PastTheExactColoursItHoldsTheRestGoToTheNearestWithOneWarning) {
  // 3000 colours of their own: the first 2032 stay exact.
  std::string art;
  // Red counts to 255 and green counts the rounds, so no colour occurs twice among the 3000 and
  // each takes a place of its own.
  for (int i = 0; i < 3000; ++i) {
    art += "\x1B[38;2;" + std::to_string(i % 256) + ";" + std::to_string(i / 256) + ";200mX";
  }
  const Read r = readAnsi(art, PcColours::Vga);
  // 3000 glyphs at 80 to a row make 37 full rows and a half one.
  ASSERT_EQ(r.rows.rows.size(), 38u);
  // Cell 2031 is row 25, column 31, counted from 0, as 25 x 80 + 31 = 2031. Its red is 2031 % 256
  // = 239 = EF, its green 7 and its blue 200 = C8.
  EXPECT_EQ(r.rows.rows[25][31].fore, Colour::hex(0xEF07C8)) << "colour 2031";
  EXPECT_EQ(r.rows.rows[25][32].fore, Colour::hex(0xAA00AA)) << "colour 2032, the nearest VGA colour";
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("more than 2032 exact colours"), std::string::npos) << r.warnings[0];
}

TEST(AnsiReader, TabsAreTheGlyphInDrawnArtAndAMoveInText) {
  SauceFields sauce;
  // One line fits both readings of these short rows, so the count cannot settle the matter, and
  // the width, the font or the glyphs around the tab have to.
  sauce.lines = 1;
  SauceFields noWidth = sauce;
  noWidth.width = 0;
  // The rules in order of evidence: a width or a font in the record makes the tab a glyph; without
  // a record it is one between the blocks of a drawn row. After a blank, or in plain text, it
  // moves: from column 3 to column 9 in the second drawn row, which leaves seven blanks.
  const GlyphCase cases[] = {
      {"a record with a width: the glyph, between blocks", withSauce("\xDB\xDB\t\xDB\xDB", sauce), {"██○██"}},
      {"a record with a width: the glyph, anywhere", withSauce("\tA \t", sauce), {"○A ○"}},
      {"a record with a font: the glyph", withSauce("A\tB", [&] { SauceFields f = noWidth; f.font = "IBM VGA"; return f; }()),
       {"A○B"}},
      {"no record, between glyphs of a drawn row: the glyph", "\xB2\xB2\t\xB2\xB2", {"▓▓○▓▓"}},
      {"no record, a drawn row's tab after a blank: a move", "\xB2 \t\xB2", {"▓       ▓"}},
      {"no record, text: a move", "Name:\tJohn\r\nAge:\t42", {"Name:   John", "Age:    42"}},
      {"a record of no width: a move by its line count", withSauce("AB\tC", noWidth), {"AB      C"}},
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(glyphRows(readAnsi(c.bytes, PcColours::Irc).rows), c.rows);
  }
}

TEST(AnsiReader, ALoneCrInAPieceWithARecordIsTheGlyph) {
  SauceFields f;
  // Byte 0D is the note in code page 437. It is drawn when another glyph follows it, but not when
  // it leads to a line end, as in CR CR LF, or when the art ends there.
  const GlyphCase cases[] = {
      {"a lone CR", withSauce("AB\rC\r\nD", f), {"AB♪C", "D"}},
      {"CR CR LF ends the line", withSauce("AB\r\r\nC", f), {"AB", "C"}},
      {"a CR at the end", withSauce("AB\r", f), {"AB"}},
      {"without a record a CR goes back", "AB\rC", {"CB"}},
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(glyphRows(readAnsi(c.bytes, PcColours::Irc).rows), c.rows);
  }
}

TEST(AnsiReader, MovesPastTheArtMakeNoRowsAndTheRefusalCountsDrawnRows) {
  // The move itself is neither refused nor counted as rows; the art's height comes from what is
  // drawn.
  EXPECT_EQ(glyphRows(readAnsi("A\x1B[999999999B", PcColours::Irc).rows), (std::vector<std::string>{"A"}));
  std::string lines = "A";
  for (int i = 0; i < 150000; ++i) lines += "\r\n";
  // 150000 line ends go well past the rows the reader holds, yet nothing is drawn down there, so
  // the art is one row.
  EXPECT_EQ(readAnsi(lines, PcColours::Irc).rows.rows.size(), 1u);
  // A and 99999 line ends put B on row 100000, the last that is held. One line end more, in the
  // loop below, puts it on row 100001 and the art is refused.
  EXPECT_EQ(readAnsi(lines.substr(0, 1 + 2 * 99999) + "B", PcColours::Irc).rows.rows.size(), 100000u);
  // A glyph drawn below the rows the reader holds refuses the art, at that
  // glyph.
  for (const std::string& far : {"A\x1B[999999999BB"s, lines.substr(0, 1 + 2 * 100000) + "B"}) {
    try {
      readAnsi(far, PcColours::Irc);
      ADD_FAILURE() << "not refused";
    } catch (const convert::BadInput& e) {
      // The short input is the one with the move: A is byte 1, the sequence takes bytes 2 to 13,
      // and the refused B is byte 14. In the long one B opens its line.
      EXPECT_EQ(e.where(), far.size() < 100 ? "line 1, byte 14" : "line 100001, byte 1");
    }
  }
}

// Everything drawn before the last ESC[2J is gone, and when nothing follows the result is empty.
// That is allowed, but the warning must name the sequence that did it.
TEST(AnsiReader, APieceThatEndsEmptyAfterAClearWarns) {
  const Read cleared = readAnsi("AB\r\nCD\x1B[2J\x1B[0m", PcColours::Irc);
  EXPECT_TRUE(cleared.rows.rows.empty());
  ASSERT_EQ(cleared.warnings.size(), 1u);
  EXPECT_NE(cleared.warnings[0].find("ESC[2J"), std::string::npos) << cleared.warnings[0];
  // A clear before the art, or an art drawn again after it, is no loss.
  EXPECT_TRUE(readAnsi("\x1B[2JAB", PcColours::Irc).warnings.empty());
  EXPECT_TRUE(readAnsi("AB\x1B[2JCD", PcColours::Irc).warnings.empty());
  // An input with no art at all is refused, as IRC text and art files are.
  EXPECT_THROW(readAnsi("", PcColours::Irc), convert::BadInput);
}

TEST(AnsiReader, ThePiecesOfTheScenesShapesReadAsDrawn) {
  // Each piece brings its bytes together with the cells they should give, in code page 437 codes
  // and RGB colours, which is why it is read for pictures.
  for (const ScenePiece& p : scenePieces()) {
    SCOPED_TRACE(p.name);
    const Read r = readAnsi(p.bytes, PcColours::Vga);
    ASSERT_EQ(r.rows.rows.size(), p.rows.size());
    int wrong = 0;
    for (std::size_t y = 0; y < p.rows.size(); ++y) {
      for (std::size_t x = 0; x < p.rows[y].size(); ++x) {
        const SceneCell& want = p.rows[y][x];
        // The reader leaves trailing default blanks off a row, so a cell beyond the end of the row
        // read counts as a light grey blank on black. A drawn cell lost there still fails.
        const Cell got = x < r.rows.rows[y].size() ? r.rows.rows[y][x] : Cell{U' ', Colour::hex(0xAAAAAA), Colour::hex(0)};
        const bool blank = want.code == ' ' && want.fore == 0xAAAAAA && want.back == 0;
        const bool same = blank ? got == Cell{U' ', Colour::hex(0xAAAAAA), Colour::hex(0)}
                                : got.glyph == pc::cp437ToUnicode(want.code) && got.fore == Colour::hex(want.fore) &&
                                      got.back == Colour::hex(want.back);
        if (!same && wrong++ < 5) {
          // std::hex stays in force for the rest of the message: the wanted code is in decimal,
          // the glyph and colours after it in hex.
          ADD_FAILURE() << "cell " << x + 1 << "," << y + 1 << ": code " << int{want.code} << " U+" << std::hex
                        << static_cast<unsigned>(got.glyph) << " fore " << got.fore.code << " back " << got.back.code;
        }
      }
      // Rows may be shorter than drawn, but not longer; the loop above visits the drawn columns
      // and would not notice extra cells.
      EXPECT_LE(r.rows.rows[y].size(), p.rows[y].size());
    }
    EXPECT_EQ(wrong, 0);
    // The message is evaluated when the check fails, and there is a first warning then; on an
    // empty list warnings[0] would be out of range.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
  }
}

}  // namespace
}  // namespace ircpaint
