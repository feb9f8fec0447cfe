/*
 * Checks what a terminal session shows against screens kept as text files. capture reads the
 * session cell by cell into planes of 25 rows by 80 columns (characters, foreground, background,
 * blinking) plus the cursor; formatScreen turns that into text and parseScreen turns the text
 * back. GoldenScreens::see ties them together: when regenerating it waits for the anchor and
 * writes the file, otherwise it loads the file and waits until the differences from a fresh
 * capture come out empty.
 */
#include "acceptance/golden_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <type_traits>

#include "base/utf8.h"
#include "pc/cp437.h"

namespace ircpaint::testing_support::acceptance {

namespace {

using namespace std::chrono_literals;

const char hexDigits[] = "0123456789ABCDEF";

std::string utf8Of(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) out += encodeUtf8(c);
  return out;
}

bool isHex(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F'); }

// "... at address 1A2B:3C4D" -> "... at address ####:####".
void maskAddress(std::u32string& row) {
  static const std::u32string marker = U" at address ";
  for (std::size_t at = row.find(marker); at != std::u32string::npos;
       at = row.find(marker, at + 1)) {
    // With the marker at index 10, its 12 characters put start at 22: digits at 22..25, the colon
    // at 26, digits at 27..30. The length test comes first, so the colon is not looked up past the
    // end of the row.
    const std::size_t start = at + marker.size();
    if (start + 9 > row.size() || row[start + 4] != U':') continue;
    bool digits = true;
    for (std::size_t i = 0; i < 9; ++i) {
      if (i != 4 && !isHex(row[start + i])) digits = false;
    }
    if (!digits) continue;
    for (std::size_t i = 0; i < 9; ++i) {
      // Digits are replaced one for one, so the row keeps its 80 columns. Lower-case digits fail
      // isHex and leave the address as it is.
      if (i != 4) row[start + i] = U'#';
    }
  }
}

// Pads to two places, " 7" or "25", so that the opening bars of the rows line up.
std::string rowNumber(int row) {
  std::string n = std::to_string(row);
  return n.size() < 2 ? " " + n : n;
}

void section(std::ostringstream& out, const char* title, const std::vector<std::string>& rows) {
  out << "-- " << title << "\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out << rowNumber(static_cast<int>(r) + 1) << "|" << rows[r] << "|\n";
  }
}

// Also decides whether two cursors are equal in differences: two hidden cursors match whatever
// positions they hold.
std::string cursorText(const Screen& s) {
  if (!s.cursorShown) return "hidden";
  return "row " + std::to_string(s.cursorRow) + ", column " + std::to_string(s.cursorColumn);
}

// Side by side, with a line of '^' under the columns that differ.
void rowDifference(std::ostringstream& out, const char* what, int row, const std::string& expected,
                   const std::string& actual, const std::string& marks) {
  // The padding makes all three lines start their cells in the same column, so each '^' stands
  // under the cell it marks.
  out << "  " << what << " row " << rowNumber(row) << "  expected |" << expected << "|\n"
      << "  " << std::string(std::string_view(what).size(), ' ') << "         actual   |"
      << actual << "|\n"
      << "  " << std::string(std::string_view(what).size(), ' ') << "                   "
      << marks << "\n";
}

// Indexes both screens without a bounds check, so they need at least shownRows rows. Character
// rows stay UTF-32 until printed, which makes one index one column even where a glyph takes
// several bytes.
template <typename Row>
void compareRows(std::ostringstream& out, const char* what, const std::vector<Row>& expected,
                 const std::vector<Row>& actual, int shownRows) {
  for (int r = 0; r < shownRows; ++r) {
    const Row& e = expected[static_cast<std::size_t>(r)];
    const Row& a = actual[static_cast<std::size_t>(r)];
    if (e == a) continue;
    std::string marks;
    for (std::size_t c = 0; c < std::max(e.size(), a.size()); ++c) {
      // A column that only one of the rows has counts as different.
      const bool same = c < e.size() && c < a.size() && e[c] == a[c];
      marks.push_back(same ? ' ' : '^');
    }
    while (!marks.empty() && marks.back() == ' ') marks.pop_back();
    if constexpr (std::is_same_v<Row, std::u32string>) {
      rowDifference(out, what, r + 1, utf8Of(e), utf8Of(a), marks);
    } else {
      rowDifference(out, what, r + 1, e, a, marks);
    }
  }
}

// Character rows are measured after decoding, so 80 means characters, not bytes.
bool wellFormed(const Screen& s) {
  auto sized = [](const auto& rows) {
    if (rows.size() != static_cast<std::size_t>(Screen::Rows)) return false;
    for (const auto& r : rows) {
      if (r.size() != static_cast<std::size_t>(Screen::Columns)) return false;
    }
    return true;
  };
  return sized(s.chars) && sized(s.fore) && sized(s.back) && sized(s.blink);
}

}  // namespace

