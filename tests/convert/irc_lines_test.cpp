// The IRC lines the converter writes fit every client: no byte for blanks
// that show nothing, no colour code inside a reverse span, and no line
// longer than the art's own.
#include <random>

#include "convert_support.h"

namespace ircpaint {
namespace {

using namespace convert_test;

std::string irc(const std::string& text) {
  const Converted r = runConvert({"--from", "irc", "-q", "-"}, text);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(IrcLines, BlanksThatShowNothingAreLeftOutAndCloseOnlyAfterOneThatShows) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"default blanks after text", "\x03" "4AB   \n", "\x03" "4AB\n"},
      {"bold and coloured-fore blanks show nothing", "A\x02\x03" "5  \n", "A\n"},
      {"blanks on a colour show", "A\x03" "1,5  \n", "A\x03" "1,5  \x0F\n"},
      {"underlined blanks show", "A\x1F  \n", "A\x1F  \x0F\n"},
      {"reversed blanks show", "A\x16  \n", "A\x16  \x0F\n"},
      {"a row of blanks alone is an empty row", "    \n", "\x0F\n"},
      {"an empty row", "\n", "\x0F\n"},
      {"blanks between text stay", "A   B\n", "A   B\n"},
      {"a blank that shows, then ones that do not", "A\x03" "1,2 \x03" "  \n", "A\x03" "1,2 \x0F\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(irc(c.in), c.out);
  }
  // Other targets keep every cell.
  EXPECT_EQ(runConvert({"--from", "irc", "--to", "ansi", "-"}, "AB   \n").out, "AB   \n");
}

// Where the ^V spans of text are: the bytes between a ^V that turns
// reverse on and the next that turns it off (or a ^O).
bool codeInsideReverse(const std::string& line) {
  bool reversed = false;
  for (const char c : line) {
    if (c == '\x16') reversed = !reversed;
    if (c == '\x0F') reversed = false;
    if (reversed && (c == '\x03' || c == '\x04')) return true;
  }
  return false;
}

// IRC art as channels hold it, with reverse: rows of explicit colours and
// reversed runs, digits and commas after codes.
std::string reversedArt(int seed, int rows, int columns) {
  std::mt19937 rng(static_cast<unsigned>(seed));
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  auto two = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
  const char* glyphs[] = {"\u2588", "\u2584", " ", "a", "7", ",", "\u00e9", "#"};
  std::string art;
  for (int y = 0; y < rows; ++y) {
    art += "\x03" + two(pick(0, 15)) + "," + two(pick(0, 15));
    for (int x = 0; x < columns; ++x) {
      switch (pick(0, 9)) {
        case 0: art += "\x03" + two(pick(0, 15)) + "," + two(pick(0, 15)); break;
        case 1: art += "\x03" + two(pick(0, 15)); break;
        case 2: art += "\x16"; break;
        case 3: art += "\x02"; break;
        default: break;
      }
      art += glyphs[pick(0, 7)];
    }
    art += "\n";
  }
  return art;
}

TEST(IrcLines, NoColourCodeInsideAReverseSpan) {
  const std::string art = reversedArt(7, 40, 60);
  const std::string out = irc(art);
  std::size_t from = 0, row = 0;
  while (from < out.size()) {
    const std::size_t end = out.find('\n', from);
    const std::string line = out.substr(from, end - from);
    EXPECT_FALSE(codeInsideReverse(line)) << "row " << row + 1 << ": " << ::testing::PrintToString(line);
    from = end + 1;
    ++row;
  }
  EXPECT_EQ(row, 40u);
  // And every cell still shows as it did.
  const auto want = readCells(art);
  const auto got = readCells(out);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t y = 0; y < want.size(); ++y) {
    std::size_t shownCells = want[y].size();
    // Blanks that show nothing at the end are left out.
    while (shownCells > 0 && want[y][shownCells - 1].glyph == U' ' && want[y][shownCells - 1].back.isDefault() &&
           !(want[y][shownCells - 1].attributes & (convert::Underline | convert::StrikeThrough | convert::Reverse))) {
      --shownCells;
    }
    ASSERT_EQ(got[y].size(), shownCells) << "row " << y + 1;
    for (std::size_t x = 0; x < shownCells; ++x) {
      EXPECT_TRUE(showsAs(parsedCell(got[y][x]), parsedCell(want[y][x]))) << "row " << y + 1 << " cell " << x + 1;
    }
  }
}

// Art as channels hold it, written by hand or by older tools: UTF-8
// glyphs, a full code before most cells, colours repeated, resets,
// coloured and plain blanks at the ends of rows, empty rows.
std::string handMadeArt(int seed) {
  std::mt19937 rng(static_cast<unsigned>(seed));
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const char* glyphs[] = {"\u2588", "\u2580", "\u2584", "\u2591", " ", "a", "7", ",", "\u00e9", "\u2800", "#"};
  std::string art;
  for (int y = 0; y < 60; ++y) {
    if (y % 13 == 5) {
      art += "\n";
      continue;
    }
    const int width = pick(1, 80);
    for (int x = 0; x < width; ++x) {
      switch (pick(0, 5)) {
        case 0: art += "\x03" + std::to_string(pick(0, 15)) + "," + std::to_string(pick(0, 15)); break;
        case 1: art += "\x03" + std::to_string(pick(0, 15)); break;
        case 2: art += "\x0F"; break;
        case 3: art += "\x03"; break;
        default: break;
      }
      art += glyphs[pick(0, 10)];
    }
    switch (y % 3) {
      case 0: art += "\x03" "4,5   "; break;
      case 1: art += "\x0F   "; break;
      default: break;
    }
    art += "\n";
  }
  return art;
}

// Never longer than its input on any line, but for one code on an empty
// row or after a blank that shows.
TEST(IrcLines, NoLineLongerThanTheArtsOwn) {
  for (int seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    const std::string art = handMadeArt(seed);
    const std::string out = irc(art);
    std::size_t a = 0, b = 0;
    int line = 0;
    while (a < art.size() && b < out.size()) {
      ++line;
      const std::size_t ae = art.find('\n', a), be = out.find('\n', b);
      const std::string in = art.substr(a, ae - a), got = out.substr(b, be - b);
      const std::size_t allowed = in.size() + (got.ends_with(" \x0F") || got == "\x0F" ? 1 : 0);
      EXPECT_LE(got.size(), allowed) << "line " << line << ": " << ::testing::PrintToString(in) << " became "
                                     << ::testing::PrintToString(got);
      a = ae + 1;
      b = be + 1;
    }
    EXPECT_EQ(a, art.size());
    EXPECT_EQ(b, out.size());
  }
}

}  // namespace
}  // namespace ircpaint
