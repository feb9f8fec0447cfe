// The editor in a locale whose character set is latin-1: the frame comes
// from the terminal's line-drawing set, other glyphs in latin-1, and latin-1
// keys arrive as their code-page-437 codes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/editor_walk.h"
#include "support/latin1_locale.h"
#include "support/pty_session.h"

namespace ircpaint::testing_support {
namespace {

PtyOptions latin1Options(const Latin1Locale& locale) {
  PtyOptions o;
  o.latin1 = true;
  for (const auto& [name, value] : locale.environment()) o.environment.emplace_back(name, value);
  return o;
}

TEST(LocaleEndToEnd, Latin1DrawsLinesWithTheLineSetAndTypesLatin1) {
  const Latin1Locale locale;
  if (!locale.whyNot().empty()) GTEST_SKIP() << locale.whyNot();
  PtySession s(latin1Options(locale));
  ASSERT_TRUE(walkToEditor(s, "2", "1"));
  // The double-line frame, drawn with the line-drawing set's single lines.
  ASSERT_TRUE(s.waitForText(1, 1, "┌──┐"));
  EXPECT_TRUE(s.hasText(2, 1, "│  │<"));
  EXPECT_TRUE(s.hasText(3, 1, "└──┘"));
  EXPECT_NE(s.output().find("\x1b(0lqqk"), std::string::npos);

  // é typed in latin-1 is the brush character 130, shown and saved as such.
  s.type("?");
  ASSERT_TRUE(s.waitForText(1, 1, "Enter new ASCII paintbrush:"));
  s.type("\xE9\r");
  ASSERT_TRUE(s.waitForText(20, 20, "Brush:é"));
  s.type("zz");
  ASSERT_TRUE(s.waitForText(2, 1, "│é │<"));
  s.type("!");
  ASSERT_TRUE(s.waitForRowContaining(1, "Enter File Name for Saving"));
  s.type("pic\r");
  ASSERT_TRUE(s.waitForText(1, 1, "┌──┐"));
  s.type("q");
  ASSERT_EQ(s.waitForExit(), 0);
  const std::string art = s.drive().read("pic.mrc");
  EXPECT_NE(art.find(" 130 \r\n"), std::string::npos) << art;

  // No UTF-8 reached the terminal: the one byte outside ASCII is latin-1 é.
  for (const char c : s.output()) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ASSERT_EQ(c, '\xE9');
    }
  }
  const std::string& out = s.output();
  EXPECT_GT(out.rfind("\x1b(B"), out.rfind("\x1b(0")) << "the terminal is left in its text set";
  EXPECT_EQ(s.restoreProblems(), "");
}

}  // namespace
}  // namespace ircpaint::testing_support
