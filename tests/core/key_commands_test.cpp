/*
 * Checks single keys given to HandleKey against the editor's global brush state. Each round resets
 * the canvas, sets the art's size and a full brush, sends one key, then compares a snapshot of all
 * the brush globals with the brush expected. Comparing everything also catches a key that changes
 * a field it should leave alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "canvas/canvas.h"
#include "core/editor.h"

namespace ircpaint {
namespace {

// A copy of the brush globals as one value. The tables fill it by position, so the order of the
// fields must stay as it is: column, row, fore, back, character, mode, pen.
struct Brush {
  std::int16_t x, y, fore, back, chr, mode, down;
  friend bool operator==(const Brush&, const Brush&) = default;
};

Brush current() { return {brushX, brushY, brushFore, brushBack, brushChar, brushMode, brushDown}; }

void setBrush(const Brush& b) {
  brushX = b.x;
  brushY = b.y;
  brushFore = b.fore;
  brushBack = b.back;
  brushChar = b.chr;
  brushMode = b.mode;
  brushDown = b.down;
}

// Lets a failed EXPECT_EQ print both brushes field by field. It has to stay in the same namespace
// as Brush for GoogleTest to find it.
std::ostream& operator<<(std::ostream& os, const Brush& b) {
  return os << "(x " << b.x << ", y " << b.y << ", fore " << b.fore << ", back " << b.back
            << ", char " << b.chr << ", mode " << b.mode << ", pen " << b.down << ")";
}

// One key press with the art's size and the brush before and after it. Some cases start out of
// range: in art 10 wide, "4" from column 11 lands on 10, but from column 30 it lands on 1.
// Character 200 likewise goes to 0 with either "," or ".".
struct KeyCase {
  const char* what;
  std::int16_t width, height;
  Brush before;
  std::string key;
  Brush after;
};

// Every single-key command that needs no prompt, with its wrap-around edges.
const KeyCase keyCases[] = {
    {"6 on the last column", 10, 5, {10, 3, 0, 15, 32, 3, 0}, "6", {1, 3, 0, 15, 32, 3, 0}},
    {"4 on column 1", 10, 5, {1, 3, 0, 15, 32, 3, 0}, "4", {10, 3, 0, 15, 32, 3, 0}},
    {"8 on row 1", 10, 5, {4, 1, 0, 15, 32, 3, 0}, "8", {4, 5, 0, 15, 32, 3, 0}},
    {"2 on the last row", 10, 5, {4, 5, 0, 15, 32, 3, 0}, "2", {4, 1, 0, 15, 32, 3, 0}},
    {"9 top right", 10, 5, {10, 1, 0, 15, 32, 3, 0}, "9", {1, 5, 0, 15, 32, 3, 0}},
    {"7 top left", 10, 5, {1, 1, 0, 15, 32, 3, 0}, "7", {10, 5, 0, 15, 32, 3, 0}},
    {"1 bottom left", 10, 5, {1, 5, 0, 15, 32, 3, 0}, "1", {10, 1, 0, 15, 32, 3, 0}},
    {"3 bottom right", 10, 5, {10, 5, 0, 15, 32, 3, 0}, "3", {1, 1, 0, 15, 32, 3, 0}},
    {"3 inside", 10, 5, {4, 2, 0, 15, 32, 3, 0}, "3", {5, 3, 0, 15, 32, 3, 0}},
    {"4 on a 1-wide art", 1, 5, {1, 2, 0, 15, 32, 3, 0}, "4", {1, 2, 0, 15, 32, 3, 0}},
    {"6 on a 1-wide art", 1, 5, {1, 2, 0, 15, 32, 3, 0}, "6", {1, 2, 0, 15, 32, 3, 0}},
    {"8 on a 1-high art", 10, 1, {3, 1, 0, 15, 32, 3, 0}, "8", {3, 1, 0, 15, 32, 3, 0}},
    {"2 on a 1-high art", 10, 1, {3, 1, 0, 15, 32, 3, 0}, "2", {3, 1, 0, 15, 32, 3, 0}},
    {"6 outside a narrower art", 10, 5, {30, 2, 0, 15, 32, 3, 0}, "6", {1, 2, 0, 15, 32, 3, 0}},
    {"4 outside a narrower art", 10, 5, {30, 2, 0, 15, 32, 3, 0}, "4", {1, 2, 0, 15, 32, 3, 0}},
    {"4 from column 11", 10, 5, {11, 2, 0, 15, 32, 3, 0}, "4", {10, 2, 0, 15, 32, 3, 0}},
    {"6 from column 11", 10, 5, {11, 2, 0, 15, 32, 3, 0}, "6", {1, 2, 0, 15, 32, 3, 0}},
    {"8 keeps the outside column", 10, 5, {30, 2, 0, 15, 32, 3, 0}, "8", {30, 1, 0, 15, 32, 3, 0}},
    {"2 keeps the outside column", 10, 5, {30, 2, 0, 15, 32, 3, 0}, "2", {30, 3, 0, 15, 32, 3, 0}},
    {"+ on 15", 10, 5, {1, 1, 15, 15, 32, 3, 0}, "+", {1, 1, 0, 15, 32, 3, 0}},
    {"- on 0", 10, 5, {1, 1, 0, 15, 32, 3, 0}, "-", {1, 1, 15, 15, 32, 3, 0}},
    {"* on 15", 10, 5, {1, 1, 0, 15, 32, 3, 0}, "*", {1, 1, 0, 0, 32, 3, 0}},
    {"/ on 0", 10, 5, {1, 1, 0, 0, 32, 3, 0}, "/", {1, 1, 0, 15, 32, 3, 0}},
    {". on 127", 10, 5, {1, 1, 0, 15, 127, 3, 0}, ".", {1, 1, 0, 15, 0, 3, 0}},
    {", on 0", 10, 5, {1, 1, 0, 15, 0, 3, 0}, ",", {1, 1, 0, 15, 127, 3, 0}},
    {", on 200", 10, 5, {1, 1, 0, 15, 200, 3, 0}, ",", {1, 1, 0, 15, 0, 3, 0}},
    {". on 200", 10, 5, {1, 1, 0, 15, 200, 3, 0}, ".", {1, 1, 0, 15, 0, 3, 0}},
    {"a from 3", 10, 5, {1, 1, 0, 15, 32, 3, 0}, "a", {1, 1, 0, 15, 32, 1, 0}},
    {"a from 1", 10, 5, {1, 1, 0, 15, 32, 1, 0}, "a", {1, 1, 0, 15, 32, 2, 0}},
    {"z lowers", 10, 5, {1, 1, 0, 15, 32, 3, 0}, "z", {1, 1, 0, 15, 32, 3, 1}},
    {"z lifts", 10, 5, {1, 1, 0, 15, 32, 3, 1}, "z", {1, 1, 0, 15, 32, 3, 0}},
};

TEST(HandleKey, CommandsStepAndWrap) {
  // The size and brush are set after the reset, so nothing it does to them can reach the case. A
  // failure is reported under the case's name and the loop goes on.
  for (const KeyCase& c : keyCases) {
    resetCanvas();
    artWidth = c.width;
    artHeight = c.height;
    setBrush(c.before);
    HandleKey(c.key);
    EXPECT_EQ(current(), c.after) << c.what;
  }
}

TEST(HandleKey, OtherKeysDoNothing) {
  // "A" and "Z" are here because their small letters are commands. The two keys that begin with a
  // null character need their length given, or the string would end before it began.
  const std::string others[] = {"",  "5", "0", "A", "Z", "Q", "q", "b", " ", "\r", "\x1b",
                                std::string("\0H", 2), std::string("\0P", 2), "\x08"};
  for (const std::string& key : others) {
    resetCanvas();
    artWidth = 10;
    artHeight = 5;
    // No field is at an end of its range and the pen is down, so a stray step, mode change or lift
    // would show.
    const Brush before{4, 3, 2, 9, 65, 2, 1};
    setBrush(before);
    HandleKey(key);
    // The length is printed too, since several of these keys are empty or invisible in the output.
    EXPECT_EQ(current(), before) << "key of " << key.size() << " characters: " << key;
  }
}

}  // namespace
}  // namespace ircpaint
