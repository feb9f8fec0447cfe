/*
 * Queues keys ahead of each prompt call, then compares the value returned, the rows on the
 * terminal and the bells rung. Tables drive the parameterised tests, while single tests cover
 * prompt texts, colours and unusual keys. A prompt returns once it has accepted an entry, so a
 * script with a refused entry goes on to a valid one. Two refusals are told apart by where the
 * next question lands: the line entry leaves the bad line, puts "Redo from start" on row 4 and
 * asks again on row 5, whereas a value or name out of bounds is asked again on row 2 of a cleared
 * screen.
 */
#include "prompts/prompts.h"

#include <functional>
#include <string>
#include <vector>

#include "entry_fixture.h"

namespace ircpaint {
namespace {

// ---- Art size ----------------------------------------------------------------

struct SizeCase {
  bool width;  // AskArtWidth, else AskArtHeight
  std::string entry;
  bool accepted;
  // Not used for a refused entry: the value expected then is the 5 typed as the second answer.
  float value;
};

// Names the case when a test fails. The prefix is needed because the same entry, such as "1",
// occurs for both width and height.
std::ostream& operator<<(std::ostream& os, const SizeCase& c) {
  return os << (c.width ? "width " : "height ") << '"' << c.entry << '"';
}

const SizeCase sizeCases[] = {
    {true, "1", true, 1},          {true, "70", true, 70},         {true, "35.5", true, 35.5f},
    {true, "70.000001", true, 70}, {true, "&H46", true, 70},       {true, "7E1", true, 70},
    {true, "0.99", false, 0},      {true, "70.4", false, 0},       {true, "70.5", false, 0},
    {true, "0", false, 0},         {true, "-5", false, 0},         {true, "", false, 0},
    {true, "70.000004", false, 0}, {true, "1E2", false, 0},        {false, "1", true, 1},
    {false, "15", true, 15},       {false, "15.01", false, 0},     {false, "16", false, 0},
    {false, "0.5", false, 0},
};

class SizePrompts : public EntryTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizePrompts, AcceptOnlyTheRange) {
  const SizeCase& c = GetParam();
  // After a refusal: the message's key, then a valid size.
  queue(typed(c.entry) + std::vector{keys::Enter, keys::ch('k')} + typed("5") + std::vector{keys::Enter});
  // An accepted entry ends the call at the first Enter, and the remaining keys are then not
  // needed.
  const float value = c.width ? AskArtWidth() : AskArtHeight();
  // Bells reach the terminal when the console is presented, so this has to come before they are
  // counted.
  presentConsole();
  if (c.accepted) {
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(run.terminal.bells(), 0);
  } else {
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(run.terminal.bells(), 1);  // the message's bell
    // Asked again on a cleared screen.
    EXPECT_EQ(shownRow(2), "? 5");
    EXPECT_EQ(shownRow(3), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SizePrompts, ::testing::ValuesIn(sizeCases));

TEST_F(EntryTest, SizePromptScreens) {
  struct Screen {
    std::function<float()> ask;
    std::string row1;
  };
  const Screen screens[] = {
      {AskArtWidth, "Input the width for your art: (Minimum: 1, Maximum:  70 )"},
      {AskArtHeight, "Input the height for your art: (Minimum: 1, Maximum:  15 )"},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.row1);
    // Drops the snapshot of the previous pass, so that the cursor row checked below belongs to
    // this prompt.
    snapshot.reset();
    // Colours unlike the prompt's own: finding 15 on 0 afterwards shows that the prompt does not
    // take over what its caller had set.
    setColors(4, 1);
    script(typed("3"));
    EXPECT_EQ(s.ask(), 3.0f);
    EXPECT_EQ(shownRow(1), s.row1);
    EXPECT_EQ(shownRow(2), "? 3");
    EXPECT_EQ(snapshot->row, 2);
    for (int column = 1; column <= static_cast<int>(s.row1.size()); ++column) {
      EXPECT_EQ(shownCell(1, column).fore, 15);
      EXPECT_EQ(shownCell(1, column).back, 0);
    }
    EXPECT_EQ(shownCell(2, 1).fore, 15);
    EXPECT_EQ(shownCell(2, 3).fore, 15);
  }
}

TEST_F(EntryTest, SizeOutOfRangeShowsTheMessage) {
  queue(typed("0.99") + std::vector{keys::Enter});
  std::string message;
  // The message is gone from the screen by the time the prompt returns, so it is read while the
  // prompt waits for a key. A row read is 80 characters even when blank, so the test for an empty
  // string lets the keys be typed once: one to leave the message, then a valid 9.
  run.terminal.onIdle = [&](testing_support::MemoryTerminal& t) {
    if (!message.empty()) return;
    message = t.rowText(12);
    t.type({keys::ch('k'), keys::ch('9'), keys::Enter});
  };
  EXPECT_EQ(AskArtWidth(), 9.0f);
  // 30 blanks, 18 characters and 32 blanks make up the full row of 80, so nothing else may stand
  // on row 12.
  EXPECT_EQ(message, std::string(30, ' ') + "Not a valid value!" + std::string(32, ' '));
  EXPECT_EQ(shownRow(1), "Input the width for your art: (Minimum: 1, Maximum:  70 )");
}

// "7x" is no number, so the line entry turns it down before the range test, and the refused line
// stays in view.
TEST_F(EntryTest, SizeEntryRefusedByTheLineEntryIsAskedOnTheSameScreen) {
  queue(typed("7x") + std::vector{keys::Enter} + typed("7") + std::vector{keys::Enter});
  EXPECT_EQ(AskArtHeight(), 7.0f);
  EXPECT_EQ(shownRow(2), "? 7x");
  EXPECT_EQ(shownRow(4), "Redo from start");
  EXPECT_EQ(shownRow(5), "? 7");
}

// ---- File name ---------------------------------------------------------------

TEST(FileNames, Validity) {
  // One to eight characters without a dot are valid. Blank, comma, code 0xE9 and even code 0 count
  // as ordinary characters; the last is built with a length because a literal "\0" would give an
  // empty string.
  const std::pair<std::string, int> names[] = {
      {"", 0},         {"a", 1},   {"abcdefgh", 1}, {"abcdefghi", 0}, {"a.b", 0}, {".", 0},
      {"art.", 0},     {"a b", 1}, {"a,b", 1},      {"\xE9", 1},      {std::string(1, '\0'), 1},
  };
  for (const auto& [name, valid] : names) EXPECT_EQ(IsValidFileName(name), valid) << name;
}

struct NameCase {
  std::string entry;
  std::string path;  // "" when asked again
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << '"' << c.entry << '"'; }

// Blanks around an unquoted entry are dropped, those inside it stay, and the case of letters is
// kept. Quotes carry a comma through the line entry and do not become part of the name.
const NameCase nameCases[] = {
    {"abcdefgh", "C:\\mirc\\abcdefgh.mrc"},
    {"abcdefghi", ""},
    {"", ""},
    {"a.b", ""},
    {".", ""},
    {"art.", ""},
    {"  art  ", "C:\\mirc\\art.mrc"},
    {"a b", "C:\\mirc\\a b.mrc"},
    {"Art", "C:\\mirc\\Art.mrc"},
    {"\"a,b\"", "C:\\mirc\\a,b.mrc"},
};

class FileNamePrompt : public EntryTest, public ::testing::WithParamInterface<NameCase> {};

// Unlike a size out of range, a bad name brings no message to dismiss, so the second name follows
// directly after the first Enter.
TEST_P(FileNamePrompt, AsksUntilTheNameIsValid) {
  const NameCase& c = GetParam();
  queue(typed(c.entry) + std::vector{keys::Enter} + typed("ok") + std::vector{keys::Enter});
  const Text path = AskFileName("mrc", "Saving");
  presentConsole();
  EXPECT_EQ(run.terminal.bells(), 0);  // no message, no bell
  if (!c.path.empty()) {
    EXPECT_EQ(path, c.path);
  } else {
    EXPECT_EQ(path, "C:\\mirc\\ok.mrc");
    EXPECT_EQ(shownRow(2), "? ok");  // on a cleared screen
    EXPECT_EQ(shownRow(3), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FileNamePrompt, ::testing::ValuesIn(nameCases));

// The name check would accept "a,b", but without quotes the comma splits the line into two values
// where one is asked for.
TEST_F(EntryTest, FileNameWithACommaIsRefusedByTheLineEntry) {
  queue(typed("a,b") + std::vector{keys::Enter} + typed("ok") + std::vector{keys::Enter});
  EXPECT_EQ(AskFileName("txt", "use in mIRC"), "C:\\mirc\\ok.txt");
  EXPECT_EQ(shownRow(2), "? a,b");
  EXPECT_EQ(shownRow(4), "Redo from start");
  EXPECT_EQ(shownRow(5), "? ok");
}

TEST_F(EntryTest, FileNamePromptScreens) {
  struct Screen {
    std::string extension, purpose;
  };
  const Screen screens[] = {{"mrc", "Saving"}, {"mrc", "Loading"}, {"txt", "use in mIRC"}};
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.purpose);
    setColors(4, 1);
    queue(typed("x") + std::vector{keys::Enter});
    EXPECT_EQ(AskFileName(s.extension, s.purpose), "C:\\mirc\\x." + s.extension);
    const std::string row1 = "Enter File Name for " + s.purpose + ": [8 Characters Max, No Extention!]";
    EXPECT_EQ(shownRow(1), row1);
    EXPECT_EQ(shownRow(2), "? x");
    // "Enter File Name for " takes 20 columns, so the purpose starts at column 21; "Saving" with
    // its 6 letters covers 21 to 26. Those columns are in colour 14, the rest of the row in 15.
    const int purposeFrom = 21, purposeTo = 20 + static_cast<int>(s.purpose.size());
    for (int column = 1; column <= static_cast<int>(row1.size()); ++column) {
      const bool purpose = column >= purposeFrom && column <= purposeTo;
      EXPECT_EQ(shownCell(1, column).fore, purpose ? 14 : 15) << column;
      EXPECT_EQ(shownCell(1, column).back, 0) << column;
    }
    for (int column = 1; column <= 3; ++column) EXPECT_EQ(shownCell(2, column).fore, 15);
    EXPECT_EQ(shownCell(25, 80).back, 0);  // the whole screen was cleared black
  }
}

// ---- Brush character -----------------------------------------------------

struct BrushCase {
  std::vector<Key> keys;
  std::string brush;
};

// Leading blanks are skipped unless quoted, and the first character left is the brush. An entry
// with nothing in it, such as blanks or a lone quote, gives an empty text and is not asked again.
const BrushCase brushCases[] = {
    {typed("abc"), "a"},
    {typed("   x"), "x"},
    {typed("\" \""), " "},
    {typed("\",\""), ","},
    {typed("\xE9"), "\xE9"},
    {typed("\""), ""},
    {{keys::ctrl('a')}, "\x01"},
    {{}, ""},
    {typed("   "), ""},
};

// Prints codes as numbers, because some keys have no readable character: "abc" shows as "keys 97
// 98 99".
std::ostream& operator<<(std::ostream& os, const BrushCase& c) {
  os << "keys";
  for (const Key& k : c.keys) os << ' ' << int(k.code);
  return os;
}

class BrushPrompt : public EntryTest, public ::testing::WithParamInterface<BrushCase> {};

TEST_P(BrushPrompt, GivesTheFirstCharacter) {
  const BrushCase& c = GetParam();
  queue(c.keys + std::vector{keys::Enter});
  EXPECT_EQ(AskBrushChar(), c.brush);
  EXPECT_EQ(shownRow(1), "Enter new ASCII paintbrush:");
  EXPECT_EQ(shownCell(1, 1).fore, 15);
  EXPECT_EQ(run.terminal.rowText(2, 1, 2), "? ");
}

INSTANTIATE_TEST_SUITE_P(Table, BrushPrompt, ::testing::ValuesIn(brushCases));

// The kind sets this key apart from a control key with the same code: picture(13) is a character
// to enter, not the end of the line.
Key picture(int code) { return Key{static_cast<std::uint8_t>(code), 0, terminal::KeyKind::Picture}; }

// Every control code's picture typed at the prompt is that code: shown in
// the line with its glyph, never acted on, never a blank or an editing key.
TEST_F(EntryTest, BrushPictureOfEachControlCodeIsThatCode) {
  // Code 127 is added by hand because it lies outside the loop's range of 1 to 31.
  std::vector<int> codes{127};
  for (int code = 1; code < 32; ++code) codes.push_back(code);
  for (const int code : codes) {
    SCOPED_TRACE(code);
    queue({picture(code), keys::ch('x'), keys::Enter});
    EXPECT_EQ(AskBrushChar(), std::string(1, static_cast<char>(code)));
    presentConsole();
    // The row text holds the code itself, so a picture that was acted on, or replaced by a blank,
    // would not match.
    EXPECT_EQ(run.terminal.rowText(2, 1, 4), "? " + std::string(1, static_cast<char>(code)) + "x");
    EXPECT_EQ(shownRow(1), "Enter new ASCII paintbrush:");
    EXPECT_EQ(run.terminal.cursorRow(), 3) << "the entry's own new line, no other";
    EXPECT_EQ(run.terminal.bells(), 0);
  }
}

// A character without a code beeps, as a key without a use does, and the
// line stays as it was.
TEST_F(EntryTest, BrushCharacterWithoutACodeBeeps) {
  const Key noCode{0, 0, terminal::KeyKind::NoCode};
  queue({noCode, keys::ch('y'), noCode, keys::Enter});
  EXPECT_EQ(AskBrushChar(), "y");
  EXPECT_EQ(run.terminal.bells(), 2);
}

// The pictures of tab, line feed and carriage return are characters in a
// text and no part of a number.
TEST_F(EntryTest, PicturesOfBlanksAreNoBlanks) {
  queue({picture(9), picture(10), keys::Enter});
  EXPECT_EQ(AskBrushChar(), "\t");
  // If the tab's picture were skipped like a blank, "1" and "5" would join to 15 at once. The
  // second entry is 15 as well, so the refusal shows in row 4 and not in the value returned.
  queue(typed("1") + std::vector{picture(9)} + typed("5") + std::vector{keys::Enter} + typed("15") +
        std::vector{keys::Enter});
  EXPECT_EQ(AskArtWidth(), 15.0f);
  EXPECT_EQ(shownRow(4), "Redo from start");
}

TEST_F(EntryTest, BrushUnquotedCommaIsRefused) {
  queue(typed(",") + std::vector{keys::Enter} + typed("q") + std::vector{keys::Enter});
  EXPECT_EQ(AskBrushChar(), "q");
  EXPECT_EQ(shownRow(4), "Redo from start");
}

}  // namespace
}  // namespace ircpaint
