// The IRC writer's lines against every way of writing a short row: no
// shorter text shows the cells right to a client.
#include <random>

#include "base/utf8.h"
#include "convert_support.h"
#include "pc/cp437.h"

namespace ircpaint {
namespace {

using namespace convert_test;

// Every code text of a colour: one digit where it has one, two always.
std::vector<std::string> colourTexts(int colour) {
  std::vector<std::string> texts;
  if (colour == 99) return {"99"};
  if (colour < 10) texts.push_back(std::to_string(colour));
  texts.push_back(std::string(1, static_cast<char>('0' + colour / 10)) + static_cast<char>('0' + colour % 10));
  return texts;
}

struct Search {
  std::vector<std::string> options;  // "" or a colour code, before a cell
  std::vector<std::string> glyphs;
  std::vector<IrcCell> want;
  std::size_t best = 0;  // the shortest valid text found, or the bound

  void run(std::size_t cell, const std::string& line) {
    if (line.size() >= best) return;
    if (cell == glyphs.size()) {
      const auto lines = parseIrc(line);
      if (lines.size() != 1 || lines[0].size() != want.size()) return;
      for (std::size_t i = 0; i < want.size(); ++i) {
        if (!showsAs(lines[0][i], want[i])) return;
      }
      best = line.size();
      return;
    }
    for (const std::string& o : options) run(cell + 1, line + o + glyphs[cell]);
  }

  // Blanks that show nothing at the end are left out: the rest is the row.
  void dropBlankEnd(std::vector<convert::Cell>& cells) {
    while (!cells.empty() && showsNothing(want.back())) {
      cells.pop_back();
      glyphs.pop_back();
      want.pop_back();
    }
  }

  // The IRC writer's line of the cells against the search: it shows every
  // cell and no text the search tries is shorter; where the search tries
  // every form the writer writes, it finds the writer's length too. Returns
  // whether the writer's line was longer.
  bool writerLonger(const std::vector<convert::Cell>& cells, bool triesTheWritersForms) {
    std::string line;
    auto writer = convert::ircWriter(line, 1000, {}, convert::CrLf);
    writer->cells(cells);
    writer->endRow();
    const std::string irc = line.substr(0, line.size() - 2);
    // The one code that keeps trailing blanks is no part of the search.
    const std::size_t kept = cells.back().glyph == U' ' ? 1 : 0;
    best = irc.size() - kept + 1;
    run(0, "");
    SCOPED_TRACE(::testing::PrintToString(irc));
    const auto lines = parseIrc(line);
    if (lines.size() != 1 || lines[0].size() != want.size()) {
      ADD_FAILURE() << "the line does not read back as the row";
      return true;
    }
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(showsAs(lines[0][i], want[i])) << i;
    if (triesTheWritersForms) {
      EXPECT_EQ(irc.size() - kept, best);
    } else {
      EXPECT_LE(irc.size() - kept, best);
    }
    return irc.size() - kept > best;
  }
};

// Rows of the converter's own cells: default colours, one- and two-digit
// colours, bold, and glyphs where the rules bite (digits, commas, blanks,
// full blocks). The search tries before each cell a reset (^C or ^O) or
// none, a colour code of the row's colours or none, and a toggle, two or
// none.
// The search is exhaustive, and some forty times slower under the
// sanitizers: there it runs the first tenth of the rounds.
#ifdef IRCPAINT_SANITIZED
constexpr int ShortestRounds = 12;
#else
constexpr int ShortestRounds = 120;
#endif

TEST(ShortestIrc, NoTextOfCodesIsShorterOnRandomShortRows) {
  std::mt19937 rng(15);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const char32_t glyphs[] = {U'0', U'7', U',', U' ', U'\u2588', U'A', U'\u2665', U'\u00A0'};
  int longer = 0;
  for (int round = 0; round < ShortestRounds; ++round) {
    // Two colours, one at least with a one-digit code, and the default.
    std::vector<int> palette{pick(0, 9), pick(0, 98), 99};
    std::vector<convert::Cell> cells(static_cast<std::size_t>(pick(1, 3)));
    Search search;
    for (convert::Cell& c : cells) {
      auto colour = [&] {
        const int n = palette[static_cast<std::size_t>(pick(0, 2))];
        return n == 99 ? convert::Colour::byDefault() : convert::Colour::irc(n);
      };
      c.fore = colour();
      c.back = colour();
      c.glyph = glyphs[pick(0, 7)];
      c.attributes = round % 3 == 0 && pick(0, 1) ? convert::Bold : 0;
      search.glyphs.push_back(encodeUtf8(c.glyph));
      search.want.push_back(parsedCell(c));
    }
    search.dropBlankEnd(cells);
    if (cells.empty()) continue;
    std::vector<std::string> codes{""};
    for (const int f : palette) {
      for (const std::string& ft : colourTexts(f)) {
        codes.push_back("\x03" + ft);
        for (const int b : palette) {
          for (const std::string& bt : colourTexts(b)) codes.push_back("\x03" + ft + "," + bt);
        }
      }
    }
    for (const std::string reset : {"", "\x03", "\x0F"}) {
      for (const std::string& code : codes) {
        for (const std::string toggle : {"", "\x02", "\x02\x02"}) search.options.push_back(reset + code + toggle);
      }
    }
    longer += search.writerLonger(cells, true);
  }
  EXPECT_EQ(longer, 0);
}

// The six hex digits of a ^D code.
std::string hexText(std::uint32_t rgb) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 20; shift >= 0; shift -= 4) text += digits[(rgb >> shift) & 15];
  return text;
}

