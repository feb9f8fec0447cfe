// Runs a program (the editor by default) on a pseudo-terminal and reads the
// screen back through libvterm, for end-to-end tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/program_run.h"

struct VTerm;
struct VTermScreen;

namespace ircpaint::testing_support {

// The characters of a UTF-8 text; a cut-off last character keeps its bits.
std::u32string decodeUtf8(std::string_view s);

// What a terminal sends for the keys the editor knows.
namespace pty_keys {
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view CtrlC = "\x03";
inline constexpr std::string_view Esc = "\x1b";
inline constexpr std::string_view Backspace = "\x7f";
inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Right = "\x1b[C";
inline constexpr std::string_view Left = "\x1b[D";
}  // namespace pty_keys

struct PtyOptions {
  // Program and arguments; empty runs the editor binary.
  std::vector<std::string> argv;
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";
  // COLORTERM is left unset unless given.
  std::optional<std::string> colorTerm;
  // Further variables: a value sets it, nullopt removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // Drive C: shared with another session or the test; null gives the
  // session a drive of its own.
  const TempDrive* drive = nullptr;
  // Standard output goes to a file instead of the terminal; /dev/tty and
  // standard input stay the terminal.
  bool redirectStdout = false;
  // The terminal reads the program's bytes as ISO-8859-1 characters instead
  // of UTF-8 (line drawing and the other sequences as before).
  bool latin1 = false;
};

// One cell as the terminal shows it, colours as PC numbers 0..15.
struct ShownCell {
  char32_t ch = U' ';
  int fore = 7;
  int back = 0;
  bool blink = false;
  bool bold = false;
  // The terminal's default colours (no colour was asked for).
  bool defaultFore = true;
  bool defaultBack = true;
};

class PtySession {
 public:
  using Predicate = std::function<bool(const PtySession&)>;
  static constexpr std::chrono::milliseconds DefaultDeadline{10000};

  explicit PtySession(PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Typing: the bytes go to the terminal as if typed.
  void type(std::string_view bytes);

  // Pumps the program's output into the screen until the predicate holds;
  // records a test failure with the screen dump when the deadline passes or
  // the program can no longer change the screen.
  bool waitFor(std::string_view what, const Predicate& predicate,
               std::chrono::milliseconds deadline = DefaultDeadline);
  // Shorthands: the text (UTF-8) stands at the place / anywhere on the row.
  bool waitForText(int row, int column, std::string_view utf8,
                   std::chrono::milliseconds deadline = DefaultDeadline);
  bool waitForRowContaining(int row, std::string_view utf8,
                            std::chrono::milliseconds deadline = DefaultDeadline);
  // Waits for the program to end; the exit status, or 128 + the signal that
  // ended it. Records a failure and gives nullopt at the deadline.
  std::optional<int> waitForExit(std::chrono::milliseconds deadline = DefaultDeadline);
  // Whether the program ends within the time; no failure when it does not.
  bool endsWithin(std::chrono::milliseconds time);
  // Takes in whatever output is waiting, without waiting for more.
  void pumpWaiting();
  // Takes in the program's output until none has come for the quiet time
  // and it sleeps (or the program has ended), so what comes afterwards is
  // its answer to what the test does next. False when it is still writing
  // or running at the deadline.
  bool waitForQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                    std::chrono::milliseconds deadline = DefaultDeadline);
  // Hangs the terminal up: closes the master side.
  void closeMaster();
  // Sends a signal to the program (only while it runs).
  void sendSignal(int signal);
  // Gives the terminal a new size, as a terminal window does when it is
  // resized: the program gets SIGWINCH.
  void resize(int rows, int columns);
  // Shows the bytes as if another program on the terminal wrote them (a
  // shell while the program is stopped).
  void drawOver(std::string_view bytes);
  // The program is stopped (by SIGTSTP or SIGSTOP).
  bool stopped() const;
  // The program neither runs nor waits for a processor or a device (it
  // sleeps, is stopped or has ended).
  bool asleep() const;
  // The terminal is in raw mode: no line editing, echo or signal keys.
  bool terminalRaw() const;
  bool running() const { return !exitStatus_.has_value(); }
  // The program's process id, for reading its figures from /proc.
  pid_t pid() const { return pid_; }
  std::optional<int> exitStatus() const { return exitStatus_; }

