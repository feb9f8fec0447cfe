// The converter's model of IRC art: IRC text read as clients show it, and
// art in the shapes real art has through every writer.
#include <cstdio>
#include <random>

#include "convert/model/colours.h"
#include "convert_support.h"

namespace ircpaint {
namespace {

using namespace convert_test;

// Cells as the tests' parser gives them, from IRC text read by the
// converter's reader.
std::vector<std::vector<IrcCell>> readAsParsed(const std::string& bytes, std::vector<std::string>* warnings = nullptr) {
  std::vector<std::vector<IrcCell>> rows;
  // The rows come from the converter's own reader, and parsedCell only changes their type, so a
  // table that compares these cells tests the reader and not the tests' parser. The callers that
  // leave out warnings pass a null pointer on to readCells.
  for (const auto& row : readCells(bytes, convert::Encoding::Guess, warnings)) {
    std::vector<IrcCell> cells;
    for (const convert::Cell& c : row) cells.push_back(parsedCell(c));
    rows.push_back(cells);
  }
  return rows;
}

// Bit 24 lies above any 24-bit RGB value, so a hex colour can't equal a palette number or the -1
// of a default. Hex | 0x33 is 0x1000033, while palette colour 51, which is also 0x33, stays 51.
constexpr int Hex = 0x1000000;

TEST(IrcText, ReadsEveryCodeAsClientsDo) {
  struct Case {
    const char* name;
    std::string bytes;
    // Each cell is fore, back, glyph and attribute bits, with -1 for a default colour. The bits
    // add up in the order the "attributes toggle" case sends them: bold 1, italic 2, underline 4,
    // strike-through 8, monospace 16, reverse 32. All six give 63, and the second ^B takes bold
    // off again, which leaves 62.
    std::vector<std::vector<IrcCell>> want;
  };
  // The literals are split after a hex escape because \x takes every hex digit that follows:
  // "\x02A" would be one character, 0x2A. The cases that hold a NUL byte give their length, since
  // a std::string made from a bare literal would end at the first NUL.
  const Case cases[] = {
      {"colours 16..98 are their own", "\x03" "16,52A\x03" "88,98B", {{{16, 52, 'A'}, {88, 98, 'B'}}}},
      {"orange stays orange", "\x03" "7x", {{{7, -1, 'x'}}}},
      {"99 is the default", "\x03" "4,5A\x03" "99B\x03" "99,99C", {{{4, 5, 'A'}, {-1, 5, 'B'}, {-1, -1, 'C'}}}},
      {"^C,5 is a reset and the text ,5", "\x03" "4,2A\x03,5", {{{4, 2, 'A'}, {-1, -1, ','}, {-1, -1, '5'}}}},
      {"^C, is a reset and a comma", "\x03" "4A\x03,", {{{4, -1, 'A'}, {-1, -1, ','}}}},
      {"hex colours and their reset", "\x04" "FF8800,000033A\x04" "00ff00B\x04" "C",
       {{{Hex | 0xFF8800, Hex | 0x33, 'A'}, {Hex | 0xFF00, Hex | 0x33, 'B'}, {-1, -1, 'C'}}}},
      {"attributes toggle", "\x02" "A\x1D" "B\x1F" "C\x1E" "D\x11" "E\x16" "F\x02" "G",
       {{{-1, -1, 'A', 1}, {-1, -1, 'B', 3}, {-1, -1, 'C', 7}, {-1, -1, 'D', 15}, {-1, -1, 'E', 31}, {-1, -1, 'F', 63},
         {-1, -1, 'G', 62}}}},
      {"^O resets colours and attributes", "\x03" "4,5\x02" "A\x0F" "B", {{{4, 5, 'A', 1}, {-1, -1, 'B', 0}}}},
      {"each line starts at the defaults", "\x03" "4\x02" "A\r\nB\nC", {{{4, -1, 'A', 1}}, {{-1, -1, 'B'}}, {{-1, -1, 'C'}}}},
      {"a tab goes to the next multiple of 8", "ab\tc", {{{-1, -1, 'a'}, {-1, -1, 'b'}, {-1, -1, ' '}, {-1, -1, ' '},
                                                         {-1, -1, ' '}, {-1, -1, ' '}, {-1, -1, ' '}, {-1, -1, ' '},
                                                         {-1, -1, 'c'}}}},
      {"other control codes are dropped", std::string("A\x01\x1a\0B", 5), {{{-1, -1, 'A'}, {-1, -1, 'B'}}}},
      {"lines of any length", std::string(300, 'x'), {std::vector<IrcCell>(300, IrcCell{-1, -1, 'x'})}},
      {"a UTF-8 byte-order mark is dropped", "\xEF\xBB\xBF\u201Cq\u201D", {{{-1, -1, U'\u201C'}, {-1, -1, 'q'}, {-1, -1, U'\u201D'}}}},
      {"Braille and other glyphs", "\u2800\u28FF", {{{-1, -1, U'\u2800'}, {-1, -1, U'\u28FF'}}}},
      {"UTF-16 little-endian", std::string("\xFF\xFE\x03\x00" "4\x00" "A\x00" "\x88\x25", 10), {{{4, -1, 'A'}, {4, -1, U'\u2588'}}}},
      {"UTF-16 big-endian", std::string("\xFE\xFF\x00\x02\x00" "A", 6), {{{-1, -1, 'A', 1}}}},
      {"CP1252 where it is no UTF-8", "caf\xE9 \x93q\x94", {{{-1, -1, 'c'}, {-1, -1, 'a'}, {-1, -1, 'f'}, {-1, -1, U'\u00E9'},
                                                           {-1, -1, ' '}, {-1, -1, U'\u201C'}, {-1, -1, 'q'}, {-1, -1, U'\u201D'}}}},
      {"CP437 where most high bytes are blocks", "\x02\xDB\xDB\xB0\xDC\x82", {{{-1, -1, U'\u2588', 1}, {-1, -1, U'\u2588', 1},
                                                                            {-1, -1, U'\u2591', 1}, {-1, -1, U'\u2584', 1},
                                                                            {-1, -1, U'\u00E9', 1}}}},
      {"bold is never a smiley in any encoding", "\x02\xE9", {{{-1, -1, U'\u00E9', 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readAsParsed(c.bytes), c.want);
  }
}

// Three codes are dropped here, 1, 7 and 0x1A, yet one warning is expected. Lines and columns
// count from 1: C is column 1 of the second line, so the code after it is at column 2.
TEST(IrcText, OneWarningForDroppedControlCodesNamesTheFirst) {
  std::vector<std::string> warnings;
  readAsParsed("AB\r\nC\x01" "D\x07\x1a\r\n", &warnings);
  // This has to stop the test on failure, as the next line reads warnings[0].
  ASSERT_EQ(warnings.size(), 1u);
  // rfind with position 0 matches at the start or not at all, so this checks the beginning of the
  // message and leaves the rest of its wording free.
  EXPECT_EQ(warnings[0].rfind("line 2, column 2: control code 1, which", 0), 0u) << warnings[0];
}

// The same two bytes are read under two named encodings. 0xE9 is é in CP1252 but a Greek theta in
// CP437, so a reader that still guessed could not satisfy both checks.
TEST(IrcText, EncodingNamedOverridesTheGuess) {
  const auto rows = readCells("\xDB\xE9", convert::Encoding::Cp437);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].glyph, U'\u2588');
  EXPECT_EQ(rows[0][1].glyph, U'\u0398');
  EXPECT_EQ(readCells("\xDB\xE9", convert::Encoding::Cp1252)[0][0].glyph, U'\u00DB');
}

// Art in the shapes real art has: 100 columns, 36 rows, every code, colours
// 0..98, hex and the defaults, attributes, hidden text (the same fore and
// back), glyphs beyond code page 437, rows ending in blanks.
std::string realShapedArt(std::mt19937& rng) {
  // Both ends are included. The lambda holds rng by reference, so each draw moves the caller's
  // generator on and the next call makes different art.
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  // The digits and the comma are here to run into colour codes: ^C4 followed by the glyph 7 reads
  // as colour 47. The expected cells are therefore read back from the finished text, not recorded
  // while it is built. There are 17 entries, and the pick(0, 16) calls below must change with that
  // number.
  const char* glyphs[] = {"\u2588", "\u2580", "\u2584", "\u2591", "\u2592", "\u2593", " ", "a", "7", "0", ",",
                          "\u00e9", "\u201c", "\u2800", "\u2554", "\u00a0", "#"};
  std::string text;
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 100; ++x) {
      switch (pick(0, 9)) {
        // 99 is within the range, so either half of the pair can also ask for the default colour.
        case 0: text += "\x03" + std::to_string(pick(0, 99)) + "," + std::to_string(pick(0, 99)); break;
        // A fore without a back leaves the back colour as it was, unless the glyphs that follow
        // happen to complete a longer code.
        case 1: text += "\x03" + std::to_string(pick(0, 15)); break;
        case 2: {
          const int c = pick(0, 15);
          text += "\x03" + std::to_string(c) + "," + std::to_string(c);  // hidden text
          break;
        }
        // A hex colour ends after six digits, so a following "a", "7" or "0" is still a cell of
        // its own, unlike after a short ^C number.
        case 3: text += "\x04" "12AB34"; break;
        // The index picks one of six attribute toggles, ^O or a bare ^C. It must stop at 7,
        // because index 8 is the literal's closing NUL.
        case 4: text += std::string(1, "\x02\x1d\x1f\x1e\x11\x16\x0f\x03"[pick(0, 7)]); break;
        default: break;
      }
      // A bare ^C before a comma is a reset to the rules, but some clients
      // show it: the writer never writes one, so the art has none.
      std::string glyph = glyphs[pick(0, 16)];
      while (glyph == "," && text.back() == '\x03') glyph = glyphs[pick(0, 16)];
      // One glyph is added for each x, but a digit or comma taken into a colour code is no cell,
      // so a row can read as fewer than 100 cells.
      text += glyph;
    }
    // Rows 0, 5, 10 and so on to 35 end in three blanks on colour 5. These blanks show, so the
    // writer has to keep them.
    if (y % 5 == 0) text += "\x03" "4,5   ";
    text += "\r\n";
  }
  return text;
}

// The UTF-8 bytes of each line of text in any encoding.
std::vector<std::size_t> lineLengths(const std::string& utf8) {
  // The line ends are not counted, so files with LF and CRLF compare fairly: "A\r\n" gives 1. A
  // last line without a newline still counts, and a newline at the very end adds no empty line
  // after it.
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    // The test end > start comes first so that an empty line at the start of the text doesn't read
    // the byte before it.
    lengths.push_back(end - start - (end > start && utf8[end - 1] == '\r' ? 1 : 0));
    start = end + 1;
  }
  return lengths;
}

