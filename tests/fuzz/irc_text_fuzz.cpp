// Any bytes read as IRC text: the reader never fails but on a UTF-16 text
// cut short, and the IRC the writer makes of the cells reads back as the
// same cells, every shown colour and attribute kept.
#include <cstdint>
#include <string>
#include <utility>

#include "convert/read/readers.h"
#include "convert/write/writers.h"
#include "convert/model/irc_art.h"
#include "fuzz_drive.h"
#include "support/convert_in_memory.h"

namespace {

using namespace ircpaint::convert;

bool blank(const Cell& c) { return (c.glyph == U' ' || c.glyph == U'\u00A0') && !(c.attributes & (Underline | StrikeThrough)); }
bool block(const Cell& c) { return c.glyph == U'\u2588'; }
// The writer leaves out a row's closing blanks that show nothing: on the
// client's own background, with no line under or through them, not reversed.
bool showsNothing(const Cell& c) {
  return blank(c) && c.back.isDefault() && (c.attributes & Reverse) == 0;
}

// Whether got shows as want: the colours of its glyph and its ground,
// reverse applied (the writer may give a reversed cell as its colours
// swapped; the client's own colours stay apart, as they do not swap so),
// and its other attributes. A colour the cell does not show may differ.
bool showsAs(const Cell& got, const Cell& want) {
  enum : long { OwnFore = -1, OwnBack = -2 };
  auto shown = [](const Cell& c) {
    auto of = [](Colour k, long own) { return k.isDefault() ? own : static_cast<long>(k.isHex() ? 0x1000000 | k.rgb() : k.ircNumber()); };
    std::pair<long, long> p{of(c.fore, OwnFore), of(c.back, OwnBack)};
    if (c.attributes & Reverse) std::swap(p.first, p.second);
    return p;
  };
  const auto [gotGlyph, gotGround] = shown(got);
  const auto [wantGlyph, wantGround] = shown(want);
  return got.glyph == want.glyph && (got.attributes & ~Reverse) == (want.attributes & ~Reverse) &&
         (blank(want) || gotGlyph == wantGlyph) && (block(want) || gotGround == wantGround);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CellGrid read;
  try {
    MemorySource in(bytes);
    readIrcText(in, read, [](const std::string&) {});
  } catch (const BadInput&) {
    return 0;
  }
  std::string irc;
  const auto writer = ircWriter(irc, 400);
  for (const auto& row : read.rows) {
    writer->cells(row);
    writer->endRow();
  }
  writer->finish();
  CellGrid back;
  MemorySource again(irc);
  readIrcText(again, back, [](const std::string&) {}, Encoding::Utf8);
  // Rows without cells at the end are no part of the art.
  std::size_t rows = read.rows.size();
  while (rows > 0 && read.rows[rows - 1].empty()) --rows;
  ircpaint::fuzzing::check(back.rows.size() >= rows);
  for (std::size_t y = 0; y < rows; ++y) {
    const auto& got = back.rows[y];
    auto want = read.rows[y];
    while (!want.empty() && showsNothing(want.back())) want.pop_back();
    ircpaint::fuzzing::check(got.size() == want.size());
    for (std::size_t x = 0; x < want.size(); ++x) ircpaint::fuzzing::check(showsAs(got[x], want[x]));
  }
  return 0;
}
