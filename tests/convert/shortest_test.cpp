// The IRC writer's lines against every way of writing a short row: no
// shorter text shows the cells right to a client.
#include <random>

#include "base/utf8.h"
#include "convert_support.h"
#include "pc/cp437.h"

namespace ircpaint {
namespace {

using convert::Art;
using namespace convert_test;

// Every code text of a colour: one digit where it has one, two always.
std::vector<std::string> colourTexts(int colour) {
  std::vector<std::string> texts;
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

// The search is exhaustive, and some forty times slower under the
// sanitizers: there it runs the first tenth of the rounds.
#ifdef IRCPAINT_SANITIZED
constexpr int ShortestRounds = 15;
#else
constexpr int ShortestRounds = 150;
#endif

TEST(ShortestIrc, NoTextOfCodesIsShorterOnRandomShortRows) {
  FillIrcColorMap();
  std::mt19937 rng(15);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  // Glyphs where the rules bite: digits, commas, blanks and full blocks.
  const int codes[] = {'0', '7', ',', ' ', 219, 'A', 3, 255};
  int longer = 0;
  for (int round = 0; round < ShortestRounds; ++round) {
    // Three editor colours, one at least with a one-digit IRC code; the
    // search writes codes of these colours only, as a shortest text needs
    // no other.
    std::vector<int> palette{pick(0, 15), pick(0, 15), pick(0, 15)};
    palette[0] = std::vector<int>{0, 1, 2, 4, 5, 6, 10, 14}[static_cast<std::size_t>(pick(0, 7))];
    Art art;
    art.width = static_cast<std::int16_t>(pick(1, 4));
    art.height = 1;
    Search search;
    for (int x = 1; x <= art.width; ++x) {
      art.cells.fore(x, 1) = static_cast<std::int16_t>(palette[static_cast<std::size_t>(pick(0, 2))]);
      art.cells.back(x, 1) = static_cast<std::int16_t>(palette[static_cast<std::size_t>(pick(0, 2))]);
      art.cells.chr(x, 1) = static_cast<std::int16_t>(codes[pick(0, 7)]);
      const char32_t ch = pc::cp437ToUnicode(static_cast<std::uint8_t>(art.cells.chr(x, 1)));
      search.glyphs.push_back(encodeUtf8(ch));
      search.want.push_back({ircOfFore(art.cells.fore(x, 1)), ircOfBack(art.cells.back(x, 1)), ch});
    }
    search.options.push_back("");
    for (const int f : palette) {
      for (const std::string& ft : colourTexts(ircOfFore(f))) {
        search.options.push_back("\x03" + ft);
        for (const int b : palette) {
          for (const std::string& bt : colourTexts(ircOfBack(b))) search.options.push_back("\x03" + ft + "," + bt);
        }
      }
    }
    const std::string irc = convert::toIrc(art);
    // Only texts as short as the writer's, or shorter, are worth a look.
    search.best = irc.size() - 2 + 1;
    search.run(0, "");
    SCOPED_TRACE(::testing::PrintToString(irc));
    const auto lines = parseIrc(irc);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), search.want.size());
    for (std::size_t i = 0; i < search.want.size(); ++i) ASSERT_TRUE(showsAs(lines[0][i], search.want[i])) << i;
    EXPECT_EQ(irc.size() - 2, search.best);
    longer += irc.size() - 2 > search.best;
  }
  EXPECT_EQ(longer, 0);
}

}  // namespace
}  // namespace ircpaint