Screen capture(const PtySession& session) {
  Screen s;
  const int rows = std::min(session.rows(), Screen::Rows);
  const int columns = std::min(session.columns(), Screen::Columns);
  for (int row = 1; row <= Screen::Rows; ++row) {
    // Cells beyond a smaller terminal keep these defaults: blank, colour 7 on 0, not blinking. The
    // screen is thus always full size, as compareRows and parseScreen expect.
    std::u32string chars(Screen::Columns, U' ');
    std::string fore(Screen::Columns, '7');
    std::string back(Screen::Columns, '0');
    std::string blink(Screen::Columns, '.');
    if (row <= rows) {
      for (int column = 1; column <= columns; ++column) {
        const ShownCell c = session.cell(row, column);
        const auto i = static_cast<std::size_t>(column - 1);
        chars[i] = c.ch;
        // The mask keeps the index within the 16 digits; colour 14 becomes 'E'.
        fore[i] = hexDigits[c.fore & 15];
        back[i] = hexDigits[c.back & 15];
        blink[i] = c.blink ? '*' : '.';
      }
    }
    // Masked here, the address is hidden both in the files written and in the live screen, so a
    // value that changes from run to run makes no difference.
    maskAddress(chars);
    s.chars.push_back(std::move(chars));
    s.fore.push_back(std::move(fore));
    s.back.push_back(std::move(back));
    s.blink.push_back(std::move(blink));
  }
  s.cursorShown = session.cursorVisible();
  if (s.cursorShown) {
    s.cursorRow = session.cursorRow();
    s.cursorColumn = session.cursorColumn();
  }
  return s;
}

// The section titles must stay in step with parseScreen, which knows them by their beginnings.
std::string formatScreen(const Screen& screen, const std::string& title) {
  std::ostringstream out;
  out << "ircpaint screen " << Screen::Columns << "x" << Screen::Rows << ": " << title << "\n";
  std::vector<std::string> chars;
  for (const auto& r : screen.chars) chars.push_back(utf8Of(r));
  section(out, "characters", chars);
  section(out, "foreground (PC colour numbers, hex)", screen.fore);
  section(out, "background (PC colour numbers, hex)", screen.back);
  const bool anyBlink = std::any_of(screen.blink.begin(), screen.blink.end(), [](const auto& r) {
    return r.find('*') != std::string::npos;
  });
  // Left out when nothing blinks; parseScreen then fills in a plane of dots.
  if (anyBlink) section(out, "blinking (*)", screen.blink);
  out << "-- cursor\n" << cursorText(screen) << "\n";
  return out.str();
}

std::optional<Screen> parseScreen(const std::string& text, std::string& error) {
  Screen s;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string>* rows = nullptr;
  std::vector<std::string> chars;
  bool inCursor = false;
  bool haveCursor = false;
  int lineNumber = 0;
  std::getline(in, line);  // title
  ++lineNumber;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Screen rows begin with a space or a digit, so cells that hold "-- " are not taken for a
    // heading.
    if (line.starts_with("-- ")) {
      const std::string title = line.substr(3);
      inCursor = title == "cursor";
      rows = title == "characters"            ? &chars
             : title.starts_with("foreground") ? &s.fore
             : title.starts_with("background") ? &s.back
             : title.starts_with("blinking")   ? &s.blink
                                               : nullptr;
      if (!rows && !inCursor) {
        error = "line " + std::to_string(lineNumber) + ": unknown section " + title;
        return std::nullopt;
      }
      continue;
    }
    if (inCursor) {
      // Set by a line under the heading, not by the heading, so an empty cursor section is refused
      // at the end.
      haveCursor = true;
      if (line == "hidden") continue;
      s.cursorShown = true;
      if (std::sscanf(line.c_str(), "row %d, column %d", &s.cursorRow, &s.cursorColumn) != 2) {
        error = "line " + std::to_string(lineNumber) + ": bad cursor " + line;
        return std::nullopt;
      }
      continue;
    }
    const std::size_t open = line.find('|');
    // The size test makes sure the closing bar is not the opening one: "12|" alone is refused.
    if (!rows || open == std::string::npos || line.size() < open + 2 || line.back() != '|') {
      error = "line " + std::to_string(lineNumber) + " is not a screen row: " + line;
      return std::nullopt;
    }
    // Takes what lies between the first bar and the last character, so cells may hold bars
    // themselves. For "12|a|b|" open is 2 and the size 7, which gives the 3 characters "a|b".
    rows->push_back(line.substr(open + 1, line.size() - open - 2));
  }
  for (const auto& r : chars) s.chars.push_back(testing_support::decodeUtf8(r));
  if (s.blink.empty()) s.blink.assign(Screen::Rows, std::string(Screen::Columns, '.'));
  if (!haveCursor || !wellFormed(s)) {
    error = "the file does not hold 25 rows of 80 columns in every section and a cursor";
    return std::nullopt;
  }
  return s;
}

