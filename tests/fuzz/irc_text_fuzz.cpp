// Any bytes read as IRC text: the reader never fails but on a UTF-16 text
// cut short, and the IRC the writer makes of the cells reads back as the
// same cells, every shown colour and attribute kept.
#include <cstdint>
#include <string>

#include "convert/read/readers.h"
#include "convert/write/writers.h"
#include "convert/model/irc_art.h"
#include "fuzz_drive.h"
#include "support/convert_in_memory.h"

namespace {

using namespace ircpaint::convert;

bool blank(const Cell& c) { return (c.glyph == U' ' || c.glyph == U'\u00A0') && !(c.attributes & (Underline | StrikeThrough)); }
bool block(const Cell& c) { return c.glyph == U'\u2588'; }

// Whether got shows as want: a colour the cell does not show may differ.
bool showsAs(const Cell& got, const Cell& want) {
  const bool reversed = (want.attributes & Reverse) != 0;
  const bool foreHidden = reversed ? block(want) : blank(want);
  const bool backHidden = reversed ? blank(want) : block(want);
  return got.glyph == want.glyph && got.attributes == want.attributes && (foreHidden || got.fore == want.fore) &&
         (backHidden || got.back == want.back);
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
    const auto& want = read.rows[y];
    const auto& got = back.rows[y];
    ircpaint::fuzzing::check(got.size() == want.size());
    for (std::size_t x = 0; x < want.size(); ++x) ircpaint::fuzzing::check(showsAs(got[x], want[x]));
  }
  return 0;
}