// Rows with a 24-bit colour among an IRC one and the default: the search
// tries ^C and ^D codes, and the two ways of mixing them (^D x,BACK ^C fore
// and ^C x,back ^D FORE), before each cell.
TEST(ShortestIrc, NoTextOfCodesIsShorterWithHexColours) {
  std::mt19937 rng(29);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const char32_t glyphs[] = {U'0', U'a', U',', U' ', U'\u2588', U'G'};
  int longer = 0;
  for (int round = 0; round < ShortestRounds; ++round) {
    const auto hex = convert::Colour::hex(static_cast<std::uint32_t>(pick(0, 0xFFFFFF)));
    const std::vector<convert::Colour> palette{convert::Colour::irc(pick(0, 15)), hex, convert::Colour::byDefault()};
    std::vector<convert::Cell> cells(static_cast<std::size_t>(pick(1, 3)));
    Search search;
    for (convert::Cell& c : cells) {
      c.fore = palette[static_cast<std::size_t>(pick(0, 2))];
      c.back = palette[static_cast<std::size_t>(pick(0, 2))];
      c.glyph = glyphs[pick(0, 5)];
      search.glyphs.push_back(encodeUtf8(c.glyph));
      search.want.push_back(parsedCell(c));
    }
    search.dropBlankEnd(cells);
    if (cells.empty()) continue;
    auto ircTexts = [](convert::Colour c) { return colourTexts(c.isDefault() ? 99 : c.ircNumber()); };
    std::vector<std::string> codes{""};
    for (const convert::Colour f : palette) {
      for (const convert::Colour b : palette) {
        if (f.isHex() && b.isHex()) {
          codes.push_back("\x04" + hexText(f.rgb()) + "," + hexText(b.rgb()));
        } else if (f.isHex()) {
          for (const std::string& bt : ircTexts(b)) codes.push_back("\x03" "1," + bt + "\x04" + hexText(f.rgb()));
        } else if (b.isHex()) {
          for (const std::string& ft : ircTexts(f)) codes.push_back("\x04" "000000," + hexText(b.rgb()) + "\x03" + ft);
        } else {
          for (const std::string& ft : ircTexts(f)) {
            for (const std::string& bt : ircTexts(b)) codes.push_back("\x03" + ft + "," + bt);
          }
        }
      }
      if (f.isHex()) {
        codes.push_back("\x04" + hexText(f.rgb()));
      } else {
        for (const std::string& ft : ircTexts(f)) codes.push_back("\x03" + ft);
      }
    }
    for (const std::string reset : {"", "\x03", "\x0F"}) {
      for (const std::string& code : codes) {
        for (const std::string toggle : {"", "\x02\x02"}) search.options.push_back(reset + code + toggle);
      }
    }
    longer += search.writerLonger(cells, false);
  }
  EXPECT_EQ(longer, 0);
}

// A comma after ^D and a foreground alone, then hex digits: clients read
// six of them as a background, so the sixth needs a pair of toggles before
// it, and fewer need nothing.
TEST(ShortestIrc, HexDigitsAfterAHexForegroundAndACommaBreakOnlyAtTheSixth) {
  const auto hex = convert::Colour::hex(0x12AB34);
  for (std::size_t digits = 0; digits <= 8; ++digits) {
    std::vector<convert::Cell> cells(1 + digits);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      cells[i].fore = hex;
      cells[i].glyph = i == 0 ? U',' : U'c';
    }
    std::string line;
    auto writer = convert::ircWriter(line, 1000, {}, convert::CrLf);
    writer->cells(cells);
    writer->endRow();
    SCOPED_TRACE(::testing::PrintToString(line));
    const auto lines = parseIrc(line);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_TRUE(showsAs(lines[0][i], parsedCell(cells[i]))) << i;
    // ^D and six digits, the comma, the digits, a break from the sixth on,
    // CR LF.
    EXPECT_EQ(line.size(), 7 + 1 + digits + (digits >= 6 ? 2 : 0) + 2) << digits;
  }
}

}  // namespace
}  // namespace ircpaint