// Returns an empty string when the screens match, which is the test see waits on.
std::string differences(const Screen& expected, const Screen& actual, int shownRows) {
  shownRows = std::min(shownRows, Screen::Rows);
  std::ostringstream out;
  compareRows(out, "characters", expected.chars, actual.chars, shownRows);
  compareRows(out, "foreground", expected.fore, actual.fore, shownRows);
  compareRows(out, "background", expected.back, actual.back, shownRows);
  compareRows(out, "blinking  ", expected.blink, actual.blink, shownRows);
  // A cursor below the terminal's last row cannot be shown there.
  const bool cursorComparable = !expected.cursorShown || expected.cursorRow <= shownRows;
  // With 24 rows shown, an expected cursor in row 25 is skipped, but an expected hidden cursor is
  // still compared.
  if (cursorComparable && cursorText(expected) != cursorText(actual)) {
    out << "  cursor: expected " << cursorText(expected) << ", actual " << cursorText(actual)
        << "\n";
  }
  return out.str();
}

std::string blankOutside(const PtySession& session) {
  std::ostringstream out;
  for (int row = 1; row <= session.rows(); ++row) {
    // On a terminal of 100 columns and 30 rows, row 10 is checked from column 81 and row 26 from
    // column 1. Only characters count, not colours, and one report per row is enough.
    const int from = row <= Screen::Rows ? Screen::Columns + 1 : 1;
    for (int column = from; column <= session.columns(); ++column) {
      if (session.cell(row, column).ch != U' ') {
        out << "  row " << row << " column " << column << " shows \""
            << encodeUtf8(session.cell(row, column).ch) << "\" outside the 80x25 screen\n";
        break;
      }
    }
  }
  return out.str();
}

bool regenerating() {
  const char* v = std::getenv("IRCPAINT_REGEN_GOLDEN");
  return v && std::string_view(v) == "1";
}

std::filesystem::path goldenDirectory() {
  // Taken from the path this source was compiled under, so regenerating writes into the source
  // tree.
  return std::filesystem::path(__FILE__).parent_path() / "golden";
}

bool GoldenScreens::see(PtySession& session, const std::string& checkpoint,
                        const PtySession::Predicate& anchor) {
  const std::filesystem::path file = goldenDirectory() / (checkpoint + ".txt");
  if (regenerating()) {
    if (!session.waitFor("the anchor of checkpoint " + checkpoint, anchor)) return false;
    // The screen has settled once the program sends nothing for a while.
    for (int attempt = 0; attempt < 40; ++attempt) {
      const std::size_t before = session.bytesWritten();
      if (session.endsWithin(300ms)) break;
      if (session.bytesWritten() == before) break;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << formatScreen(capture(session), checkpoint);
    if (!out) {
      ADD_FAILURE() << "cannot write " << file;
      return false;
    }
    return true;
  }

  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "no golden screen " << file
                  << "; write it with tools/regen-golden after checking the change";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  const std::optional<Screen> expected = parseScreen(text.str(), error);
  if (!expected) {
    ADD_FAILURE() << file << ": " << error;
    return false;
  }
  const int shownRows = std::min(session.rows(), Screen::Rows);
  const bool larger = session.rows() > Screen::Rows || session.columns() > Screen::Columns;
  // Captures anew at each call, because the screen may still be changing while waitFor runs. The
  // area outside 80x25 is looked at only when the terminal has one.
  auto matches = [&](const PtySession& s) {
    return differences(*expected, capture(s), shownRows).empty() &&
           (!larger || blankOutside(s).empty());
  };
  if (session.waitFor("the screen of " + file.filename().string(), matches)) return true;
  // Captured once more after the wait, so the report shows the screen as it stands now.
  std::string diff = differences(*expected, capture(session), shownRows);
  if (larger) diff += blankOutside(session);
  ADD_FAILURE() << "the screen differs from " << file << " on " << terminal_ << "\n"
                << diff
                << "(after a deliberate change, rewrite the golden screens with "
                   "tools/regen-golden and review them)";
  return false;
}

}  // namespace ircpaint::testing_support::acceptance
