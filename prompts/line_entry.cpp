// Line entry: "? ", a small line editor on the console, and the check of the
// finished line as one number or one text, with "Redo from start" until the
// line holds exactly one value.
#include "prompts/line_entry.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/number_parser.h"
#include "errors/errors.h"
#include "pc/pc_keys.h"
#include "terminal/terminal.h"

namespace ircpaint {

namespace {

constexpr std::size_t MaxLineLength = 255;
constexpr std::size_t MaxCollected = 16;
constexpr int Columns = terminal::ScreenColumns;
// The last row of the scroll region: row 25 holds the function-key line.
constexpr int LastScrollRow = terminal::ScreenRows - 1;

namespace scan = pc::scan;

enum class Action {
  Type,  // a character key
  Enter,
  Backspace,
  Del,
  Left,
  Right,
  Home,
  End,
  WordLeft,
  WordRight,
  CutToEnd,
  ClearLine,
  ToggleInsert,
  Tab,
  FunctionKeyLine,
  Break,
  OverwriteOnly,     // sets overwrite mode, nothing else (Ctrl+J)
  Ignore,            // no effect at all, no beep
  Beep,
};

bool isBeepingScan(std::uint8_t s) {
  using namespace ircpaint::pc::scan;
  return s == Ctrl2 || s == Tab ||  // Ctrl+2, Shift+Tab
         (s >= AltQ && s <= AltP) || (s >= AltA && s <= AltL) || (s >= AltZ && s <= AltM) ||
         s == Up || s == PgUp || s == Down || s == PgDn ||
         (s >= ShiftF1 && s <= AltF10) ||  // F1..F10 with Shift, Ctrl or Alt
         s == CtrlPrtSc || s == CtrlPgDn || s == CtrlHome ||
         (s >= Alt1 && s <= AltEquals) ||  // Alt with the digit row
         s == CtrlPgUp ||
         (s >= ShiftF11 && s <= AltF12);  // F11, F12 with Shift, Ctrl or Alt
}

Action actionOf(terminal::Key key) {
  // A control code's picture types the code; a character without a code is
  // a key that cannot be used.
  if (key.kind == terminal::KeyKind::Picture) return Action::Type;
  if (key.kind == terminal::KeyKind::NoCode) return Action::Beep;
  if (key.code == 0) {
    switch (key.scan) {
      case scan::CtrlBreak: return Action::Break;
      case scan::Home: return Action::Home;
      case scan::Left: return Action::Left;
      case scan::Right: return Action::Right;
      case scan::End: return Action::End;
      case scan::Ins: return Action::ToggleInsert;
      case scan::Del: return Action::Del;
      case scan::CtrlLeft: return Action::WordLeft;
      case scan::CtrlRight: return Action::WordRight;
      case scan::CtrlEnd: return Action::CutToEnd;
      default: return isBeepingScan(key.scan) ? Action::Beep : Action::Ignore;
    }
  }
  switch (key.code) {
    case 2: return Action::WordLeft;    // Ctrl+B
    case 3: return Action::Break;       // Ctrl+C
    case 5: return Action::CutToEnd;    // Ctrl+E
    case 6: return Action::WordRight;   // Ctrl+F
    case 7: return Action::Beep;        // Ctrl+G
    case 8: return Action::Backspace;   // Ctrl+H
    case 9: return Action::Tab;         // Ctrl+I
    case 10: return Action::OverwriteOnly;  // Ctrl+J
    case 11: return Action::Home;       // Ctrl+K
    case 12: return Action::Beep;       // Ctrl+L
    case 13: return Action::Enter;      // Ctrl+M
    case 14: return Action::End;        // Ctrl+N
    case 18: return Action::ToggleInsert;  // Ctrl+R
    case 20: return Action::FunctionKeyLine;  // Ctrl+T
    case 21: return Action::ClearLine;  // Ctrl+U
    case 27: return Action::ClearLine;  // Esc
    case 28: return Action::Right;      // Ctrl+backslash
    case 29: return Action::Left;       // Ctrl+right bracket
    case 30: return Action::Beep;       // Ctrl+6
    case 31: return Action::Beep;       // Ctrl+minus
    default: return Action::Type;       // 1, 4, 15..17, 19, 22..26 and 32..255
  }
}

// The keys that move the cursor within the line.
bool movesCursor(Action a) {
  switch (a) {
    case Action::Left:
    case Action::Right:
    case Action::Home:
    case Action::End:
    case Action::WordLeft:
    case Action::WordRight:
      return true;
    default:
      return false;
  }
}

// Whether the key leaves insert mode before it acts.
bool setsOverwrite(Action a) {
  return movesCursor(a) || a == Action::Enter || a == Action::CutToEnd || a == Action::ClearLine ||
         a == Action::OverwriteOnly;
}

bool isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// An edited line: its characters, and for each whether it was typed as a
// control code's picture (1) or by its key (0). A picture is never a blank.
struct EditedLine {
  Text chars;
  std::string pictures;
};

// The line being edited and where it stands on the screen.
class LineEditor {
 public:
  LineEditor() : anchorRow_(cursorRow()), anchorColumn_(cursorColumn()) {}

