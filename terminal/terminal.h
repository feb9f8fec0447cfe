// The seam between the console model and a real or simulated terminal.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace ircpaint::terminal {

constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;

// One character cell of the PC text screen.
struct ScreenCell {
  std::uint8_t ch = 32;    // code-page-437 code
  std::uint8_t fore = 7;   // 0..15
  std::uint8_t back = 0;   // 0..7; 0..15 with iCE colours
  bool blink = false;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// Indexed [row - 1][column - 1].
using ScreenCells = std::array<std::array<ScreenCell, ScreenColumns>, ScreenRows>;

enum class CursorShape { Hidden, Underline, HalfBlock };

// What the console asks the terminal to show.
struct Frame {
  const ScreenCells* cells = nullptr;
  int cursorRow = 1;      // 1..25
  int cursorColumn = 1;   // 1..81 (81: the line is full)
  CursorShape cursorShape = CursorShape::Hidden;
  int bells = 0;          // bells rung since the last frame
  bool cleared = false;   // the whole screen was cleared since the last frame
  ScreenCell clearedTo{};       // the blank cell of the last clear
};

// Where a key came from, beyond its code and scan code.
enum class KeyKind : std::uint8_t {
  Pc,       // a key of the PC keyboard
  Picture,  // a character the screen draws for a code below 32 or 127 (☺ for
            // 1, ♪ for 13, ⌂ for 127), typed or pasted: always that
            // character, never the control key of its code
  NoCode,   // a character the PC character set has no code for (€, 😀): no
            // key can be made of it ({0, 0} otherwise)
};

// A key as the PC keyboard reports it. Extended keys have code 0 and their
// scan code; Ctrl+Break is {0, 0}.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  KeyKind kind = KeyKind::Pc;
  friend bool operator==(const Key&, const Key&) = default;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Brings the terminal up to date with the frame; writes nothing when
  // nothing changed.
  virtual void present(const Frame& frame) = 0;
  // Takes the oldest waiting key. With wait it blocks until a key comes.
  // Without, it answers at once when a key waits; otherwise it sleeps until
  // a byte, a signal or the end of a lone Esc comes (the frame presented
  // before it already shows everything a key did, and without a key the
  // next frame is the same again), and may then answer that no key waits.
  virtual std::optional<Key> takeKey(bool wait) = 0;
  virtual bool keyWaiting() = 0;
  // Throws away every key typed so far, including bytes not yet decoded.
  virtual void discardKeys() = 0;
  // A short fixed pause (the error stop's, before it waits for a key).
  virtual void pause(std::chrono::milliseconds length) = 0;
  // The program is ending: show the last frame, put the terminal's cursor
  // at the start of the line below the rows in use, so that what the shell
  // writes next stands under the picture, and give the terminal back as it
  // was found.
  virtual void finish(const Frame& frame) = 0;
};

// Thrown from a terminal operation when the terminal has gone away (hang-up,
// end of input, an I/O error) or the process was told to end (SIGTERM,
// SIGHUP). terminalAlive is true when the terminal can still be restored.
struct TerminalGone {
  bool terminalAlive = false;
};

}  // namespace ircpaint::terminal