// Rows count from 0. The text must have row y, and that row must end in a newline: find gives npos
// when there is none, and npos + 1 wraps round to 0, the start of the text.
std::string lineAt(const std::string& text, std::size_t y) {
  std::size_t start = 0;
  for (std::size_t k = 0; k < y; ++k) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  return text.substr(start, end - start - (end > start && text[end - 1] == '\r' ? 1 : 0));
}

// The colour codes of a line inside a reverse span: the writer writes none
// there (clients read them two ways), so each may cost it a ^V to leave the
// span and one to come back.
std::size_t codesInsideReverse(const std::string& line) {
  // Reverse starts off because each line starts at the defaults. In ^V A ^C4 B ^V one code is
  // counted, which allows the writer two more bytes. Bytes of multi-byte UTF-8 glyphs are 0x80 or
  // above, so none can be taken for a control code.
  std::size_t codes = 0;
  bool reversed = false;
  for (const char c : line) {
    if (c == '\x16') reversed = !reversed;
    if (c == '\x0F') reversed = false;
    codes += reversed && (c == '\x03' || c == '\x04');
  }
  return codes;
}

// Each round checks that the targets accept the art, then compares the IRC output with the input
// cell by cell and line by line, and last feeds in the same art as UTF-16. The expected cells come
// from the converter's reader and the actual ones from the tests' parser, so the two readings
// check each other as well.
TEST(RealShapedArt, EveryTargetConvertsAndIrcKeepsEveryCellInNoMoreBytes) {
  // The seed is fixed, and the generator lives outside the loop, so every round continues from the
  // one before. To see the art of a failing round again, the earlier rounds must run too.
  std::mt19937 rng(2026);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string art = realShapedArt(rng);
    auto want = readAsParsed(art);
    // The IRC writer leaves out blanks at the end of a row that show nothing, so they must go from
    // the expected rows before the sizes are compared.
    for (auto& row : want) row = withoutBlankEnd(row);
    for (const char* target : {"irc", "ansi", "html", "svg"}) {
      const Converted r = runConvert({"--to", target, "--from", "irc", "-"}, art);
      ASSERT_EQ(r.status, 0) << target << ": " << r.err;
      ASSERT_TRUE(isUtf8(r.out)) << target;
    }
    // An art file holds at most 70 x 15 cells, so this target needs a crop. The offsets count from
    // 0: the crop takes columns 10 to 79 of rows 3 to 17.
    const Converted mrc = runConvert({"--to", "mrc", "--crop", "70x15+10+3", "--from", "irc", "-"}, art);
    ASSERT_EQ(mrc.status, 0) << mrc.err;
    EXPECT_EQ(lineCount(mrc.err), 3u) << "one warning each for colours, attributes and glyphs: " << mrc.err;

    // A cell takes at most 10 bytes, a seven-byte hex code and a three-byte glyph, so a row of
    // this art is at most 1007 bytes with its closing blanks. The budget is far above that and
    // can't affect the comparison.
    const std::string irc = runConvert({"--from", "irc", "--line-budget", "100000", "-"}, art).out;
    const auto got = parseIrc(irc);
    // This and the size check of each row must stop the test, because the loops index got by the
    // sizes of want.
    ASSERT_EQ(got.size(), want.size());
    const auto inLengths = lineLengths(art), outLengths = lineLengths(irc);
    // kept adds up the extra bytes allowed to the rows, for the check on the totals after the
    // loop.
    std::size_t inBytes = 0, outBytes = 0, kept = 0;
    for (std::size_t y = 0; y < want.size(); ++y) {
      ASSERT_EQ(got[y].size(), want[y].size()) << "row " << y;
      for (std::size_t x = 0; x < want[y].size(); ++x) {
        ASSERT_TRUE(showsAs(got[y][x], want[y][x])) << y << "," << x << ": " << shown(got[y][x]) << " for " << shown(want[y][x]);
      }
      // A blank still at the end after the cut above is one that shows, and the writer closes such
      // a row with a ^O, which costs one byte.
      const bool blankEnd = !want[y].empty() && want[y].back().ch == U' ';
      // With a blank that shows at the end and three colour codes inside reverse, the row may grow
      // by 1 + 2 * 3 = 7 bytes.
      const std::size_t allowed = (blankEnd ? 1 : 0) + 2 * codesInsideReverse(lineAt(art, y));
      kept += allowed;
      inBytes += inLengths[y];
      outBytes += outLengths[y];
      EXPECT_LE(outLengths[y], inLengths[y] + allowed)
          << "row " << y << "\n in: " << ::testing::PrintToString(lineAt(art, y)) << "\nout: "
          << ::testing::PrintToString(lineAt(irc, y));
    }
    EXPECT_LE(outBytes, inBytes + kept);
    // The same art in UTF-16 and, where it has such glyphs only, CP1252.
    std::u32string chars;
    for (const char32_t c : decodeUtf8(art)) chars += c;
    // The byte-order mark for little-endian, so the low byte goes first below: U+2588 becomes 0x88
    // 0x25.
    std::string utf16 = "\xFF\xFE";
    for (const char32_t c : chars) {
      // A character above 0xFFFF would need a surrogate pair, which this loop doesn't build. None
      // of the art's glyphs is that high.
      if (c > 0xFFFF) continue;
      utf16 += static_cast<char>(c & 0xFF);
      utf16 += static_cast<char>(c >> 8);
    }
    // Compared with == and not showsAs: the encoding of the input must make no difference to the
    // cells at all.
    EXPECT_EQ(parseIrc(runConvert({"--from", "irc", "--line-budget", "100000", "-"}, utf16).out), got);
  }
}