  // Edits until Enter; leaves the console at column 1 of the row below the
  // line.
  EditedLine run() {
    placeCursor();
    for (;;) {
      if (pending_.empty()) {
        setCursorShape(insert_ ? terminal::CursorShape::HalfBlock : terminal::CursorShape::Underline);
      }
      const terminal::Key key = waitKey();
      setCursorShape(terminal::CursorShape::Hidden);
      const Action action = actionOf(key);
      if (action == Action::Type) {
        // Keys typed ahead are put in together, with one redraw.
        pending_.push_back(static_cast<char>(key.code));
        pendingPictures_.push_back(key.kind == terminal::KeyKind::Picture ? 1 : 0);
        if (pending_.size() >= MaxCollected || !keyWaiting()) putPending();
        continue;
      }
      putPending();
      if (setsOverwrite(action)) insert_ = false;
      if (act(action)) break;
    }
    finishLine();
    return EditedLine{line_, pictures_};
  }

 private:
  // Carries out one editing key; true for Enter.
  bool act(Action action) {
    if (movesCursor(action)) {
      move(action);
      return false;
    }
    switch (action) {
      case Action::Enter:
        pos_ = line_.size();
        placeCursor();
        return true;
      case Action::Backspace:
      case Action::Del:
      case Action::CutToEnd:
      case Action::ClearLine:
        remove(action);
        break;
      case Action::ToggleInsert:
        insert_ = !insert_;
        break;
      case Action::Tab:
        typeSpaces(8 - pos_ % 8);
        break;
      case Action::FunctionKeyLine:
        toggleFunctionKeyLine();
        break;
      case Action::Break:
        pos_ = line_.size();
        placeCursor();
        stopOnBreak();
        break;
      case Action::Beep:
        beep();
        break;
      default:  // a typed key, Ctrl+J, a key without effect
        break;
    }
    return false;
  }

  // The keys that move the cursor in the line; Right at its end types a
  // space.
  void move(Action action) {
    switch (action) {
      case Action::Left:
        if (pos_ > 0) --pos_;
        break;
      case Action::Right:
        if (pos_ >= line_.size()) {
          typeSpaces(1);
          return;
        }
        ++pos_;
        break;
      case Action::Home:
        pos_ = 0;
        break;
      case Action::End:
        pos_ = line_.size();
        break;
      case Action::WordLeft:
        while (pos_ > 0 && !isWordChar(line_[pos_ - 1])) --pos_;
        while (pos_ > 0 && isWordChar(line_[pos_ - 1])) --pos_;
        break;
      case Action::WordRight:
        while (pos_ < line_.size() && isWordChar(line_[pos_])) ++pos_;
        while (pos_ < line_.size() && !isWordChar(line_[pos_])) ++pos_;
        break;
      default:
        return;
    }
    placeCursor();
  }

