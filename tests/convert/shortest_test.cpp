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
    // Blanks that show nothing at the end are left out: the rest is the row.
    while (!cells.empty() && showsNothing(search.want.back())) {
      cells.pop_back();
      search.glyphs.pop_back();
      search.want.pop_back();
    }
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
    std::string irc;
    {
      std::string line;
      auto writer = convert::ircWriter(line, 1000, {}, convert::CrLf);
      writer->cells(cells);
      writer->endRow();
      irc = line.substr(0, line.size() - 2);
    }
    // The one code that keeps trailing blanks is no part of the search.
    const std::size_t kept = cells.back().glyph == U' ' ? 1 : 0;
    search.best = irc.size() - kept + 1;
    search.run(0, "");
    SCOPED_TRACE(::testing::PrintToString(irc));
    const auto lines = parseIrc(irc + "\r\n");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), search.want.size());
    for (std::size_t i = 0; i < search.want.size(); ++i) ASSERT_TRUE(showsAs(lines[0][i], search.want[i])) << i;
    EXPECT_EQ(irc.size() - kept, search.best);
    longer += irc.size() - kept > search.best;
  }
  EXPECT_EQ(longer, 0);
}

}  // namespace
}  // namespace ircpaint
