// The console model: the 25 x 80 cells, the logical cursor, the colours, the
// write rules and the key texts. The terminal only ever sees whole frames.
#include "screen/console.h"

#include <algorithm>
#include <array>

#include "base/digits.h"
#include "errors/errors.h"
#include "pc/pc_keys.h"
#include "process/process.h"

namespace ircpaint {

namespace {

using ircpaint::terminal::ScreenCell;

constexpr int Rows = terminal::ScreenRows;
constexpr int Columns = terminal::ScreenColumns;
// Rows 1..ScrollRows move on a scroll; the bottom row never does.
constexpr int ScrollRows = 24;
// Column past the last one: the line is full.
constexpr int FullColumn = Columns + 1;
constexpr int TabWidth = 8;
// The function-key line on the bottom row: the numbers of F1..F10, each at
// the start of its field (F1 in column 1, F10 in columns 73 and 74).
constexpr int FunctionKeys = 10;
constexpr int FunctionKeyField = 8;

struct ConsoleState {
  terminal::ScreenCells cells;
  int row = 1;
  int column = 1;
  std::int16_t fore = 7;
  std::int16_t back = 0;
  // What written, cleared and scrolled-in cells receive (its ch is unused).
  ScreenCell attribute{32, 7, 0, false};
  bool functionKeyLine = false;
  int bells = 0;
  bool cleared = false;
  ScreenCell clearedTo{32, 7, 0, false};
  terminal::CursorShape shape = terminal::CursorShape::Hidden;
};

ConsoleState con;

// The codes that writes act on instead of showing.
constexpr std::array<bool, 256> actedOn = [] {
  std::array<bool, 256> a{};
  for (int c : {7, 9, 10, 11, 12, 13, 28, 29, 30, 31}) a[c] = true;
  return a;
}();

// The extended keys that pollKey reports, by scan code: the ones the PC
// gave the program as a two-character key text (a 0, then the scan code),
// ranges with holes as the PC had them. Any other extended key, and
// Ctrl+Break, is used up and gives nothing, so a key text is never one the
// program could not have seen.
constexpr std::array<bool, 256> reportedScan = [] {
  std::array<bool, 256> a{};
  auto range = [&a](int from, int to) {
    for (int s = from; s <= to; ++s) a[s] = true;
  };
  using namespace ircpaint::pc::scan;
  range(Ctrl2, Ctrl2);
  range(Tab, AltP);
  range(AltA, AltL);
  range(AltZ, AltM);
  range(F1, F10);
  range(Home, PgUp);
  range(Left, Left);
  range(Right, Right);
  range(End, AltF12);
  return a;
}();

ScreenCell blankCell() {
  ScreenCell c = con.attribute;
  c.ch = 32;
  return c;
}

void blankRows(int first, int last) {
  const ScreenCell blank = blankCell();
  for (int r = first; r <= last; ++r) con.cells[r - 1].fill(blank);
}

// One row down; from the last row of the scroll region (or the row below
// it) rows 1..24 scroll up and the cursor stays on row 24.
void lineFeed() {
  if (con.row == Rows) con.row = ScrollRows;
  if (con.row == ScrollRows) {
    std::copy(con.cells.begin() + 1, con.cells.begin() + ScrollRows, con.cells.begin());
    blankRows(ScrollRows, ScrollRows);
  } else {
    ++con.row;
  }
}

void newLine() {
  con.column = 1;
  lineFeed();
}

void showChar(std::uint8_t code) {
  if (con.column == FullColumn) newLine();
  ScreenCell c = con.attribute;
  c.ch = code;
  con.cells[con.row - 1][con.column - 1] = c;
  ++con.column;
}

void actOn(std::uint8_t code) {
  switch (code) {
    case 7:
      beep();
      break;
    case 9:
      do {
        showChar(32);
      } while ((con.column - 1) % TabWidth != 0);
      break;
    case 10:
    case 13:
      newLine();
      break;
    case 11:
      con.row = 1;
      con.column = 1;
      break;
    case 12:
      blankRows(1, ScrollRows);
      con.row = 1;
      con.column = 1;
      break;
    case 28:
      // A full line (column 81) counts as its last column here.
      if (con.column < Columns) {
        ++con.column;
      } else if (con.row <= ScrollRows - 1) {
        ++con.row;
        con.column = 1;
      }
      break;
    case 29:
      if (con.column > 1) {
        --con.column;
      } else if (con.row >= 2 && con.row <= ScrollRows) {
        --con.row;
        con.column = Columns;
      }
      break;
    case 30:
      if (con.row >= 2 && con.row <= ScrollRows) --con.row;
      break;
    case 31:
      if (con.row <= ScrollRows - 1) ++con.row;
      break;
    default:
      break;
  }
}

void putCode(std::uint8_t code) {
  if (actedOn[code]) {
    actOn(code);
  } else {
    showChar(code);
  }
}

// Writes the characters one by one, but a run of shown characters that fits
// on the line goes in as one block.
void putCodes(const char* bytes, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    const auto code = static_cast<std::uint8_t>(bytes[i]);
    if (actedOn[code]) {
      actOn(code);
      ++i;
      continue;
    }
    if (con.column == FullColumn) newLine();
    auto& line = con.cells[con.row - 1];
    ScreenCell c = con.attribute;
    while (i < length && con.column <= Columns) {
      const auto next = static_cast<std::uint8_t>(bytes[i]);
      if (actedOn[next]) break;
      c.ch = next;
      line[con.column - 1] = c;
      ++con.column;
      ++i;
    }
  }
}

void putBlanks(int count) {
  for (int i = 0; i < count; ++i) showChar(32);
}

void applyEnding(WriteEnding ending) {
  switch (ending) {
    case WriteEnding::Stay:
      break;
    case WriteEnding::NewLine:
      newLine();
      break;
    case WriteEnding::NextZone: {
      const int blanks = ZoneWidth - (con.column - 1) % ZoneWidth;
      if (FullColumn - con.column >= blanks + ZoneWidth) {
        putBlanks(blanks);
      } else {
        newLine();
      }
      break;
    }
  }
}

void hideCursor() { con.shape = terminal::CursorShape::Hidden; }

// The fit rule and the characters of a text, without its ending.
void writeFitted(const char* bytes, std::size_t length) {
  hideCursor();
  if (con.column != 1 && length > static_cast<std::size_t>(FullColumn - con.column)) newLine();
  putCodes(bytes, length);
}

// Width of the field that starts at pos, 0 when none does: a run of "#", or
// a backslash, blanks and a backslash.
std::size_t fieldWidthAt(const Text& format, std::size_t pos, bool& numeric) {
  if (format[pos] == '#') {
    numeric = true;
    std::size_t end = pos;
    while (end < format.size() && format[end] == '#') ++end;
    return end - pos;
  }
  if (format[pos] == '\\') {
    std::size_t end = pos + 1;
    while (end < format.size() && format[end] == ' ') ++end;
    if (end < format.size() && format[end] == '\\') {
      numeric = false;
      return end - pos + 1;
    }
  }
  return 0;
}

bool hasField(const Text& format) {
  bool numeric = false;
  for (std::size_t p = 0; p < format.size(); ++p) {
    if (fieldWidthAt(format, p, numeric) != 0) return true;
  }
  return false;
}

// Plain characters from pos up to the next field or the end; returns where
// it stopped.
std::size_t writePlain(const Text& format, std::size_t pos) {
  bool numeric = false;
  while (pos < format.size() && fieldWidthAt(format, pos, numeric) == 0) {
    putCode(static_cast<std::uint8_t>(format[pos]));
    ++pos;
  }
  return pos;
}

void writeNumericField(std::int16_t value, std::size_t width) {
  const Digits digits = digitsOf(value);
  const std::size_t length = digits.length;
  if (length <= width) {
    putBlanks(static_cast<int>(width - length));
  } else {
    // Too wide for the field: the mark, then the number in full. This holds
    // however far it overruns (only "-32768" in a one-position field needs
    // more than four extra), so no digit is ever lost.
    putCode('%');
  }
  putCodes(digits.text, length);
}

void writeTextField(const Text& text, std::size_t width) {
  const std::size_t shown = std::min(text.size(), width);
  putCodes(text.data(), shown);
  putBlanks(static_cast<int>(width - shown));
}

}  // namespace