  // The keys that take characters out of the line.
  void remove(Action action) {
    switch (action) {
      case Action::Backspace:
        if (line_.empty()) return;
        if (pos_ > 0) --pos_;
        erase(pos_, 1);
        break;
      case Action::Del:
        if (pos_ >= line_.size()) return;
        erase(pos_, 1);
        break;
      case Action::CutToEnd:
        if (pos_ >= line_.size()) return;
        erase(pos_, line_.size() - pos_);
        break;
      case Action::ClearLine:
        erase(0, line_.size());
        pos_ = 0;
        break;
      default:
        return;
    }
    redraw(pos_);
  }

  // Puts the collected characters in as one, or refuses them all with one
  // beep when the line cannot hold them.
  void putPending() {
    if (pending_.empty()) return;
    const std::string chars = std::move(pending_);
    const std::string pictures = std::move(pendingPictures_);
    pending_.clear();
    pendingPictures_.clear();
    const std::size_t length = insert_ ? line_.size() + chars.size()
                                       : std::max(line_.size(), pos_ + chars.size());
    if (length > MaxLineLength) {
      beep();
      return;
    }
    put(chars, pictures);
  }

  // Spaces as the space bar would type them; those that do not fit are
  // refused with one beep.
  void typeSpaces(std::size_t count) {
    std::size_t room = MaxLineLength - line_.size();
    if (!insert_) room += line_.size() - pos_;
    const std::size_t fit = std::min(count, room);
    if (fit > 0) put(std::string(fit, ' '), std::string(fit, 0));
    if (fit < count) beep();
  }

  void put(const std::string& chars, const std::string& pictures) {
    const std::size_t from = pos_;
    if (insert_) {
      line_.insert(pos_, chars);
      pictures_.insert(pos_, pictures);
    } else {
      const std::size_t over = std::min(chars.size(), line_.size() - pos_);
      line_.replace(pos_, over, chars);
      pictures_.replace(pos_, over, pictures);
    }
    pos_ += chars.size();
    redraw(from);
  }

  void erase(std::size_t from, std::size_t count) {
    line_.erase(from, count);
    pictures_.erase(from, count);
  }

  // The screen cell of a position in the line.
  int rowOf(std::size_t index) const {
    return anchorRow_ + static_cast<int>((static_cast<std::size_t>(anchorColumn_ - 1) + index) / Columns);
  }
  int columnOf(std::size_t index) const {
    return static_cast<int>((static_cast<std::size_t>(anchorColumn_ - 1) + index) % Columns) + 1;
  }

  // Moves the console cursor onto the cell of a position, scrolling when that
  // cell would lie below the scroll region.
  void moveTo(std::size_t index) {
    if (rowOf(index) > LastScrollRow) {
      moveCursor(LastScrollRow, 1);
      writeText(Text(1, '\n'), WriteEnding::Stay);
      --anchorRow_;
    }
    moveCursor(static_cast<std::int16_t>(rowOf(index)), static_cast<std::int16_t>(columnOf(index)));
  }

  // Writes one character, following the line up when the console scrolls.
  void writeAt(std::size_t index, char c) {
    const int expected = rowOf(index);
    writeGlyph(static_cast<std::uint8_t>(c));
    if (cursorRow() < expected) anchorRow_ -= expected - cursorRow();
  }

  // Rewrites the line from a position to its end, blanks what it no longer
  // covers and puts the cursor back.
  void redraw(std::size_t from) {
    const std::size_t shownEnd = std::max(shown_, line_.size());
    if (from < shownEnd) {
      moveTo(from);
      for (std::size_t i = from; i < shownEnd; ++i) writeAt(i, i < line_.size() ? line_[i] : ' ');
    }
    shown_ = line_.size();
    placeCursor();
  }

