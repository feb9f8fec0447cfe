// What reaches a channel when a client sends what the converter prints:
// only the art (-q), rows ended as the clients take them, and warnings
// that are one line per kind.
#include <filesystem>

#include "convert_support.h"

namespace ircpaint {
namespace {

using namespace convert_test;
namespace fs = std::filesystem;

class ForChannels : public FilesTest {
 protected:
  std::string file(const std::string& name) const { return (run.drive.mirc() / name).string(); }
};

// Five rows over any budget, control codes and an ANSI sequence: every kind
// of warning the IRC reader and writer give.
std::string noisyArt() {
  std::string art;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 90; ++x) art += "\x03" + std::to_string(x % 16) + "," + std::to_string((x + 5) % 16) + "#";
    art += "\x07\n";
  }
  return art + "short\n";
}

TEST_F(ForChannels, QuietLeavesOnlyTheArt) {
  run.drive.write("noisy.irc", noisyArt());
  const Converted loud = runConvert({file("noisy.irc")});
  ASSERT_EQ(loud.status, 0);
  ASSERT_NE(loud.err, "");
  for (const char* quiet : {"-q", "--quiet"}) {
    SCOPED_TRACE(quiet);
    const Converted r = runConvert({quiet, file("noisy.irc")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, loud.out);
  }
  // A fault is still said: it is no warning.
  const Converted bad = runConvert({"-q", file("missing.irc")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err, "");
}

TEST_F(ForChannels, VersionByItsShortName) {
  const Converted v = runConvert({"-V"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, runConvert({"--version"}).out);
  EXPECT_NE(runConvert({"--help"}).out.find("-V"), std::string::npos);
  EXPECT_NE(runConvert({"--help"}).out.find("--quiet"), std::string::npos);
}

// WeeChat's /exec -o shows a CR before the LF as a reverse M on every row.
TEST_F(ForChannels, RowsEndInLineFeedsUnlessCrLfIsAsked) {
  run.drive.write("two.irc", "\x03" "4AB\r\n\x03" "5CD\r\n");
  const Converted irc = runConvert({file("two.irc")});
  ASSERT_EQ(irc.status, 0);
  EXPECT_EQ(irc.out, "\x03" "4AB\n\x03" "5CD\n");
  EXPECT_EQ(runConvert({"--crlf", file("two.irc")}).out, "\x03" "4AB\r\n\x03" "5CD\r\n");
  const Converted ansi = runConvert({"--to", "ansi", file("two.irc")});
  EXPECT_EQ(ansi.out.find('\r'), std::string::npos);
  EXPECT_EQ(lineCount(ansi.out), 2u);
  const Converted ansiCrLf = runConvert({"--to", "ansi", "--crlf", file("two.irc")});
  EXPECT_EQ(lineCount(ansiCrLf.out), 2u);
  EXPECT_NE(ansiCrLf.out.find("\r\n"), std::string::npos);
  EXPECT_EQ(ansiCrLf.out.find("\r\n"), ansiCrLf.out.find('\n') - 1);
  // The art file keeps the editor's CR LF.
  const Converted mrc = runConvert({"--to", "mrc", file("two.irc")});
  EXPECT_EQ(mrc.out.rfind(" 2             2 \r\n", 0), 0u) << mrc.out;
}

TEST_F(ForChannels, OneWarningLinePerKindWithItsCount) {
  run.drive.write("noisy.irc", noisyArt());
  const Converted r = runConvert({file("noisy.irc")});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(lineCount(r.err), 2u) << r.err;
  // The budget's line names the rows, how many, and the clients it is for.
  std::string budget;
  for (std::size_t at = 0; at < r.err.size();) {
    const std::size_t end = r.err.find('\n', at);
    const std::string line = r.err.substr(at, end - at);
    if (line.find("budget") != std::string::npos) budget = line;
    at = end + 1;
  }
  EXPECT_NE(budget.find("5 lines"), std::string::npos) << budget;
  EXPECT_NE(budget.find("line 1"), std::string::npos) << budget;
  EXPECT_NE(budget.find("WeeChat"), std::string::npos) << budget;
  EXPECT_EQ(budget.find("last 0"), std::string::npos) << budget;
  // One line over it is said as one.
  run.drive.write("one.irc", noisyArt().substr(0, noisyArt().find('\n') + 1));
  const Converted one = runConvert({file("one.irc")});
  EXPECT_EQ(lineCount(one.err), 2u) << one.err;
  EXPECT_NE(one.err.find("1 line "), std::string::npos) << one.err;
}

TEST_F(ForChannels, TheDefaultBudgetIsSaidInTheHelp) {
  const std::string help = runConvert({"--help"}).out;
  EXPECT_NE(help.find("--line-budget N"), std::string::npos);
  EXPECT_NE(help.find("WeeChat"), std::string::npos);
  EXPECT_NE(help.find("irssi"), std::string::npos);
}

TEST_F(ForChannels, AnsiArtInATxtGetsAHint) {
  run.drive.write("piece.txt", "\x1b[0;1;31mHELLO\x1b[0m\r\n\x1b[44m  \x1b[0m\r\n");
  const Converted r = runConvert({file("piece.txt")});
  EXPECT_NE(r.err.find("--from ans"), std::string::npos) << r.err;
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  // IRC text that only holds an ESC somewhere gets none.
  run.drive.write("irc.txt", "\x03" "4\x1b[31mA\r\n");
  EXPECT_EQ(runConvert({file("irc.txt")}).err.find("--from ans"), std::string::npos);
  EXPECT_EQ(runConvert({"-q", file("piece.txt")}).err, "");
}

}  // namespace
}  // namespace ircpaint
