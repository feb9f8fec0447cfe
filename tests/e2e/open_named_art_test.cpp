// `ircpaint NAME`: the art a command line names opens at once, as @ loads
// it, without the greeting and the size prompts; a name the drive cannot
// open is refused before the terminal is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_walk.h"
#include "support/program_run.h"
#include "support/pty_session.h"

namespace ircpaint::testing_support {
namespace {

constexpr int ArtWidth = 9;
constexpr int ArtHeight = 4;

// An art of every kind of cell: colours 0..15 on 0..15, letters, blocks,
// line characters and a control code's glyph, as an art file holds it.
std::string artFile() {
  const int chars[] = {'A', 'z', 219, 177, 205, 1, 130, '#', 32};
  std::string text = std::to_string(ArtWidth) + "," + std::to_string(ArtHeight) + "\r\n";
  for (int y = 1; y <= ArtHeight; ++y) {
    for (int x = 1; x <= ArtWidth; ++x) {
      text += std::to_string((x + 3 * y) % 16) + "," + std::to_string((x * y) % 16) + "," +
              std::to_string(chars[(x + y) % 9]) + "\r\n";
    }
  }
  return text;
}

// The frame with the art in it and the status panel.
bool sameArt(const PtySession& a, const PtySession& b, std::string& where) {
  std::vector<int> rows;
  for (int row = 1; row <= ArtHeight + 2; ++row) rows.push_back(row);
  for (int row = 20; row <= 23; ++row) rows.push_back(row);
  for (int row : rows) {
    const int columns = row <= ArtHeight + 2 ? ArtWidth + 2 : 80;
    for (int column = 1; column <= columns; ++column) {
      const ShownCell x = a.cell(row, column);
      const ShownCell y = b.cell(row, column);
      if (x.ch != y.ch || x.fore != y.fore || x.back != y.back || x.blink != y.blink) {
        where = "row " + std::to_string(row) + " column " + std::to_string(column) + "\n" + a.dump() + b.dump();
        return false;
      }
    }
  }
  return true;
}

bool artShown(const PtySession& s) { return editorOnScreen(s) && s.hasText(1, ArtWidth + 2, "╗"); }

PtyOptions withArguments(const TempDrive& drive, std::vector<std::string> arguments) {
  PtyOptions o;
  o.drive = &drive;
  o.argv = {IRCPAINT_BINARY};
  o.argv.insert(o.argv.end(), arguments.begin(), arguments.end());
  return o;
}

TEST(OpenNamedArt, EverySpellingOpensTheArtAsTheLoadKeyDoes) {
  TempDrive drive;
  drive.write("Logo.mrc", artFile());

  // The art as @ loads it into a new art of another size.
  PtyOptions plain;
  plain.drive = &drive;
  PtySession loaded(plain);
  ASSERT_TRUE(walkToEditor(loaded, "20", "10"));
  ASSERT_TRUE(fileCommand(loaded, "@", "logo"));
  ASSERT_TRUE(loaded.waitFor("the loaded art", artShown));
  ASSERT_TRUE(loaded.waitForQuiet());

  for (const std::string name : {"logo", "LOGO", "logo.mrc", "Logo.MRC", "C:\\mirc\\logo.mrc", "c:\\MIRC\\LOGO.mrc"}) {
    SCOPED_TRACE(name);
    PtySession s(withArguments(drive, {name}));
    ASSERT_TRUE(s.waitFor("the named art", artShown));
    ASSERT_TRUE(s.waitForQuiet());
    std::string where;
    EXPECT_TRUE(sameArt(s, loaded, where)) << where;
    EXPECT_EQ(s.output().find("Please be sure"), std::string::npos) << "no greeting";
    EXPECT_EQ(s.output().find("Input the width"), std::string::npos) << "no size prompt";
    // The art is the editor's own from here on: the brush paints on it.
    s.type("z");
    ASSERT_TRUE(s.waitFor("the brush painted", [](const PtySession& p) { return p.hasColours(2, 2, 1, 0, 7); }))
        << s.dump();
    s.type("q");
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.promptBelowProblems(), "");
  }
  // --ice goes beside the name.
  PtySession ice(withArguments(drive, {"logo", "--ice"}));
  ASSERT_TRUE(ice.waitFor("the named art", artShown));
  EXPECT_TRUE(ice.hasText(21, 20, "iCE colours")) << ice.dump();
}

// The message @ would give, on standard error before the terminal is
// touched, and status 1.
TEST(OpenNamedArt, ANameTheDriveCannotOpenIsRefusedBeforeTheTerminal) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"nothere"}, "ircpaint: nothere: File doesn't exist!\n"},
      {{"C:\\other\\logo.mrc"}, "ircpaint: C:\\other\\logo.mrc: File doesn't exist!\n"},
      {{"logo.txt"}, "ircpaint: logo.txt: File doesn't exist!\n"},
      {{"a*b"}, "ircpaint: a*b: Bad file name\n"},
      {{"a+b"}, "ircpaint: a+b: Bad file name\n"},
      {{"€"}, "ircpaint: €: File doesn't exist!\n"},
      // After "--" a name may start with "-".
      {{"--", "--help"}, "ircpaint: --help: File doesn't exist!\n"},
  };
  TempDrive drive;
  drive.write("logo.mrc", artFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    PtySession s(withArguments(drive, c.arguments));
    EXPECT_EQ(s.waitForExit(), 1);
    EXPECT_EQ(s.stderrBytes(), c.message);
    EXPECT_EQ(s.output(), "") << "nothing goes to the terminal";
    EXPECT_TRUE(s.termiosAsAtStart());
  }
}

// A file that opens but holds no art gets the load's own message; the
// start then goes on as without a name.
TEST(OpenNamedArt, AFileWithoutArtGivesTheLoadsMessageAndTheUsualStart) {
  TempDrive drive;
  drive.write("empty.mrc", "0,0\r\n");
  PtySession s(withArguments(drive, {"empty"}));
  ASSERT_TRUE(s.waitForRowContaining(12, "Not a valid art file!")) << s.dump();
  s.type("x");
  ASSERT_TRUE(s.waitFor("the greeting", greetingOnScreen));
  ASSERT_TRUE(walkToEditor(s, "4", "2") || editorOnScreen(s));
}

}  // namespace
}  // namespace ircpaint::testing_support
