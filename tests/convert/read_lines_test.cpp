// Every line of IRC text read as the clients read it: its own encoding, and
// a row for each line, whatever it holds.
#include "convert_support.h"
#include "pc/cp437.h"

namespace ircpaint {
namespace {

using namespace convert_test;

std::u32string glyphsOf(const std::vector<convert::Cell>& row) {
  std::u32string s;
  for (const convert::Cell& c : row) s += c.glyph;
  return s;
}

std::vector<std::u32string> rowsOf(const std::string& bytes, std::vector<std::string>* warnings = nullptr) {
  std::vector<std::u32string> rows;
  for (const auto& row : readCells(bytes, convert::Encoding::Guess, warnings)) rows.push_back(glyphsOf(row));
  return rows;
}

// CP437 bytes of a text of code page 437's glyphs.
std::string cp437(const std::u32string& glyphs) {
  std::string out;
  for (const char32_t g : glyphs) {
    if (g < 0x80) {
      out += static_cast<char>(g);
      continue;
    }
    for (int b = 128; b < 256; ++b) {
      if (pc::cp437ToUnicode(static_cast<std::uint8_t>(b)) == g) out += static_cast<char>(b);
    }
  }
  return out;
}

TEST(ReadLines, EachLineInItsOwnEncodingAsMircDecides) {
  // UTF-8 art with one line a CP1252 client wrote.
  const std::string art = "\xE2\x96\x88\xE2\x96\x88 ok\r\n"
                          "caf\xE9 \xAB\xBB\r\n"
                          "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\r\n";
  std::vector<std::string> warnings;
  const auto rows = rowsOf(art, &warnings);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], U"\u2588\u2588 ok");
  EXPECT_EQ(rows[1], U"caf\u00E9 \u00AB\u00BB");
  EXPECT_EQ(rows[2], U"\u2591\u2592\u2593");
  // A UTF-8 character cut by a block boundary is no stray byte: a long
  // UTF-8 file stays UTF-8 on every line.
  std::string longArt;
  for (int y = 0; y < 3000; ++y) longArt += std::string(y % 7, 'x') + "\xE2\x96\x88\xC3\xA9\r\n";
  for (const auto& row : rowsOf(longArt)) EXPECT_EQ(row.substr(row.size() - 2), U"\u2588\u00E9");
}

TEST(ReadLines, Cp437OnlyWhereBlocksAndShadesDominate) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string want;
  };
  const Case cases[] = {
      {"CP1252 ornaments", "(\xAF`\xB7.\xB8\xB8.\xB7\xB4\xAF)\r\n", U"(\u00AF`\u00B7.\u00B8\u00B8.\u00B7\u00B4\u00AF)"},
      {"a German word", "HAUST\xDCR\r\n", U"HAUST\u00DCR"},
      {"a no-break space", "a\xA0" "b\r\n", U"a\u00A0b"},
      {"block art", cp437(U"\u2588\u2588\u2580\u2584\u2591\u2592\u2593\u2588\u2588\u2588 \u2584\u2584\r\n"),
       U"\u2588\u2588\u2580\u2584\u2591\u2592\u2593\u2588\u2588\u2588 \u2584\u2584"},
      {"block art with a frame and letters",
       cp437(U"\u2554\u2550\u2557\u2588\u2588\u2593\u2592\u2591 Hi \u2591\u2592\u2593\u2588\u2588\r\n"),
       U"\u2554\u2550\u2557\u2588\u2588\u2593\u2592\u2591 Hi \u2591\u2592\u2593\u2588\u2588"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = rowsOf(c.bytes);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], c.want);
  }
}

TEST(ReadLines, TheGuessedEncodingIsSaidWhenItIsNotUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* said;  // nullptr: nothing said
  };
  const Case cases[] = {
      {"UTF-8", "\xE2\x96\x88\r\n", nullptr},
      {"ASCII", "plain\r\n", nullptr},
      {"CP1252", "caf\xE9\r\n", "CP1252"},
      {"CP437", cp437(U"\u2588\u2588\u2593\u2592\u2591\u2584\u2580\r\n"), "CP437"},
      {"one CP1252 line in UTF-8", "\xE2\x96\x88\r\ncaf\xE9\r\n", "CP1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = runConvert({"--from", "irc", "-"}, c.bytes);
    ASSERT_EQ(r.status, 0) << r.err;
    if (!c.said) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(lineCount(r.err), 1u) << r.err;
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
  }
  // Named, it is not guessed.
  EXPECT_EQ(runConvert({"--from", "irc", "--encoding", "cp1252", "-"}, "caf\xE9\r\n").err, "");
}

TEST(ReadLines, EveryInputRowIsAnOutputRowInEveryTarget) {
  // Rows of codes alone, as used to clear a channel, and empty rows at the
  // end of the art.
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t rows;
  };
  const Case cases[] = {
      {"codes alone", "\x02\x02\r\n\x02\x02\r\n\x02\x02\r\n", 3},
      {"empty rows at the end", "\x03" "4AB\r\n\r\n\r\n", 3},
      {"empty rows at the start", "\r\n\x03" "4AB\r\n", 2},
      {"a colour alone", "\x03" "4,5\r\n", 1},
      {"LF line ends", "a\n\n", 2},
      {"no line end at the last", "a\r\n\x02", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readCells(c.bytes).size(), c.rows);
    const Converted irc = runConvert({"--from", "irc", "-"}, c.bytes);
    ASSERT_EQ(irc.status, 0) << irc.err;
    EXPECT_EQ(lineCount(irc.out), c.rows) << irc.out;
    const Converted ansi = runConvert({"--from", "irc", "--to", "ansi", "-"}, c.bytes);
    EXPECT_EQ(lineCount(ansi.out), c.rows);
    const Converted svg = runConvert({"--from", "irc", "--to", "svg", "-"}, c.bytes);
    EXPECT_NE(svg.out.find("height=\"" + std::to_string(20 * c.rows) + "\""), std::string::npos) << svg.out;
    const Converted html = runConvert({"--from", "irc", "--to", "html", "-"}, c.bytes);
    const std::size_t pre = html.out.find("<pre"), end = html.out.find("</pre>");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(lineCount(html.out.substr(pre, end - pre)), c.rows + 1) << "the line end after <pre>, then the rows";
  }
  // A file without a single row is still no art.
  EXPECT_EQ(runConvert({"--from", "irc", "-"}, "").status, 1);
  // An art file keeps the empty rows as rows of blanks; one of no cell at
  // all cannot be one.
  EXPECT_EQ(runConvert({"--from", "irc", "--to", "mrc", "-"}, "\x03" "4ab\n\n\n").out.rfind(" 2             3 \r\n", 0), 0u);
  const Converted none = runConvert({"--from", "irc", "--to", "mrc", "-"}, "\x02\x02\n\x02\x02\n");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("the art has no cell"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace ircpaint
