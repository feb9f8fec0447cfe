// The text console: a 25 x 80 colour character screen with a logical cursor,
// a scroll region of rows 1..24 and a keyboard queue. Everything the program
// draws, and every key it reads, goes through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/text.h"
#include "terminal/terminal.h"

namespace ircpaint {

// An item of writeFormatted: a number or a text.
using FormatItem = std::variant<std::int16_t, Text>;

void clearScreen();
void setColors(std::int16_t fore, std::int16_t back);
void moveCursor(std::int16_t row, std::int16_t column);
void writeText(const Text& text, WriteEnding ending = WriteEnding::NewLine);
void writeNumber(std::int16_t value, WriteEnding ending = WriteEnding::NewLine);
void writeFormatted(const Text& format, const std::vector<FormatItem>& items,
                    WriteEnding ending = WriteEnding::NewLine);
// Shows the glyph of any code 0..255 at the cursor, as a shown character
// is written (a full line first starts a new one), the codes that writes
// act on included: the control codes typed into line entry show so.
void writeGlyph(std::uint8_t code);
void beep();
Text pollKey();
void ResetScreen();
terminal::Key waitKey();
bool keyWaiting();
void setCursorShape(terminal::CursorShape shape);

int cursorRow();
int cursorColumn();
// Ctrl+T in line entry flips the function-key line on row 25.
void toggleFunctionKeyLine();
bool functionKeyLineOn();

// The one-character text of a code 0..255; any other code is error 5.
Text charText(std::int16_t code);
// count copies of the first character of text; a negative count or an empty
// text is error 5.
Text repeatChar(std::int16_t count, const Text& text);

// Console lifecycle and the error stop's needs.
// Takes the screen over as found: colours 7 on 0, cursor at row 1, column 1.
void startConsole();
// Brings the terminal up to date with the model.
void presentConsole();
// The frame the terminal is asked to show (cells, cursor, pending bells).
terminal::Frame consoleFrame();
int currentForeground();
int currentBackground();
// Writes bytes as a teletype would: each character on its own (no fit
// rule), CR to column 1, LF one row down, scrolling rows 1..24.
void teletypeWrite(std::string_view bytes);
// Throws away every key typed ahead.
void discardTypedKeys();

}  // namespace ircpaint
