/*
 * Runs the converter's ANSI, IRC, SVG and HTML writers directly on small arts built in memory,
 * with no files or command line between. One helper builds a single row from chosen cells, the
 * other a grid holding all 256 character codes; each test makes its own art, so none depends on
 * another. ANSI output is compared byte for byte, the picture formats by fragments they must
 * contain, and IRC text is parsed back into cells and judged by what a client would show.
 */
#include "convert_support.h"
#include "pc/cp437.h"

namespace ircpaint {
namespace {

using convert::Art;
using namespace convert_test;

// Each triple is fore, back and character code. Art columns count from 1, so cells[0] lands at x =
// 1.
Art rowOf(const std::vector<std::array<std::int16_t, 3>>& cells) {
  Art art;
  art.width = static_cast<std::int16_t>(cells.size());
  art.height = 1;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int x = static_cast<int>(i) + 1;
    art.cells.fore(x, 1) = cells[i][0];
    art.cells.back(x, 1) = cells[i][1];
    art.cells.chr(x, 1) = cells[i][2];
  }
  return art;
}

// Code (y - 1) * 64 + x - 1 sits at (x, y): 0 at (1, 1), 65 at (2, 2), 255 at (64, 4). Both
// colours change from each column to the next, and the fores take in the blinking 16..31.
Art everyCode() {
  Art art;
  art.width = 64;
  art.height = 4;
  for (int y = 1; y <= 4; ++y) {
    for (int x = 1; x <= 64; ++x) {
      art.cells.fore(x, y) = static_cast<std::int16_t>((x + y) % 32);
      art.cells.back(x, y) = static_cast<std::int16_t>(x % 16);
      art.cells.chr(x, y) = static_cast<std::int16_t>((y - 1) * 64 + x - 1);
    }
  }
  return art;
}

TEST(ConvertFormats, AnsiShowsTheColoursAsPainted) {
  // Each colour as the VGA shows it, a blink steady; a code only where
  // something changes, a reset at each line end.
  const Art art = rowOf({{0, 15, ' '}, {0, 15, 'a'}, {12, 9, 'b'}, {20, 1, 'c'}, {4, 1, 201}});
  // The space and the "a" share one colour code. Fore 20 is 20 - 16 = 4 shown steadily, so the
  // last two cells share one as well.
  EXPECT_EQ(convert::toAnsi(art),
            "\x1b[38;2;0;0;0;48;2;255;255;255m a\x1b[38;2;255;85;85;48;2;85;85;255mb"
            "\x1b[38;2;170;0;0;48;2;0;0;170mc\u2554\x1b[0m\n");
}

TEST(ConvertFormats, EveryCodeGivesValidUtf8WithoutStrayControls) {
  const Art art = everyCode();
  const std::string irc = convert::toIrc(art);
  // Stops the test here on malformed text, as decodeUtf8 below would throw on it.
  ASSERT_TRUE(isUtf8(irc));
  for (const char32_t c : decodeUtf8(irc)) {
    EXPECT_TRUE(c >= 32 || c == 3 || c == '\r' || c == '\n') << "control " << static_cast<int>(c);
  }
  const std::string ansi = convert::toAnsi(art);
  ASSERT_TRUE(isUtf8(ansi));
  for (const char32_t c : decodeUtf8(ansi)) EXPECT_TRUE(c >= 32 || c == 27 || c == '\n') << static_cast<int>(c);
  for (const std::string& doc : {convert::toSvg(art, "t"), convert::toHtml(art, "t")}) {
    ASSERT_TRUE(isUtf8(doc));
    for (const char32_t c : decodeUtf8(doc)) EXPECT_TRUE(c >= 32 || c == '\n') << static_cast<int>(c);
  }
}

TEST(ConvertFormats, PicturesEscapeTheTextAndShowTheVgaColours) {
  const Art art = rowOf({{15, 1, '<'}, {15, 1, '&'}, {15, 9, '"'}, {12, 1, '\''}, {14, 4, 219}, {16 + 2, 0, '>'}});
  const std::string svg = convert::toSvg(art, "a<b>&\"c\".mrc");
  EXPECT_NE(svg.find("<title>a&lt;b&gt;&amp;&quot;c&quot;.mrc</title>"), std::string::npos);
  // Neighbours of equal colours share one text element, and likewise one rect: two cells of 10
  // make the width of 20 below.
  EXPECT_NE(svg.find(">&lt;&amp;</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">&#39;</text>"), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#ffffff\">&lt;"), std::string::npos);
  // Back 1 is the VGA's blue, back 9 its light blue.
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#0000aa\"/>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<rect x=\"20\" y=\"0\" width=\"10\" height=\"20\" fill=\"#5555ff\"/>"), std::string::npos);
  // The full block fills its cell in its fore colour, yellow 14.
  EXPECT_NE(svg.find("<rect x=\"40\" y=\"0\" width=\"10\" height=\"20\" fill=\"#ffff55\"/>"), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#00aa00\">&gt;"), std::string::npos) << "fore 18 as green 2";
  EXPECT_EQ(svg.find('\''), svg.find("'DejaVu")) << "only the font list holds a bare apostrophe";

  const std::string html = convert::toHtml(art, "pic.mrc");
  EXPECT_NE(html.find("<span style=\"color:#ffffff;background:#0000aa\">&lt;&amp;</span>"), std::string::npos) << html;
  EXPECT_NE(html.find("<span style=\"color:#00aa00;background:#000000\">&gt;</span>"), std::string::npos);
  EXPECT_NE(html.find("\u2588"), std::string::npos);
}

TEST(ConvertFormats, AFileNameThatIsNotUtf8StillGivesAValidDocument) {
  const Art art = rowOf({{0, 15, 'x'}});
  // In turn: bytes that start no complete sequence, a sequence cut short, an overlong form, a
  // surrogate, and a tab, which is valid UTF-8 but still has to be replaced.
  for (const std::string& name : {std::string("pic\xFF\xC3.mrc"), std::string("\xE2\x82"), std::string("\xC0\xAF"),
                                  std::string("\xED\xA0\x80"), std::string("tab\there")}) {
    const std::string svg = convert::toSvg(art, name);
    const std::string html = convert::toHtml(art, name);
    EXPECT_TRUE(isUtf8(svg));
    EXPECT_TRUE(isUtf8(html));
    EXPECT_NE(svg.find("\uFFFD"), std::string::npos);
  }
  EXPECT_NE(convert::toHtml(art, "caf\u00e9.mrc").find("<title>caf\u00e9.mrc</title>"), std::string::npos);
}

TEST(ConvertFormats, IrcOfEveryCodeReadsBackByAClientsRules) {
  const Art art = everyCode();
  const auto lines = parseIrc(convert::toIrc(art));
  ASSERT_EQ(lines.size(), 4u);
  for (int y = 1; y <= 4; ++y) {
    // A digit drawn right after a colour code must not be taken into it. Code 48, "0", at (49, 1)
    // has fore 18 and back 1, IRC 3 and 2: written as "3,2" and then "0" it would read as back 20,
    // and the row would come out a cell short.
    ASSERT_EQ(lines[static_cast<std::size_t>(y - 1)].size(), 64u);
    for (int x = 1; x <= 64; ++x) {
      Art a = art;
      const IrcCell want{ircOfFore(a.cells.fore(x, y)), ircOfBack(a.cells.back(x, y)),
                         pc::cp437ToUnicode(static_cast<std::uint8_t>(a.cells.chr(x, y)))};
      const IrcCell& got = lines[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)];
      // Compared by look, not by equality, since a blank's fore and a full block's back cannot be
      // seen and may differ.
      EXPECT_TRUE(showsAs(got, want)) << x << "," << y << ": " << shown(got) << " for " << shown(want);
    }
  }
}

}  // namespace
}  // namespace ircpaint
