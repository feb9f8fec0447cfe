// The way every pty test reaches the editor: the greeting, its key, the two
// size prompts, the editor's screen.
#pragma once

#include <string>
#include <string_view>

#include "support/pty_session.h"

namespace ircpaint::testing_support {

inline const std::string GreetingText = "Please be sure NumLock is on!";
inline const std::string WidthPromptText = "Input the width for your art:";
inline const std::string HeightPromptText = "Input the height for your art:";
inline const std::string HitAnyKeyText = "Hit any key to return to system";

// The greeting stands in the middle of the screen.
bool greetingOnScreen(const PtySession& s);
// The editor's status panel stands under the frame.
bool editorOnScreen(const PtySession& s);

// From the start to the editor with an art of the typed size; false (with
// the test failure of the wait) when a screen did not come.
bool walkToEditor(PtySession& s, std::string_view width, std::string_view height);

// A file command: its key, its name prompt, the name and Enter; false when
// the prompt did not come.
bool fileCommand(PtySession& s, std::string_view key, std::string_view name);

// The error stop's wait ignores keys typed during its pause, so keys are
// typed until one ends it; false when none did.
bool endStopWithKeys(PtySession& s);

}  // namespace ircpaint::testing_support
