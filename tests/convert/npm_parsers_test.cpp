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

TEST(NpmParsers, ThreeClientsReadEveryCellRight) {
  const fs::path packages = IRCPAINT_NPM_PARSERS;
  const bool ci = std::getenv("CI") != nullptr;
  if (!fs::exists(packages / "shout") || !fs::exists(packages / "thelounge4") || !fs::exists(packages / "thelounge2")) {
    if (ci) FAIL() << "the npm parsers are missing from " << packages << "; tools/test-all unpacks them";
    GTEST_SKIP() << "the npm parsers are not in " << packages << "; tools/test-all unpacks them";
  }
  FillIrcColorMap();
  testing_support::TempDrive drive;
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
    if (ci) FAIL() << "node cannot be run";
    GTEST_SKIP() << "node cannot be run; tools/test-all installs it";
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::string output = drive.read("report.txt");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    if (ci) FAIL() << output;
    GTEST_SKIP() << "node cannot be run: " << output;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  for (const char* parser : {"The Lounge 4", "The Lounge 2", "Shout"}) {
    EXPECT_NE(output.find(std::string(parser) + ": every cell right in 180 lines"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace ircpaint
