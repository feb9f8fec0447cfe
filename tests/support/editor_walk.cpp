/*
 * Steps a pty session through the program's screens, typing only after the expected text shows, so
 * no key is sent ahead of the prompt that takes it. When an awaited screen does not come, the wait
 * itself has recorded the test failure, and the function just returns false.
 */
#include "support/editor_walk.h"

#include <chrono>

namespace ircpaint::testing_support {

bool greetingOnScreen(const PtySession& s) { return s.hasText(12, 26, GreetingText); }

bool editorOnScreen(const PtySession& s) { return s.hasText(20, 1, "Brush Location") && s.hasText(21, 1, "X:"); }

bool walkToEditor(PtySession& s, std::string_view width, std::string_view height) {
  if (!s.waitFor("the greeting", greetingOnScreen)) return false;
  s.type("x");
  if (!s.waitForText(1, 1, WidthPromptText)) return false;
  s.type(width);
  s.type(pty_keys::Enter);
  if (!s.waitForText(1, 1, HeightPromptText)) return false;
  s.type(height);
  s.type(pty_keys::Enter);
  return s.waitFor("the editor", editorOnScreen);
}

bool fileCommand(PtySession& s, std::string_view key, std::string_view name) {
  s.type(key);
  if (!s.waitForText(1, 1, "Enter File Name for")) return false;
  s.type(name);
  s.type(pty_keys::Enter);
  return true;
}

bool endStopWithKeys(PtySession& s) {
  // A key every quarter second, for as long as any other wait's deadline.
  const auto end = std::chrono::steady_clock::now() + PtySession::DefaultDeadline;
  while (std::chrono::steady_clock::now() < end) {
    s.type("x");
    // This wait records no test failure, so the caller has to check the result. It returns early
    // when the program ends.
    if (s.endsWithin(std::chrono::milliseconds(250))) return true;
  }
  return false;
}

}  // namespace ircpaint::testing_support