Text charText(std::int16_t code) {
  if (code < 0 || code > 255) stopWithError(ErrorCode::IllegalFunctionCall);
  return Text(1, static_cast<char>(code));
}

Text repeatChar(std::int16_t count, const Text& text) {
  if (count < 0 || text.empty()) stopWithError(ErrorCode::IllegalFunctionCall);
  return Text(static_cast<std::size_t>(count), text[0]);
}

void clearScreen() {
  hideCursor();
  blankRows(1, ScrollRows);
  if (con.functionKeyLine) {
    blankRows(Rows, Rows);
    auto& line = con.cells[Rows - 1];
    ScreenCell c = con.attribute;
    for (int key = 1; key <= FunctionKeys; ++key) {
      const Digits number = digitsOf(key);
      for (std::size_t i = 0; i < number.length; ++i) {
        c.ch = static_cast<std::uint8_t>(number.text[i]);
        line[static_cast<std::size_t>((key - 1) * FunctionKeyField) + i] = c;
      }
    }
  } else {
    blankRows(Rows, Rows);
  }
  con.row = 1;
  con.column = 1;
  con.cleared = true;
  con.clearedTo = blankCell();
}

void setColors(std::int16_t fore, std::int16_t back) {
  if (fore < 0 || fore > 31 || back < 0 || back > 15) stopWithError(ErrorCode::IllegalFunctionCall);
  con.fore = fore;
  con.back = back;
  con.attribute.fore = static_cast<std::uint8_t>(fore % 16);
  // The PC shows only 0..7 behind a glyph; iCE colours give it all 16.
  con.attribute.back = static_cast<std::uint8_t>(back % (process::current().iceColours ? 16 : 8));
  con.attribute.blink = fore >= 16;
}

