// The converter's IRC text read by the colour parsers of three IRC clients
// from the npm registry (tests/convert/irc_parsers.js), which tools/test-all
// unpacks into the build tree.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "convert_support.h"
#include "pc/cp437.h"

extern char** environ;

namespace ircpaint {
namespace {

using convert::Art;
using namespace convert_test;
namespace fs = std::filesystem;

// Arts where the codes are hardest to write right: every colour next to
// every other, digits and commas after codes, blanks and full blocks.
std::vector<Art> testArts() {
  std::vector<Art> arts;
  std::mt19937 rng(4);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const int tricky[] = {'0', '5', '9', ',', ' ', 219, 'A', 3, 15, 255, '$', '&', '<', '\''};
  for (int i = 0; i < 12; ++i) {
    Art art;
    art.width = MaxArtWidth;
    art.height = MaxArtHeight;
    for (int y = 1; y <= MaxArtHeight; ++y) {
      for (int x = 1; x <= MaxArtWidth; ++x) {
        art.cells.fore(x, y) = static_cast<std::int16_t>(pick(0, 31));
        art.cells.back(x, y) = static_cast<std::int16_t>(pick(0, 15));
        art.cells.chr(x, y) = static_cast<std::int16_t>(i % 2 ? tricky[pick(0, 13)] : pick(0, 255));
      }
    }
    arts.push_back(art);
  }
  return arts;
}

// Runs the three parsers over irc; their report, or why they cannot run.
struct ParsersRun {
  bool ran = false;
  bool passed = false;
  std::string output;
};

ParsersRun runParsers(const std::string& irc, const std::string& want) {
  const fs::path packages = IRCPAINT_NPM_PARSERS;
  ParsersRun r;
  if (!fs::exists(packages / "shout") || !fs::exists(packages / "thelounge4") || !fs::exists(packages / "thelounge2")) {
    r.output = "the npm parsers are not in " + packages.string() + "; tools/test-all unpacks them";
    return r;
  }
  testing_support::TempDrive drive;
  drive.write("art.irc", irc);
  drive.write("want.txt", want);
  const std::string ircFile = (drive.mirc() / "art.irc").string(), wantFile = (drive.mirc() / "want.txt").string();
  const std::string report = (drive.mirc() / "report.txt").string();
  const std::string script = IRCPAINT_SOURCE_DIR "/tests/convert/irc_parsers.js";
  const std::string folder = packages.string();
  char* argv[] = {const_cast<char*>("node"), const_cast<char*>(script.c_str()), const_cast<char*>(folder.c_str()),
                  const_cast<char*>(ircFile.c_str()), const_cast<char*>(wantFile.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "node", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    r.output = "node cannot be run; tools/test-all installs it";
    return r;
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return r;
  r.output = drive.read("report.txt");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return r;
  r.ran = true;
  r.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// Skips where the parsers cannot run, but fails on CI, which has them. The
// last thing a test does.
void expectParsersReadRight(const std::string& irc, const std::string& want, int lines,
                            const std::vector<std::string>& parsers) {
  const ParsersRun run = runParsers(irc, want);
  if (!run.ran) {
    if (std::getenv("CI") != nullptr) FAIL() << run.output;
    GTEST_SKIP() << run.output;
  }
  for (const std::string& parser : parsers) {
    EXPECT_NE(run.output.find(parser + ": every cell right in " + std::to_string(lines) + " lines"), std::string::npos)
        << run.output;
  }
}

TEST(NpmParsers, ThreeClientsReadEveryCellRight) {
  FillIrcColorMap();
  std::string irc, want;
  for (const Art& art : testArts()) {
    irc += convert::toIrc(art);
    for (int y = 1; y <= art.height; ++y) {
      for (int x = 1; x <= art.width; ++x) {
        const int ch = art.cells.charGrid[x - 1][y - 1];
        const bool blank = ch == 0 || ch == ' ' || ch == 255;
        const int fore = blank ? -1 : ircOfFore(art.cells.foreGrid[x - 1][y - 1]);
        const int back = ch == 219 ? -1 : ircOfBack(art.cells.backGrid[x - 1][y - 1]);
        want += (x > 1 ? " " : "") + std::to_string(fore) + "," + std::to_string(back) + "," +
                std::to_string(pc::cp437ToUnicode(static_cast<std::uint8_t>(ch)));
      }
      want += "\n";
    }
  }
  // The tests' own parser reads it right too.
  ASSERT_EQ(parseIrc(irc).size(), 12u * MaxArtHeight);
  expectParsersReadRight(irc, want, 12 * MaxArtHeight, {"The Lounge 4", "The Lounge 2", "Shout"});
}

// IRC art as channels hold it: 90 columns, 32 rows, the clients' defaults
// (bare ^C, ^O, 99), digits and commas after codes, rows ending in coloured
// blanks; with colours 16..98, 99, bold and underline or without.
std::string realShapedArt(int seed, bool everyCode) {
  std::mt19937 rng(static_cast<unsigned>(seed));
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  // Two digits always: a digit of the text after a code is no colour.
  auto two = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
  const char* glyphs[] = {"\u2588", "\u2584", " ", "a", "7", "0", ",", "\u00e9", "\u2800", "\u00a0", "#"};
  std::string art;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 90; ++x) {
      switch (pick(0, 7)) {
        case 0: {
          art += "\x03" + two(pick(0, everyCode ? 98 : 15)) + "," + two(pick(0, everyCode ? 99 : 15));
          break;
        }
        case 1: art += "\x03" + two(pick(0, 15)); break;
        case 2: art += std::string(1, "\x0f\x03\x02\x1f"[pick(0, everyCode ? 3 : 1)]); break;
        default: break;
      }
      art += glyphs[pick(0, 10)];
    }
    if (y % 4 == 0) art += "\x03" "4,5  ";
    art += "\r\n";
  }
  return art;
}

// The cells of IRC text as the parsers' report wants them.
std::string wantedCells(const std::string& art) {
  std::string want;
  for (const auto& cells : readCells(art)) {
    const auto row = withoutBlankEnd(cells);
    for (std::size_t x = 0; x < row.size(); ++x) {
      const convert::Cell& c = row[x];
      const bool blank = (c.glyph == U' ' || c.glyph == U'\u00A0') && !(c.attributes & convert::Underline);
      const auto colour = [](convert::Colour k) { return k.isDefault() ? -2 : k.ircNumber(); };
      want += (x > 0 ? " " : "") + std::to_string(blank ? -1 : colour(c.fore)) + "," +
              std::to_string(c.glyph == U'\u2588' ? -1 : colour(c.back)) + "," + std::to_string(c.glyph);
    }
    want += "\n";
  }
  return want;
}

// Shout, a client of 2014, shows some of the resets (a bare ^C, ^O) that
// real art and the writer use wrongly: only The Lounge reads real-shaped
// art.
TEST(NpmParsers, TheLoungeReadsRealShapedArtRight) {
  const std::string art = realShapedArt(21, false);
  const Converted irc = runConvert({"--from", "irc", "--line-budget", "100000", "-"}, art);
  ASSERT_EQ(irc.status, 0) << irc.err;
  expectParsersReadRight(irc.out, wantedCells(art), 32, {"The Lounge 4", "The Lounge 2"});
}

TEST(NpmParsers, TheLoungeReadsRealShapedArtOfEveryCodeRight) {
  const std::string art = realShapedArt(22, true);
  const Converted irc = runConvert({"--from", "irc", "--line-budget", "100000", "-"}, art);
  ASSERT_EQ(irc.status, 0) << irc.err;
  expectParsersReadRight(irc.out, wantedCells(art), 32, {"The Lounge 4", "The Lounge 2"});
}

// Reverse as the art shows it: The Lounge swaps the colours at each ^V, so
// a colour code inside a reverse span would show otherwise there; the
// converter writes none there, and every cell reads as the tests' parser
// reads it. Every cell has colours of its own (The Lounge shows no
// reverse over the client's own colours).
TEST(NpmParsers, TheLoungeReadsReversedArtRight) {
  std::mt19937 rng(29);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  auto two = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
  const char* glyphs[] = {"\u2588", "\u2584", " ", "a", "7", ",", "\u00e9", "#"};
  std::string art;
  for (int y = 0; y < 30; ++y) {
    art += "\x03" + two(pick(0, 15)) + "," + two(pick(0, 15));
    for (int x = 0; x < 50; ++x) {
      switch (pick(0, 6)) {
        case 0: art += "\x03" + two(pick(0, 15)) + "," + two(pick(0, 15)); break;
        case 1: art += "\x03" + two(pick(0, 15)); break;
        case 2: art += "\x16"; break;
        default: break;
      }
      art += glyphs[pick(0, 7)];
    }
    // A reversed blank last, so no row ends in blanks that show nothing.
    art += "\x16\x03" "04,05 \n";
  }
  const Converted irc = runConvert({"--from", "irc", "-q", "-"}, art);
  ASSERT_EQ(irc.status, 0) << irc.err;
  // What each cell shows: reverse swaps the two colours.
  std::string want;
  for (const auto& row : readCells(art)) {
    for (std::size_t x = 0; x < row.size(); ++x) {
      const convert::Cell& c = row[x];
      const bool reversed = (c.attributes & convert::Reverse) != 0;
      const int fore = (reversed ? c.back : c.fore).ircNumber(), back = (reversed ? c.fore : c.back).ircNumber();
      const bool blank = c.glyph == U' ';
      const bool block = c.glyph == U'\u2588';
      want += (x > 0 ? " " : "") + std::to_string(blank ? -1 : fore) + "," + std::to_string(block ? -1 : back) +
              "," + std::to_string(c.glyph);
    }
    want += "\n";
  }
  // The Lounge 2 shows no reverse at all.
  expectParsersReadRight(irc.out, want, 30, {"The Lounge 4"});
}

}  // namespace
}  // namespace ircpaint
