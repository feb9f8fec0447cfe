/*
 * Runs ShowMessage on the fixture's terminal and reads back the cells, bells, colours, cursor and
 * key queue it leaves. Keys are queued before the call, because it returns only once a key ends
 * its wait. The cases cover the whole screen, the centring, the keys that count, and texts too
 * long to place.
 */
#include "screen/message.h"

#include <gtest/gtest.h>

#include "console_fixture.h"

namespace ircpaint {
namespace {

namespace keys = testing_support::keys;
using ircpaint::terminal::ScreenCell;

using MessageTest = ConsoleFixture;

TEST_F(MessageTest, GreetingScreen) {
  // Leftovers from earlier screens must go.
  setColors(2, 3);
  // 200 characters cover two and a half rows of 80, so leftovers lie well outside the two message
  // lines checked below.
  writeText(std::string(200, 'x'));
  run.terminal.type("k");
  ShowMessage("Please be sure NumLock is on!");

  const std::string text = "Please be sure NumLock is on!";
  const std::string prompt = "[Press any key!]";
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const ScreenCell& got = run.terminal.cell(r, c);
      // The start column is 40 minus half the length, rounded down: 29 characters give 40 - 14 =
      // 26 and end at 54.
      if (r == 12 && c >= 26 && c <= 54) {
        EXPECT_EQ(got, (ScreenCell{static_cast<std::uint8_t>(text[c - 26]), 4, 7, false})) << c;
      } else if (r == 14 && c >= 32 && c <= 47) {
        EXPECT_EQ(got, (ScreenCell{static_cast<std::uint8_t>(prompt[c - 32]), 7, 0, false})) << c;
      } else {
        // ASSERT ends the test at the first stray cell instead of reporting up to 2000 of them.
        ASSERT_EQ(got.ch, ' ') << r << "," << c;
        ASSERT_EQ(got.back, 0) << r << "," << c;
      }
    }
  }
  EXPECT_EQ(run.terminal.bells(), 1);
  EXPECT_EQ(run.terminal.keysQueued(), 0u) << "the key is used up";
  EXPECT_EQ(currentForeground(), 7);
  EXPECT_EQ(currentBackground(), 0);
  EXPECT_EQ(cursorRow(), 15);
  EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(MessageTest, CentredOnColumn40) {
  const std::pair<std::string, int> cases[] = {
      {"Not a valid value!", 31},
      {"File doesn't exist!", 31},
      {"Use command /play C:\\mirc\\a.txt to use art!", 19},
      {"Use command /play C:\\mirc\\abcdefgh.txt to use art!", 15},
  };
  for (const auto& [text, column] : cases) {
    SCOPED_TRACE(text);
    run.terminal.type("k");
    ShowMessage(text);
    const int last = column + static_cast<int>(text.size()) - 1;
    EXPECT_EQ(run.terminal.rowText(12, column, last), text);
    // The cells on either side stay on background 0, so the coloured bar is exactly as long as the
    // text.
    EXPECT_EQ(run.terminal.cell(12, column - 1).back, 0);
    EXPECT_EQ(run.terminal.cell(12, last + 1).back, 0);
  }
}

TEST_F(MessageTest, WhichKeysEndTheWait) {
  // A key typed ahead ends it at once, after the screen was shown.
  run.terminal.type("a");
  ShowMessage("Hello");
  EXPECT_EQ(run.terminal.rowText(12, 38, 42), "Hello");
  EXPECT_EQ(run.terminal.keysQueued(), 0u);

  // An extended key ends it; Ctrl+Break and unreported keys do not.
  run.terminal.type({keys::CtrlBreak, terminal::Key{0, 76}, keys::Up, terminal::Key{'n', 49}});
  ShowMessage("Hello");
  // The first two keys are swallowed, Up ends the wait, and 'n' stays queued.
  EXPECT_EQ(run.terminal.keysQueued(), 1u);
  run.terminal.discardKeys();
  run.terminal.type({keys::F1, terminal::Key{'n', 49}});
  ShowMessage("Hello");
  EXPECT_EQ(run.terminal.keysQueued(), 1u) << "only the first key is used up";

  // With no key at all the wait goes on until the terminal goes away.
  run.terminal.discardKeys();
  EXPECT_THROW(ShowMessage("Hello"), terminal::TerminalGone);
}

TEST_F(MessageTest, TooLongATextStopsWithError5) {
  // 80 characters would start at 40 - 40 = 0, left of column 1; 79 would still start at 1.
  EXPECT_TRUE(stops([] { ShowMessage(std::string(80, 'x')); }));
  EXPECT_TRUE(screenShows("Illegal function call in module"));
  resetStop();
  // 70000 is also more than a 16-bit length can hold.
  EXPECT_TRUE(stops([] { ShowMessage(std::string(70000, 'x')); }));
}

}  // namespace
}  // namespace ircpaint