void moveCursor(std::int16_t row, std::int16_t column) {
  const int lastRow = con.functionKeyLine ? Rows - 1 : Rows;
  if (row < 1 || row > lastRow || column < 1 || column > Columns) {
    stopWithError(ErrorCode::IllegalFunctionCall);
  }
  con.row = row;
  con.column = column;
}

void writeText(const Text& text, WriteEnding ending) {
  writeFitted(text.data(), text.size());
  applyEnding(ending);
}

void writeNumber(std::int16_t value, WriteEnding ending) {
  const Digits text = numberTextOf(value);
  writeFitted(text.text, text.length);
  applyEnding(ending);
}

void writeFormatted(const Text& format, const std::vector<FormatItem>& items, WriteEnding ending) {
  hideCursor();
  if (!items.empty() && !hasField(format)) stopWithError(ErrorCode::IllegalFunctionCall);
  std::size_t pos = 0;
  for (const FormatItem& item : items) {
    // Plain characters up to the next field, from the start again when the
    // format has run out of fields.
    pos = writePlain(format, pos);
    if (pos == format.size()) pos = writePlain(format, 0);
    bool numeric = false;
    const std::size_t width = fieldWidthAt(format, pos, numeric);
    if (numeric) {
      const auto* number = std::get_if<std::int16_t>(&item);
      if (!number) stopWithError(ErrorCode::TypeMismatch);
      writeNumericField(*number, width);
    } else {
      const auto* text = std::get_if<Text>(&item);
      if (!text) stopWithError(ErrorCode::TypeMismatch);
      writeTextField(*text, width);
    }
    pos += width;
  }
  writePlain(format, pos);
  applyEnding(ending);
}

void writeGlyph(std::uint8_t code) {
  hideCursor();
  showChar(code);
}

void beep() { ++con.bells; }

Text pollKey() {
  presentConsole();
  const auto key = process::current().terminal->takeKey(false);
  if (!key) return Text();
  if (key->code != 0) return Text(1, static_cast<char>(key->code));
  if (reportedScan[key->scan]) {
    Text t(2, '\0');
    t[1] = static_cast<char>(key->scan);
    return t;
  }
  // Ctrl+Break and the extended keys not reported are used up and give
  // nothing; the next waiting key is left for the next call, so each call
  // still takes at most one key.
  return Text();
}

void ResetScreen() {
  setColors(15, 0);
  clearScreen();
}

terminal::Key waitKey() {
  presentConsole();
  auto* terminal = process::current().terminal;
  std::optional<terminal::Key> key;
  while (!key) key = terminal->takeKey(true);
  return *key;
}

bool keyWaiting() {
  presentConsole();
  return process::current().terminal->keyWaiting();
}

void setCursorShape(terminal::CursorShape shape) { con.shape = shape; }

int cursorRow() { return con.row; }
int cursorColumn() { return con.column; }

void toggleFunctionKeyLine() { con.functionKeyLine = !con.functionKeyLine; }
bool functionKeyLineOn() { return con.functionKeyLine; }

void startConsole() {
  con = ConsoleState{};
  const ScreenCell found{32, 7, 0, false};
  for (auto& line : con.cells) line.fill(found);
}

terminal::Frame consoleFrame() {
  terminal::Frame f;
  f.cells = &con.cells;
  f.cursorRow = con.row;
  f.cursorColumn = con.column;
  f.cursorShape = con.shape;
  f.bells = con.bells;
  f.cleared = con.cleared;
  f.clearedTo = con.clearedTo;
  return f;
}

void presentConsole() {
  process::current().terminal->present(consoleFrame());
  con.bells = 0;
  con.cleared = false;
}

int currentForeground() { return con.fore; }
int currentBackground() { return con.back; }

void teletypeWrite(std::string_view bytes) {
  hideCursor();
  for (const char ch : bytes) {
    const auto code = static_cast<std::uint8_t>(ch);
    if (code == 13) {
      con.column = 1;
    } else if (code == 10) {
      // Down one row, the column kept.
      lineFeed();
    } else {
      putCode(code);
    }
  }
}

void discardTypedKeys() { process::current().terminal->discardKeys(); }

}  // namespace ircpaint
