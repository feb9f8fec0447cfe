// Placeholder until the console model lands.
#include "screen/console.h"

#include "platform/process.h"

namespace ircpaint {

namespace {
platform::ScreenCells cells{};
int row = 1, column = 1, fore = 7, back = 0;
bool fkeys = false;
}  // namespace

void clearScreen() {}
void setColors(std::int16_t f, std::int16_t b) { fore = f; back = b; }
void moveCursor(std::int16_t r, std::int16_t c) { row = r; column = c; }
void writeText(const Text&, WriteEnding) {}
void writeNumber(std::int16_t, WriteEnding) {}
void writeFormatted(const Text&, const std::vector<FormatItem>&, WriteEnding) {}
void beep() {}
Text pollKey() {
  presentConsole();
  auto key = platform::process().terminal->takeKey(false);
  if (!key) return "";
  if (key->code != 0) return Text(1, static_cast<char>(key->code));
  return "";
}
void ResetScreen() {}
platform::Key waitKey() {
  presentConsole();
  return platform::process().terminal->takeKey(true).value_or(platform::Key{});
}
bool keyWaiting() { return platform::process().terminal->keyWaiting(); }
void setCursorShape(platform::CursorShape) {}
int cursorRow() { return row; }
int cursorColumn() { return column; }
void toggleFunctionKeyLine() { fkeys = !fkeys; }
bool functionKeyLineOn() { return fkeys; }
Text numberText(std::int16_t value) {
  Text t = value < 0 ? "-" : " ";
  t += std::to_string(value < 0 ? -static_cast<int>(value) : value);
  return t + " ";
}
void startConsole() { row = column = 1; fore = 7; back = 0; fkeys = false; }
platform::Frame consoleFrame() {
  platform::Frame f;
  f.cells = &cells;
  f.cursorRow = row;
  f.cursorColumn = column;
  return f;
}
void presentConsole() { platform::process().terminal->present(consoleFrame()); }
const platform::ScreenCells& consoleCells() { return cells; }
int currentForeground() { return fore; }
int currentBackground() { return back; }
void teletypeWrite(std::string_view) {}
void discardTypedKeys() { platform::process().terminal->discardKeys(); }

}  // namespace ircpaint