  // The cursor stands on the cell of pos_. Past column 80 the console would
  // leave it beyond the row; the character under it (or a space at the end)
  // is written there so the cursor reaches the next row, and it steps back.
  void placeCursor() {
    moveTo(pos_);
    if (columnOf(pos_) == 1 && (pos_ > 0 || anchorColumn_ > Columns)) {
      writeAt(pos_, pos_ < line_.size() ? line_[pos_] : ' ');
      moveCursor(static_cast<std::int16_t>(rowOf(pos_)), 1);
    }
  }

  // The next output begins at column 1 of the row below the line.
  void finishLine() {
    setCursorShape(terminal::CursorShape::Hidden);
    if (columnOf(line_.size()) == 1 && (!line_.empty() || anchorColumn_ > Columns)) {
      // The line filled its last row: the cursor already stands below it.
      moveCursor(static_cast<std::int16_t>(rowOf(line_.size())), 1);
    } else {
      moveCursor(static_cast<std::int16_t>(rowOf(line_.size())),
                 static_cast<std::int16_t>(columnOf(line_.size())));
      writeText(Text(), WriteEnding::NewLine);
    }
  }

  std::string line_;
  std::string pictures_;  // as EditedLine's
  std::string pending_;
  std::string pendingPictures_;
  std::size_t pos_ = 0;
  std::size_t shown_ = 0;  // cells the line covers on the screen
  bool insert_ = false;
  int anchorRow_;
  int anchorColumn_;
};

// Writes "? " and reads one edited line.
EditedLine readLine() {
  writeText("? ", WriteEnding::Stay);
  LineEditor editor;
  return editor.run();
}

bool isBlank(const EditedLine& line, std::size_t i) {
  const char c = line.chars[i];
  return (c == ' ' || c == '\t' || c == '\n') && !line.pictures[i];
}

std::size_t skipBlanks(const EditedLine& line, std::size_t i) {
  while (i < line.chars.size() && isBlank(line, i)) ++i;
  return i;
}

// The number rules take tab, line feed and carriage return for blanks; the
// picture of one is no part of a number.
bool holdsPictureOfBlank(const EditedLine& line) {
  for (std::size_t i = 0; i < line.chars.size(); ++i) {
    const char c = line.chars[i];
    if (line.pictures[i] && (c == '\t' || c == '\n' || c == '\r')) return true;
  }
  return false;
}

// The answer to a refused line; the next entry row follows it.
void refuseLine(NumberRefusal why) {
  writeText(Text(), WriteEnding::NewLine);
  if (why == NumberRefusal::Overflow) writeText(Text(errorText(ErrorCode::Overflow)), WriteEnding::NewLine);
  if (why == NumberRefusal::TypeMismatch) writeText(Text(errorText(ErrorCode::TypeMismatch)), WriteEnding::NewLine);
  writeText("Redo from start", WriteEnding::NewLine);
}

}  // namespace

float readNumberEntry() {
  for (;;) {
    const EditedLine line = readLine();
    const ParsedNumber n = parseNumberText(line.chars, 0, NumberTarget::SingleReal);
    if (n.refusal != NumberRefusal::None) {
      refuseLine(n.refusal);
    } else if (skipBlanks(line, n.next) != line.chars.size() || holdsPictureOfBlank(line)) {
      refuseLine(NumberRefusal::None);
    } else {
      return n.single;
    }
  }
}

Text readTextEntry() {
  for (;;) {
    const EditedLine entry = readLine();
    const Text& line = entry.chars;
    std::size_t i = skipBlanks(entry, 0);
    Text text;
    if (i < line.size() && line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      const std::size_t stop = close == Text::npos ? line.size() : close;
      text = line.substr(i + 1, stop - (i + 1));
      i = close == Text::npos ? line.size() : close + 1;
    } else {
      const std::size_t comma = line.find(',', i);
      const std::size_t stop = comma == Text::npos ? line.size() : comma;
      text = line.substr(i, stop - i);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      i = stop;
    }
    if (skipBlanks(entry, i) == line.size()) return text;
    refuseLine(NumberRefusal::None);
  }
}

}  // namespace ircpaint