  // The screen, rows and columns from 1.
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  ShownCell cell(int row, int column) const;
  // The CP437 code of the shown character, if it has one.
  std::optional<std::uint8_t> cp437At(int row, int column) const;
  // The row's characters as UTF-8 (columns from..to).
  std::string rowText(int row, int from = 1, int to = 0) const;
  // The row as CP437 bytes; characters without a code give '?'.
  std::string cp437Row(int row, int from = 1, int to = 0) const;
  bool hasText(int row, int column, std::string_view utf8) const;
  // Every cell of the text has these colours.
  bool hasColours(int row, int column, int count, int fore, int back) const;
  int cursorRow() const;
  int cursorColumn() const;
  // The last row that shows something (a character, or a background other
  // than black); 0 when none does.
  int lastRowInUse() const;
  // Once the program has ended: a shell's prompt ("$ ", written as a shell
  // would) lands at the start of the line below the last row in use. What
  // is wrong, empty when nothing is.
  std::string promptBelowProblems();
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }
  // The last cursor style asked for (ESC [ n SP q); 0 is the terminal's own.
  int cursorStyle() const { return cursorStyle_; }
  int bells() const { return bells_; }
  // The whole screen as text, with its colour maps, for failure messages.
  std::string dump() const;

  // Everything the program wrote to the terminal.
  std::size_t bytesWritten() const { return output_.size(); }
  const std::string& output() const { return output_; }
  // The files standing for standard output (when redirected) and error.
  std::string stdoutBytes() const;
  std::string stderrBytes() const;

  // Problems with the terminal as the program left it (empty when none):
  // cursor hidden, auto-wrap left off, modes left on, terminal settings not
  // restored, colours not reset.
  std::string restoreProblems() const;
  // The terminal's settings are exactly those it started with (all flags,
  // the control characters and the speeds).
  bool termiosAsAtStart() const;

  const TempDrive& drive() const { return *drive_; }
  // $XDG_STATE_HOME of the program, a folder of the session's own.
  std::filesystem::path stateFolder() const { return filesDir_ / "state"; }

 private:
  void start(const PtyOptions& options);
  // Waits up to the timeout for output or the program's end.
  void pump(std::chrono::milliseconds timeout);
  void readMaster();
  void reap(bool block);
  void scanModes();
  bool finished() const;
  // The process's state letter in /proc (S, R, T...); 0 once it has ended.
  char processState() const;
  friend struct PtyCallbacks;

  std::unique_ptr<TempDrive> ownDrive_;
  const TempDrive* drive_ = nullptr;
  std::filesystem::path filesDir_;
  std::filesystem::path stdoutPath_;
  std::filesystem::path stderrPath_;
  int rows_ = 25;
  int columns_ = 80;
  bool latin1_ = false;
  int master_ = -1;
  int pidfd_ = -1;
  pid_t pid_ = -1;
  bool masterDone_ = false;
  std::optional<int> exitStatus_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  std::size_t scanned_ = 0;
  std::map<int, bool> privateModes_;
  bool keypadApplication_ = false;
  bool cursorVisible_ = true;
  int cursorShape_ = 0;
  int cursorStyle_ = 0;
  int bells_ = 0;
  bool haveStartTermios_ = false;
  std::string startTermios_;
  unsigned startLflag_ = 0;
  unsigned startIflag_ = 0;
  unsigned startOflag_ = 0;
};

// PC colour number of an SGR palette index 0..15 (ANSI order).
int pcColourOfAnsi(int index);
// Nearest PC colour to an RGB colour, on the VGA palette.
int pcColourOfRgb(int red, int green, int blue);

}  // namespace ircpaint::testing_support
