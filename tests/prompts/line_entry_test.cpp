/*
 * Feeds scripted keys to readTextEntry and readNumberEntry on an in-memory terminal and checks the
 * screen, cursor, bells and returned value. Keys go into the terminal before the entry starts;
 * when they run out, the idle hook records a snapshot of the cursor and then types the keys that
 * end the entry. The snapshot therefore shows the state while editing, and the rows and cursor
 * read after the call show the state once the entry is over. The tests go from single editing keys
 * through wrapping, scrolling and the 255 character limit to breaks and the check of the finished
 * line.
 */
#include "prompts/line_entry.h"

#include <string>
#include <vector>

#include "entry_fixture.h"

namespace ircpaint {
namespace {

using Shape = terminal::CursorShape;
constexpr Shape U = Shape::Underline;  // overwrite mode
constexpr Shape H = Shape::HalfBlock;  // insert mode

// One row of the key table: the keys to type and what they must leave behind. With n characters
// typed on row 1 and no movement the cursor is in column 3 + n, so "abc" gives 6.
struct EditCase {
  const char* what;
  std::vector<Key> keys;
  // Blanks at the end are cut before the comparison, so cases about typed spaces add an x after
  // them or rely on the cursor column.
  std::string line;  // as shown after "? ", without trailing blanks
  int column;        // of the cursor on row 1 (the line starts in column 3)
  Shape shape;
  int bells;
};

// GoogleTest prints a parameter through this operator when a case fails; it must stay in the
// namespace of EditCase to be found.
std::ostream& operator<<(std::ostream& os, const EditCase& c) { return os << c.what; }

const std::vector<EditCase>& editCases() {
  using namespace ircpaint::testing_support::keys;
  // The + joins two key vectors, so even a single key is wrapped in std::vector{}. Tab goes to the
  // next multiple of 8 in the line, not on the screen: after "abc" it types 5 spaces, x lands at
  // offset 8 and the cursor stands in column 3 + 9 = 12.
  static const std::vector<EditCase> cases = {
      {"characters are typed", typed("abc"), "abc", 6, U, 0},
      {"overwrite replaces", typed("abcdef") + std::vector{Home} + typed("XY"), "XYcdef", 5, U, 0},
      {"overwrite lengthens at the end", typed("abc") + std::vector{Left} + typed("XYZ"), "abXYZ", 8, U, 0},
      {"insert puts in before", typed("abcdef") + std::vector{Home, Right, Ins} + typed("XY"), "aXYbcdef", 6, H, 0},
      {"Backspace removes before the cursor", typed("abc") + std::vector{Left, Backspace}, "ac", 4, U, 0},
      {"Backspace at 0 removes under the cursor", typed("abc") + std::vector{Home, Backspace}, "bc", 3, U, 0},
      {"Backspace on an empty line", {Backspace}, "", 3, U, 0},
      {"Ctrl+H is Backspace", typed("abc") + std::vector{ctrl('h')}, "ab", 5, U, 0},
      {"Del removes under the cursor", typed("abc") + std::vector{Home, Del}, "bc", 3, U, 0},
      {"Del at the end", typed("abc") + std::vector{Del}, "abc", 6, U, 0},
      {"Left", typed("abc") + std::vector{Left}, "abc", 5, U, 0},
      {"Left at 0", {Left}, "", 3, U, 0},
      {"Ctrl+] is Left", typed("abc") + std::vector{Key{29, 0}}, "abc", 5, U, 0},
      {"Right", typed("abc") + std::vector{Home, Right}, "abc", 4, U, 0},
      {"Ctrl+\\ is Right", typed("abc") + std::vector{Home, Key{28, 0}}, "abc", 4, U, 0},
      {"Right at the end types a space", typed("abc") + std::vector{Right} + typed("x"), "abc x", 8, U, 0},
      {"Home", typed("abc") + std::vector{Home}, "abc", 3, U, 0},
      {"Ctrl+K is Home", typed("abc") + std::vector{ctrl('k')}, "abc", 3, U, 0},
      {"End", typed("abc") + std::vector{Home, End}, "abc", 6, U, 0},
      {"Ctrl+N is End", typed("abc") + std::vector{Home, ctrl('n')}, "abc", 6, U, 0},
      {"Ctrl+Left to the word before", typed("abc def") + std::vector{CtrlLeft}, "abc def", 7, U, 0},
      {"Ctrl+Left twice", typed("abc def") + std::vector{CtrlLeft, CtrlLeft}, "abc def", 3, U, 0},
      {"Ctrl+Left inside a word", typed("abc def") + std::vector{Left, CtrlLeft}, "abc def", 7, U, 0},
      {"Ctrl+Left over separators", typed("ab..cd") + std::vector{CtrlLeft, CtrlLeft}, "ab..cd", 3, U, 0},
      {"Ctrl+Left with no word", typed("..") + std::vector{CtrlLeft}, "..", 3, U, 0},
      {"Ctrl+B is Ctrl+Left", typed("abc def") + std::vector{ctrl('b')}, "abc def", 7, U, 0},
      {"Ctrl+Right to the next word", typed("abc  def") + std::vector{Home, CtrlRight}, "abc  def", 8, U, 0},
      {"Ctrl+Right from inside a word", typed("abc def") + std::vector{Home, Right, CtrlRight}, "abc def", 7, U, 0},
      {"Ctrl+Right from separators", typed("  abc") + std::vector{Home, CtrlRight}, "  abc", 5, U, 0},
      {"Ctrl+Right on the last word", typed("abc") + std::vector{Home, CtrlRight}, "abc", 6, U, 0},
      {"Ctrl+F is Ctrl+Right", typed("abc def") + std::vector{Home, ctrl('f')}, "abc def", 7, U, 0},
      {"Ctrl+End cuts to the end", typed("abcdef") + std::vector{Home, Right, Right, CtrlEnd}, "ab", 5, U, 0},
      {"Ctrl+E is Ctrl+End", typed("abcdef") + std::vector{Home, ctrl('e')}, "", 3, U, 0},
      {"Esc removes the line", typed("abc") + std::vector{Left, Esc}, "", 3, U, 0},
      {"Ctrl+U is Esc", typed("abc") + std::vector{ctrl('u')}, "", 3, U, 0},
      {"Ins switches to insert", {Ins}, "", 3, H, 0},
      {"Ins twice", {Ins, Ins}, "", 3, U, 0},
      {"Ctrl+R is Ins", {ctrl('r')}, "", 3, H, 0},
      {"Tab at 3 types 5 spaces", typed("abc") + std::vector{Tab} + typed("x"), "abc     x", 12, U, 0},
      {"Tab at 8 types 8 spaces", typed("abcdefgh") + std::vector{Tab} + typed("x"), "abcdefgh        x", 20, U, 0},
      {"Ctrl+I is Tab", typed("abc") + std::vector{ctrl('i')} + typed("x"), "abc     x", 12, U, 0},
      {"Tab overwrites", typed("abcdefghij") + std::vector{Home, Tab}, "        ij", 11, U, 0},
      {"Tab inserts", typed("ab") + std::vector{Home, Ins, Tab}, "        ab", 11, H, 0},
      {"Ctrl+J does nothing", typed("abc") + std::vector{ctrl('j')}, "abc", 6, U, 0},
      // What each key does to insert mode.
      {"Ins, Left", {Ins, Left}, "", 3, U, 0},
      {"Ins, Right", typed("a") + std::vector{Home, Ins, Right}, "a", 4, U, 0},
      {"Ins, Home", {Ins, Home}, "", 3, U, 0},
      {"Ins, End", {Ins, End}, "", 3, U, 0},
      {"Ins, Ctrl+Left", {Ins, CtrlLeft}, "", 3, U, 0},
      {"Ins, Ctrl+Right", {Ins, CtrlRight}, "", 3, U, 0},
      {"Ins, Ctrl+End", {Ins, CtrlEnd}, "", 3, U, 0},
      {"Ins, Esc", {Ins, Esc}, "", 3, U, 0},
      {"Ins, Ctrl+J", {Ins, ctrl('j')}, "", 3, U, 0},
      {"Ins, Backspace", typed("ab") + std::vector{Ins, Backspace}, "a", 4, H, 0},
      {"Ins, Del", typed("ab") + std::vector{Home, Ins, Del}, "b", 3, H, 0},
      {"Ins, Tab", {Ins, Tab}, "", 11, H, 0},
      {"Ins, Ctrl+T", {Ins, ctrl('t')}, "", 3, H, 0},
      {"Ins, a beeping key", {Ins, Up}, "", 3, H, 1},
      {"Ins, a silent key", {Ins, F1}, "", 3, H, 0},
      // Control characters that are typed, not acted on.
      {"Ctrl letters typed as codes",
       {ctrl('a'), ctrl('d'), ctrl('o'), ctrl('p'), ctrl('q'), ctrl('s'), ctrl('v'), ctrl('w'), ctrl('x'),
        ctrl('y'), ctrl('z')},
       "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 14, U, 0},
      {"Ctrl+Backspace types 127", {CtrlBackspace}, "\x7f", 4, U, 0},
      {"codes 128..255 are typed", {Key{0xE9, 0}, Key{224, 72}, Key{255, 0}}, "\xE9\xE0\xFF", 6, U, 0},
  };
  return cases;
}

// EntryTest already is a Test, so the parameter comes in through WithParamInterface. Each case
// gets its own fixture, and so a fresh console and a bell count from zero.
class LineEditorKeys : public EntryTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditorKeys, LeaveLineCursorAndMode) {
  const EditCase& c = GetParam();
  script(c.keys);
  readTextEntry();
  // The snapshot is dereferenced below, so the test must end here if the idle hook did not run.
  ASSERT_TRUE(snapshot);
  // Read after Enter, which leaves the line on the screen. Column 3 skips the "? ".
  EXPECT_EQ(shownRow(1, 3), c.line);
  EXPECT_EQ(snapshot->row, 1);
  EXPECT_EQ(snapshot->column, c.column);
  // The shape has to come from the snapshot, because the cursor is hidden again once the entry is
  // over.
  EXPECT_EQ(snapshot->shape, c.shape);
  EXPECT_EQ(snapshot->bells, c.bells);
}

INSTANTIATE_TEST_SUITE_P(Table, LineEditorKeys, ::testing::ValuesIn(editCases()));

// All keys run in one fixture, so the loop itself restores what SetUp would: a new console, an
// empty screen and no snapshot.
TEST_F(EntryTest, BeepingAndSilentKeysLeaveTheLine) {
  const std::vector<Key> beeping = {
      keys::Up,  keys::Down,  keys::PgUp,  keys::PgDn,  keys::ShiftTab, keys::CtrlHome, keys::Ctrl2,
      Key{0, 132}, Key{0, 118}, Key{0, 114}, Key{0, 16},  Key{0, 50},    Key{0, 120},    Key{0, 131},
      Key{0, 84},  Key{0, 113}, Key{0, 135}, Key{0, 140}, Key{7, 0},     Key{12, 0},     Key{30, 0},
      Key{31, 0}};
  const std::vector<Key> silent = {keys::F1, Key{0, 68}, Key{0, 133}, Key{0, 134}, Key{0, 76}, Key{0, 155},
                                   Key{0, 1}};
  for (const auto& [list, bells] : {std::pair{beeping, 1}, std::pair{silent, 0}}) {
    for (const Key& k : list) {
      SCOPED_TRACE(testing::Message() << "key " << int(k.code) << "," << int(k.scan));
      startConsole();
      ResetScreen();
      presentConsole();
      // The idle hook does nothing while a snapshot is held. With the one from the last key still
      // there, no Enter would be typed to end this entry.
      snapshot.reset();
      // The terminal's count runs on from key to key, so each key is judged by the difference.
      const int before = run.terminal.bells();
      script(typed("ab") + std::vector{keys::Left, k});
      EXPECT_EQ(readTextEntry(), "ab");
      EXPECT_EQ(snapshot->bells - before, bells);
      // "ab" puts the cursor in column 5 and Left in 4; the key under test must not move it from
      // there.
      EXPECT_EQ(snapshot->column, 4);
      EXPECT_EQ(shownRow(1), "? ab");
    }
  }
}

// Home comes first to show that the whole line is returned, not just the part before the cursor.
TEST_F(EntryTest, CtrlMEndsTheEntryLikeEnter) {
  run.terminal.type({Key{'h', 0}, Key{'i', 0}, keys::Home, keys::ctrl('m')});
  EXPECT_EQ(readTextEntry(), "hi");
  EXPECT_EQ(cursorRow(), 2);
  EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(EntryTest, CtrlTSwitchesTheFunctionKeyLineAndKeepsTheLine) {
  script(typed("ab") + std::vector{keys::ctrl('t')});
  EXPECT_EQ(readTextEntry(), "ab");
  EXPECT_TRUE(functionKeyLineOn());
  EXPECT_EQ(shownRow(25), "");  // shows only at the next clear
  clearScreen();
  EXPECT_EQ(shownRow(25).substr(0, 1), "1");
}

TEST_F(EntryTest, LineWrapsPastColumn80) {
  // 78 characters fill row 1 after "? "; the cursor goes to column 1 below.
  script(typed(std::string(78, 'a')));
  readTextEntry();
  EXPECT_EQ(snapshot->row, 2);
  EXPECT_EQ(snapshot->column, 1);
}

TEST_F(EntryTest, CursorMovesBetweenRows) {
  // One more character lands in row 2; Left twice climbs to column 80.
  script(typed(std::string(78, 'a') + "b") + std::vector{keys::Left, keys::Left});
  EXPECT_EQ(readTextEntry(), std::string(78, 'a') + "b");
  // After the b the cursor is in row 2, column 2. The first Left goes to column 1, the second to
  // column 80 of row 1.
  EXPECT_EQ(snapshot->row, 1);
  EXPECT_EQ(snapshot->column, 80);
  EXPECT_EQ(shownRow(2), "b");
  // The whole line is shown, and output continues below its last row.
  EXPECT_EQ(cursorRow(), 3);
  EXPECT_EQ(cursorColumn(), 1);
}

// Left puts the cursor on the b in row 2, column 1. Backspace then takes the last a out of column
// 80, and the b moves up into its place.
TEST_F(EntryTest, BackspaceAtColumn1RemovesColumn80OfTheRowAbove) {
  script(typed(std::string(78, 'a') + "b") + std::vector{keys::Left, keys::Backspace});
  EXPECT_EQ(readTextEntry(), std::string(77, 'a') + "b");
  EXPECT_EQ(snapshot->row, 1);
  EXPECT_EQ(snapshot->column, 80);
  EXPECT_EQ(shownCell(1, 80).ch, 'b');
  // The cell the b came from must be blanked, or the b would show twice.
  EXPECT_EQ(shownCell(2, 1).ch, ' ');
}

// The cursor already stands in row 2, column 1 when Enter comes, so Enter must not skip another
// row.
TEST_F(EntryTest, LineThatFillsItsRowEndsOnTheRowBelow) {
  queue(typed(std::string(78, 'a')) + std::vector{keys::Enter});
  readTextEntry();
  EXPECT_EQ(cursorRow(), 2);
  EXPECT_EQ(cursorColumn(), 1);
}

// Of the 100 characters 78 fit in row 1 and 22 go to row 2. Home takes the cursor back to row 1,
// yet output must go on in row 3 and not over the rest of the line.
TEST_F(EntryTest, EnterOnAnEarlierRowGoesBelowTheLastRow) {
  queue(typed(std::string(100, 'y')) + std::vector{keys::Home, keys::Enter});
  EXPECT_EQ(readTextEntry(), std::string(100, 'y'));
  EXPECT_EQ(shownRow(2), std::string(22, 'y'));
  EXPECT_EQ(cursorRow(), 3);
  EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(EntryTest, LineWrappingOnRow24ScrollsAndFollowsTheScreen) {
  // The marker counts the scrolls: it starts in row 10 and ends in row 8, one scroll for the wrap
  // and one for Enter.
  moveCursor(10, 1);
  writeText("marker", WriteEnding::Stay);
  moveCursor(24, 1);
  script(typed(std::string(80, 'x')) + std::vector{keys::Home, keys::Right});
  EXPECT_EQ(readTextEntry(), std::string(80, 'x'));
  // While editing: the line moved up to row 23 and the cursor followed it.
  EXPECT_EQ(snapshot->row, 23);
  EXPECT_EQ(snapshot->column, 4);
  // After Enter the next output starts below the line: one more scroll.
  EXPECT_EQ(cursorRow(), 24);
  EXPECT_EQ(cursorColumn(), 1);
  EXPECT_EQ(shownRow(22), "? " + std::string(78, 'x'));
  EXPECT_EQ(shownRow(23), "xx");
  EXPECT_EQ(shownRow(8), "marker");
  // Row 25 takes no part in wrapping; the screen scrolls instead of writing there.
  EXPECT_EQ(shownRow(25), "");
}

// 2 + 78 characters fill row 24 exactly. The scroll comes at once, before another character needs
// the room, and Enter adds no second one: the line is still in row 23 afterwards.
TEST_F(EntryTest, LineFillingRow24PutsTheCursorOnAFreshRow) {
  moveCursor(24, 1);
  script(typed(std::string(78, 'x')));
  readTextEntry();
  EXPECT_EQ(snapshot->row, 24);
  EXPECT_EQ(snapshot->column, 1);
  EXPECT_EQ(shownRow(23), "? " + std::string(78, 'x'));
}

TEST_F(EntryTest, CollectionThatDoesNotFitIsRefusedWhole) {
  // Typed in one burst: 15 collections of 16 fit, the 16th would make 256.
  script(typed(std::string(240, 'a') + std::string(16, 'b')));
  // 15 of the b's would still fit under 255, but none is kept.
  EXPECT_EQ(readTextEntry(), std::string(240, 'a'));
  EXPECT_EQ(snapshot->bells, 1);
}

// Typing one key per idle call makes each key a collection of its own. So the line can reach 255
// exactly, and only the 256th key is refused.
TEST_F(EntryTest, KeysTypedOneByOneFillTheLineTo255) {
  int given = 0;
  run.terminal.onIdle = [&](testing_support::MemoryTerminal& t) {
    if (given < 256) {
      t.type(keys::ch('a'));
    } else if (given == 256) {
      // This hook replaces the one script() sets, so it has to take the snapshot and type Enter
      // itself.
      snapshot = Snapshot{t.cursorRow(), t.cursorColumn(), t.cursorShape(), t.bells()};
      t.type(keys::Enter);
    }
    ++given;
  };
  EXPECT_EQ(readTextEntry(), std::string(255, 'a'));
  EXPECT_EQ(snapshot->bells, 1);
}

TEST_F(EntryTest, FullLineRefusesCharactersAndRightWithABeep) {
  // 15 collections of 16 and one of 15 make exactly 255, so nothing is refused yet. Right at the
  // end of a line types a space, which is why it is refused here like the x.
  script(typed(std::string(255, 'c')), {keys::ch('x'), keys::Right, keys::Enter});
  EXPECT_EQ(readTextEntry(), std::string(255, 'c'));
  EXPECT_EQ(snapshot->bells, 0);
  // With the "? " 257 cells are taken: three rows of 80 and 17 more, so the cursor is in row 4,
  // column 18.
  EXPECT_EQ(snapshot->row, 4);
  EXPECT_EQ(snapshot->column, 18);
  presentConsole();
  EXPECT_EQ(run.terminal.bells(), 2);
}

TEST_F(EntryTest, ThreeHundredKeysPastedAtOnce) {
  queue(typed(std::string(300, 'p')) + std::vector{keys::Enter});
  const Text line = readTextEntry();
  // Collections 16 to 18 do not fit and are refused; the last 12 do.
  EXPECT_EQ(line, std::string(252, 'p'));
  presentConsole();
  // One beep for each refused collection, not for each of its 16 keys.
  EXPECT_EQ(run.terminal.bells(), 3);
}

TEST_F(EntryTest, EveryKeyCodeTypedAtOnce) {
  std::vector<Key> all;
  for (int code = 1; code < 256; ++code) {
    // Code 3 would break out of the entry and 13 would end it early. Both loops start at 1 because
    // the key 0, 0 is Ctrl+Break.
    if (code != 3 && code != 13) all.push_back(Key{static_cast<std::uint8_t>(code), 0});
  }
  for (int scan = 1; scan < 256; ++scan) all.push_back(Key{0, static_cast<std::uint8_t>(scan)});
  all.push_back(keys::Enter);
  // The line holds a comma, so it is refused; the next entry is left empty.
  script(all);
  EXPECT_EQ(readTextEntry(), "");
  // The keys run out only in the second entry, so the snapshot is of that one. Its row depends on
  // how far the first line reached, hence the lower bound and the rows counted from the snapshot.
  EXPECT_GE(snapshot->row, 3);
  EXPECT_EQ(shownRow(snapshot->row - 1), "Redo from start");
  EXPECT_EQ(shownRow(snapshot->row), "?");
}

TEST_F(EntryTest, EveryCodeTypedAloneIsTakenOrActedOn) {
  for (int code = 1; code < 256; ++code) {
    if (code == 3 || code == 13) continue;
    SCOPED_TRACE(code);
    startConsole();
    ResetScreen();
    // The opening quote keeps a comma from being refused and a space from being trimmed; the text
    // rule does not ask for a closing one.
    run.terminal.type({Key{'"', 0}, Key{static_cast<std::uint8_t>(code), 0}, keys::End, keys::Enter});
    const Text text = readTextEntry();
    const bool typedAsCharacter = code >= 32 || code == 1 || code == 4 || (code >= 15 && code <= 17) ||
                                  code == 19 || (code >= 22 && code <= 26) || code == 127;
    // A second quote closes the first and leaves an empty text, so it is not compared. For codes
    // that are acted on, the test asks only that the entry ends.
    if (typedAsCharacter && code != '"') {
      EXPECT_EQ(text, std::string(1, static_cast<char>(code)));
    }
  }
}

// ---- Break -----------------------------------------------------------------

class BreakKeys : public EntryTest, public ::testing::WithParamInterface<Key> {};

TEST_P(BreakKeys, StopTheProgramWithBreakAfterTheText) {
  // Keys after the break are thrown away; a key ends the stop's wait.
  queue(typed("abc") + std::vector{keys::Home, GetParam()} + typed("zz"));
  run.terminal.onIdle = [](testing_support::MemoryTerminal& t) { t.type(keys::ch('k')); };
  EXPECT_THROW(readTextEntry(), ProgramEnd);
  // Home had moved the cursor to the start of the line, yet *Break* must follow the text and not
  // overwrite it.
  EXPECT_EQ(shownRow(1), "? abc*Break*");
}

INSTANTIATE_TEST_SUITE_P(CtrlCAndCtrlBreak, BreakKeys, ::testing::Values(keys::ctrl('c'), keys::CtrlBreak));

// ---- The check of the finished line ---------------------------------------

struct EntryCase {
  std::string line;
  // A "-" stands for a refusal without a reason row: only "Redo from start" is shown.
  std::string refusal;  // "" accepted, else the row above "Redo from start"
  float number;         // number form
};

// Blanks inside a number are skipped, so "1 5" is 15. &HFFFF is read as a signed 16-bit value, -1,
// while a trailing & makes it 65535. 1e39 is beyond a single's range, and anything left after the
// number refuses the line.
const EntryCase numberEntries[] = {
    {"&H46", "", 70},       {"&O106", "", 70},     {"&106", "", 70},      {"&HFFFF", "", -1},
    {"&HFFFF&", "", 65535}, {"1e2", "", 100},      {"1D2", "", 100},      {"1 5", "", 15},
    {"- 3", "", -3},        {"70%", "", 70},       {"15     !", "", 15},  {"E5", "", 0},
    {"", "", 0},            {"   ", "", 0},        {"  42  ", "", 42},    {"1.5%", "Type mismatch", 0},
    {"1E1&", "Type mismatch", 0}, {"1e39", "Overflow", 0}, {"1e400", "Overflow", 0},
    {"1.2.3", "-", 0},      {"12abc", "-", 0},     {"1+5", "-", 0},       {"5,", "-", 0},
    {"1,5", "-", 0},        {"70 %x", "-", 0},
};

class NumberEntries : public EntryTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(NumberEntries, AcceptOneNumberOnly) {
  const EntryCase& c = GetParam();
  // The 7 answers the fresh entry after a refusal. When the first line is accepted, it simply
  // stays in the queue.
  queue(typed(c.line) + std::vector{keys::Enter} + typed("7") + std::vector{keys::Enter});
  const float value = readNumberEntry();
  if (c.refusal.empty()) {
    EXPECT_EQ(value, c.number);
    EXPECT_EQ(cursorRow(), 2);
    return;
  }
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(shownRow(2), "");
  // The reason, if there is one, pushes the rest down a row: "1e39" shows Overflow in row 3 and "?
  // 7" in row 5, "1,5" has "? 7" in row 4.
  int row = 3;
  if (c.refusal != "-") {
    EXPECT_EQ(shownRow(row++), c.refusal);
  }
  EXPECT_EQ(shownRow(row++), "Redo from start");
  EXPECT_EQ(shownRow(row), "? 7");
}

INSTANTIATE_TEST_SUITE_P(Table, NumberEntries, ::testing::ValuesIn(numberEntries));

struct TextCase {
  std::string line;
  bool accepted;
  std::string text;
};

// Outside quotes blanks at both ends are cut and a comma refuses the line. A quote counts only as
// the first character; after the closing one nothing but blanks may follow.
const TextCase textEntries[] = {
    {"", true, ""},
    {"   ", true, ""},
    {"  abc  ", true, "abc"},
    {"a,b", false, ""},
    {"\"a,b\"", true, "a,b"},
    {"\"", true, ""},
    {"\" \"", true, " "},
    {"x\"", true, "x\""},
    {"\"abc\"   ", true, "abc"},
    {"\"abc\" x", false, ""},
    {"\"ab", true, "ab"},
    {"Art", true, "Art"},
    {"a b", true, "a b"},
};

class TextEntries : public EntryTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextEntries, FollowTheTextRule) {
  const TextCase& c = GetParam();
  queue(typed(c.line) + std::vector{keys::Enter} + typed("next") + std::vector{keys::Enter});
  const Text text = readTextEntry();
  if (c.accepted) {
    EXPECT_EQ(text, c.text);
  } else {
    EXPECT_EQ(text, "next");
    EXPECT_EQ(shownRow(3), "Redo from start");
    EXPECT_EQ(shownRow(4), "? next");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TextEntries, ::testing::ValuesIn(textEntries));

TEST_F(EntryTest, RefusedLineStartsAFreshEntryInOverwriteMode) {
  // The first line is typed in insert mode and refused for its x, so the snapshot can show that
  // the mode does not carry over.
  script(std::vector{keys::Ins} + typed("1x") + std::vector{keys::Enter});
  // Stop before the second Enter: nothing typed, overwrite mode.
  run.terminal.onIdle = [this](testing_support::MemoryTerminal& t) {
    if (snapshot) return;
    snapshot = Snapshot{t.cursorRow(), t.cursorColumn(), t.cursorShape(), t.bells()};
    t.type({keys::ch('2'), keys::Enter});
  };
  EXPECT_EQ(readNumberEntry(), 2.0f);
  // Row 1 holds the refused line, row 2 is blank and row 3 says "Redo from start".
  EXPECT_EQ(snapshot->row, 4);
  EXPECT_EQ(snapshot->column, 3);
  EXPECT_EQ(snapshot->shape, U);
  EXPECT_EQ(shownRow(1), "? 1x");
  EXPECT_EQ(shownRow(4), "? 2");
}

TEST_F(EntryTest, EntryIsWrittenInTheCurrentColours) {
  setColors(14, 1);
  queue(typed("ab") + std::vector{keys::Enter});
  readTextEntry();
  // Columns 1 and 2 are the "? ", so the prompt must have the colours as well as the typed "ab".
  for (int column = 1; column <= 4; ++column) {
    EXPECT_EQ(shownCell(1, column).fore, 14);
    EXPECT_EQ(shownCell(1, column).back, 1);
  }
  EXPECT_EQ(run.terminal.cursorShape(), Shape::Hidden);
}

}  // namespace
}  // namespace ircpaint