// 0xE9 followed by a space is not valid UTF-8, so the guess has to settle on another encoding. The
// bytes 0x93, 0x94 and 0x80 are the curly quotes and the euro sign in CP1252, which Latin-1 lacks.
TEST(RealShapedArt, Cp1252FileReadsAsItsUtf8Twin) {
  const std::string cp1252 = "\x03" "4,1caf\xE9 \x93" "art\x94\x02 \x80\r\n";
  const std::string utf8 = "\x03" "4,1caf\u00E9 \u201Cart\u201D\x02 \u20AC\r\n";
  EXPECT_EQ(runConvert({"--from", "irc", "-"}, cp1252).out, runConvert({"--from", "irc", "-"}, utf8).out);
}

TEST(IrcWriter, KeepsDefaultsAttributesAndTrailingBlanksWithoutPadding) {
  struct Case {
    const char* name;
    std::string in;
    // Written without the last line end: the inputs have none either, but the writer closes every
    // row, so the check adds "\r\n".
    std::string out;
  };
  const Case cases[] = {
      {"default colours stay the client's", "plain text", "plain text"},
      {"orange is written as orange", "\x03" "7orange", "\x03" "7orange"},
      {"colours 16..98 as themselves", "\x03" "52,88x", "\x03" "52,88x"},
      {"a reset is cheaper than 99,99", "\x03" "4,5A\x03" "99,99B", "\x03" "4,5A\x03" "B"},
      {"attributes kept", "\x02" "bold\x02 \x16rev", "\x02" "bold\x02 \x16rev"},
      {"rows are not padded", "A\r\nABCDEF", "A\r\nABCDEF"},
      {"trailing coloured blanks end with a code", "\x03" "4,5A  ", "\x03" "4,5A  \x0F"},
      {"an empty row is one code: an empty line is no message", "A\r\n\r\nB", "A\r\n\x0F\r\nB"},
      {"hex colours", "\x04" "FF8800,000033A", "\x04" "FF8800,000033A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runConvert({"--from", "irc", "--crlf", "-"}, c.in).out, c.out + "\r\n");
  }
}

// mIRC's palette as its documentation lays it out: the 16 classic colours,
// then 16..87 in six rows of twelve hues from dark to light, then twelve
// greys.
constexpr std::uint32_t MircPalette[99] = {
    0xFFFFFF, 0x000000, 0x00007F, 0x009300, 0xFF0000, 0x7F0000, 0x9C009C, 0xFC7F00,  // 0..7
    0xFFFF00, 0x00FC00, 0x009393, 0x00FFFF, 0x0000FC, 0xFF00FF, 0x7F7F7F, 0xD2D2D2,  // 8..15
    0x470000, 0x472100, 0x474700, 0x324700, 0x004700, 0x00472C,  // 16..
    0x004747, 0x002747, 0x000047, 0x2E0047, 0x470047, 0x47002A,  // ..27
    0x740000, 0x743A00, 0x747400, 0x517400, 0x007400, 0x007449,  // 28..
    0x007474, 0x004074, 0x000074, 0x4B0074, 0x740074, 0x740045,  // ..39
    0xB50000, 0xB56300, 0xB5B500, 0x7DB500, 0x00B500, 0x00B571,  // 40..
    0x00B5B5, 0x0063B5, 0x0000B5, 0x7500B5, 0xB500B5, 0xB5006B,  // ..51
    0xFF0000, 0xFF8C00, 0xFFFF00, 0xB2FF00, 0x00FF00, 0x00FFA0,  // 52..
    0x00FFFF, 0x008CFF, 0x0000FF, 0xA500FF, 0xFF00FF, 0xFF0098,  // ..63
    0xFF5959, 0xFFB459, 0xFFFF71, 0xCFFF60, 0x6FFF6F, 0x65FFC9,  // 64..
    0x6DFFFF, 0x59B4FF, 0x5959FF, 0xC459FF, 0xFF66FF, 0xFF59BC,  // ..75
    0xFF9C9C, 0xFFD39C, 0xFFFF9C, 0xE2FF9C, 0x9CFF9C, 0x9CFFDB,  // 76..
    0x9CFFFF, 0x9CD3FF, 0x9C9CFF, 0xDC9CFF, 0xFF9CFF, 0xFF94D3,  // ..87
    0x000000, 0x131313, 0x282828, 0x363636, 0x4D4D4D, 0x656565,  // 88..
    0x818181, 0x9F9F9F, 0xBCBCBC, 0xE2E2E2, 0xFFFFFF,            // ..98
};

TEST(Palette, EveryIrcColourIsMircsAndReachesThePictures) {
  // Stops at 98, since 99 stands for the default and has no colour of its own in the table.
  for (int n = 0; n < 99; ++n) {
    EXPECT_EQ(convert::ircRgb(n), MircPalette[n]) << n;
    // Exactly enough for "#", six digits and the closing NUL. The digits are lower case and padded
    // with zeros, as in "#00007f" for colour 2.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06x", static_cast<unsigned>(MircPalette[n]));
    // The glyph after the number must not be a digit, or a one-digit colour would read as a
    // two-digit one.
    const std::string art = "\x03" + std::to_string(n) + "," + std::to_string(n) + "X\r\n";
    const Converted html = runConvert({"--to", "html", "--from", "irc", "-"}, art);
    ASSERT_EQ(html.status, 0);
    EXPECT_NE(html.out.find(std::string("background:") + hex), std::string::npos) << n << ": " << html.out;
  }
}

TEST(Pictures, ShowHiddenTextHiddenAttributesDrawnAndBlanksKept) {
  const std::string art = "\x03" "4,4hidden\x03" "1,0 \x02" "b\x02\x1D" "i\x1D\x1F" "u  \x1F\x1E" "s\x1E\r\n";
  const Converted svg = runConvert({"--to", "svg", "--from", "irc", "-"}, art);
  ASSERT_EQ(svg.status, 0);
  // Cells are 10 wide and 20 high here, so the six letters start at 0 to 50 and the rectangle
  // behind them is 60 wide. Fore and back are both colour 4, and the text must be written all the
  // same.
  EXPECT_NE(svg.out.find("<text xml:space=\"preserve\" x=\"0 10 20 30 40 50\" y=\"15\" fill=\"#ff0000\">hidden</text>"),
            std::string::npos) << svg.out;
  EXPECT_NE(svg.out.find("<rect x=\"0\" y=\"0\" width=\"60\" height=\"20\" fill=\"#ff0000\"/>"), std::string::npos);
  EXPECT_NE(svg.out.find("font-weight=\"bold\">b<"), std::string::npos);
  EXPECT_NE(svg.out.find("font-style=\"italic\">i<"), std::string::npos);
  // "hidden" fills columns 0 to 5, then come a blank, b and i, so u is column 9 and starts at x =
  // 90. With the two blanks after it the line is 3 * 10 = 30 wide.
  EXPECT_NE(svg.out.find("<rect x=\"90\" y=\"17\" width=\"30\" height=\"1\" fill=\"#000000\"/>"), std::string::npos)
      << "the underline under u and the blanks after it, one line";
  EXPECT_EQ(svg.out.find("<g font-family=\"'DejaVu Sans Mono', 'Courier New', monospace\" font-size=\"16\" xml:space"),
            std::string::npos);
  const Converted html = runConvert({"--to", "html", "--default-colours", "15,1", "--from", "irc", "-"}, "x\r\n");
  EXPECT_NE(html.out.find("color:#d2d2d2;background:#000000"), std::string::npos) << html.out;
}

TEST(AnsiWriter, DefaultsAsTheTerminalsAndFewerColoursOnRequest) {
  const std::string art = "\x03" "4,99A\x03" "99,2B\x02" "C\r\n";
  // A default is written as the terminal's own: 99 as a back adds nothing to the first code, and
  // 99 as a fore becomes 39 after a colour was set. The row ends with a full reset so that its
  // colours don't run on.
  EXPECT_EQ(runConvert({"--to", "ansi", "--from", "irc", "-"}, art).out,
            "\x1b[38;2;255;0;0mA\x1b[39;48;2;0;0;127mB\x1b[1mC\x1b[0m\n");
  // In the 256-colour cube pure red is 16 + 36 * 5 = 196.
  EXPECT_EQ(runConvert({"--to", "ansi", "--ansi-colours", "256", "--from", "irc", "-"}, "\x03" "4A\r\n").out,
            "\x1b[38;5;196mA\x1b[0m\n");
  EXPECT_EQ(runConvert({"--to", "ansi", "--ansi-colours", "16", "--from", "irc", "-"}, "\x03" "4A\r\n").out,
            "\x1b[31mA\x1b[0m\n");
}

TEST(MrcWriter, CropsLargerArtAndRefusesWhatDoesNotFit) {
  const std::string wide = std::string(80, 'x') + "\r\n" + std::string(80, 'y') + "\r\n";
  // The height would fit; the 80 columns alone are too many for 70.
  const Converted big = runConvert({"--to", "mrc", "--from", "irc", "-"}, wide);
  EXPECT_EQ(big.status, 1);
  EXPECT_NE(big.err.find("the art is 80 x 2 cells, and an art file holds at most 70 x 15; --crop"), std::string::npos) << big.err;
  // Columns count from 0, so the crop asks for 78, 79 and 80, but the art ends at 79. The crop is
  // cut to the art, which gives a width of 2, and row 1 is the line of y.
  const Converted part = runConvert({"--to", "mrc", "--crop", "3x1+78+1", "--from", "irc", "-"}, wide);
  ASSERT_EQ(part.status, 0) << part.err;
  const convert::Art art = convert::readArtFile(part.out);
  EXPECT_EQ(art.width, 2);
  EXPECT_EQ(art.height, 1);
  EXPECT_EQ(art.cells.charGrid[0][0], 'y');
}

}  // namespace
}  // namespace ircpaint

namespace ircpaint {
namespace {

using namespace convert_test;

// A row far longer than the writer's window and the reader's part of a
// row: every cell comes back, and the line is no longer than the input.
TEST(IrcWriter, RowsOfAnyLengthComeBackWhole) {
  std::mt19937 rng(99);
  std::string line;
  const char* glyphs[] = {"\u2588", " ", "7", ",", "a", "\u2591"};
  for (int x = 0; x < 30000; ++x) {
    if (rng() % 3 == 0) line += "\x03" + std::to_string(rng() % 16) + "," + std::to_string(10 + rng() % 6);
    if (rng() % 50 == 0) line += "\x02";
    line += glyphs[rng() % std::size(glyphs)];
  }
  const Converted irc = runConvert({"--from", "irc", "--line-budget", "999999999", "-"}, line + "\r\n");
  ASSERT_EQ(irc.status, 0) << irc.err;
  const auto want = parseIrc(line + "\r\n"), got = parseIrc(irc.out);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), want[0].size());
  for (std::size_t x = 0; x < want[0].size(); ++x) ASSERT_TRUE(showsAs(got[0][x], want[0][x])) << x;
  EXPECT_LE(irc.out.size() - 2, line.size() + 1);
}

}  // namespace
}  // namespace ircpaint
