// The small pieces of the model of IRC art: display widths, names of
// colours, the place of a fault in the input.
#include "convert/model/irc_art.h"

#include <algorithm>
#include <vector>

namespace ircpaint::convert {

// Gives the converter's model its shared helpers, which keep no state between calls. Glyph widths
// come from a binary search of two constant range tables, with characters below both answered
// first. Colour names are tried as six hex digits, then as a short decimal number through the
// digit parser. A fault's place is put into words once, when the exception is built, apart from
// its message.
BadInput::BadInput(int line, int item, std::string_view itemWord, const std::string& what)
    : std::runtime_error(what),
      where_("line " + std::to_string(line) + ", " + std::string(itemWord) + " " + std::to_string(item)) {}


namespace {

// Both ends are inclusive. A table of these must stay ascending and without overlaps, or the
// binary search misses entries.
struct Range {
  char32_t from, to;
};

// Characters that join the one before them: combining marks, zero-width
// joiners and variation selectors.
constexpr Range ZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    {0xE0100, 0xE01EF},
};

// East Asian wide and full-width characters and the emoji shown two
// columns wide.
constexpr Range Wide[] = {
    {0x1100, 0x115F},  {0x231A, 0x231B},  {0x2329, 0x232A},  {0x23E9, 0x23EC},  {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},  {0x25FD, 0x25FE},  {0x2614, 0x2615},  {0x2648, 0x2653},  {0x267F, 0x267F},
    {0x2693, 0x2693},  {0x26A1, 0x26A1},  {0x26AA, 0x26AB},  {0x26BD, 0x26BE},  {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},  {0x26D4, 0x26D4},  {0x26EA, 0x26EA},  {0x26F2, 0x26F3},  {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},  {0x26FD, 0x26FD},  {0x2705, 0x2705},  {0x270A, 0x270B},  {0x2728, 0x2728},
    {0x274C, 0x274C},  {0x274E, 0x274E},  {0x2753, 0x2755},  {0x2757, 0x2757},  {0x2795, 0x2797},
    {0x27B0, 0x27B0},  {0x27BF, 0x27BF},  {0x2B1B, 0x2B1C},  {0x2B50, 0x2B50},  {0x2B55, 0x2B55},
    {0x2E80, 0x303E},  {0x3041, 0x33FF},  {0x3400, 0x4DBF},  {0x4E00, 0x9FFF},  {0xA000, 0xA4CF},
    {0xA960, 0xA97F},  {0xAC00, 0xD7A3},  {0xF900, 0xFAFF},  {0xFE10, 0xFE19},  {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},  {0xFFE0, 0xFFE6},  {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
};

template <std::size_t N>
bool inRanges(const Range (&ranges)[N], char32_t c) {
  const Range* end = ranges + N;
  // Finds the first range that does not end before c, the one range that could hold it. For 0x2600
  // in Wide that is 0x2614..0x2615, which starts too late, so the answer is no.
  const Range* r = std::lower_bound(ranges, end, c, [](const Range& a, char32_t v) { return a.to < v; });
  return r != end && r->from <= c;
}

}  // namespace

int plainNumberOf(std::string_view text) {
  // Six digits reach at most 999999, so the sum below cannot overflow an int.
  if (text.empty() || text.size() > 6) return -1;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Bytes outside A..Z pass unchanged, so UTF-8 sequences stay whole.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<Colour> colourNamed(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  // Six characters are settled here as hex and never fall through: "000012" is the 24-bit colour
  // 0x000012, not IRC colour 12.
  if (text.size() == 6) {
    std::uint32_t rgb = 0;
    for (const char c : text) {
      const int h = hexDigitValue(static_cast<unsigned char>(c));
      if (h < 0) return std::nullopt;
      rgb = rgb * 16 + static_cast<std::uint32_t>(h);
    }
    return Colour::hex(rgb);
  }
  const int n = plainNumberOf(text);
  // The length test refuses padded numbers: "04" is colour 4, but "004" is none.
  if (n < 0 || n > 98 || text.size() > 2) return std::nullopt;
  return Colour::irc(n);
}

void CellSink::repeat(const Cell& cell, std::size_t count) {
  // One block of at most 4096 copies is reused, which bounds the memory: a count of 10000 goes out
  // as 4096, 4096 and 1808. A count of 0 sends nothing.
  const std::vector<Cell> part(std::min<std::size_t>(count, 4096), cell);
  for (std::size_t given = 0; given < count; given += part.size()) {
    cells(std::span<const Cell>(part).first(std::min(part.size(), count - given)));
  }
}

int glyphWidth(char32_t c) {
  // Both tables start at 0x300 or above, so Latin text skips the searches.
  if (c < 0x300) return 1;
  if (inRanges(ZeroWidth, c)) return 0;
  return inRanges(Wide, c) ? 2 : 1;
}

}  // namespace ircpaint::convert
