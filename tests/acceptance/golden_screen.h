// Golden screens: what the editor shows at a checkpoint, kept as a readable
// text file (characters, colour maps, cursor) and compared with the screen
// of a live session.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/pty_session.h"

namespace ircpaint::testing_support::acceptance {

// The 80 x 25 PC screen as the terminal shows it in its top-left corner.
struct Screen {
  static constexpr int Rows = 25;
  static constexpr int Columns = 80;
  // One entry per row; characters as code points, colours as hex digits
  // 0..F, blinking cells as '*' (others '.').
  std::vector<std::u32string> chars;
  std::vector<std::string> fore;
  std::vector<std::string> back;
  std::vector<std::string> blink;
  bool cursorShown = false;
  int cursorRow = 0;
  int cursorColumn = 0;
};

// Reads the screen from the session. The report line's address depends on
// the build, so its digits are replaced by '#'.
Screen capture(const PtySession& session);

// The text form of a golden file, and back.
std::string formatScreen(const Screen& screen, const std::string& title);
std::optional<Screen> parseScreen(const std::string& text, std::string& error);

// A readable account of where the actual screen differs from the expected
// one within the rows the terminal shows; empty when they agree. Columns of
// a wider terminal must be blank, as must rows below the PC screen.
std::string differences(const Screen& expected, const Screen& actual, int shownRows);
std::string blankOutside(const PtySession& session);

// IRCPAINT_REGEN_GOLDEN=1: checkpoints write their golden files instead of
// comparing.
bool regenerating();
std::filesystem::path goldenDirectory();

class GoldenScreens {
 public:
  // terminal: how the session's terminal is described in failure messages.
  explicit GoldenScreens(std::string terminal) : terminal_(std::move(terminal)) {}

  // Waits until the session shows the checkpoint's golden screen (and, on
  // a larger terminal, nothing outside it); prints the differences at the
  // deadline. When regenerating: waits for the anchor and for the output to
  // settle, then writes the golden file.
  bool see(PtySession& session, const std::string& checkpoint,
           const PtySession::Predicate& anchor);

 private:
  std::string terminal_;
};

}  // namespace ircpaint::testing_support::acceptance
