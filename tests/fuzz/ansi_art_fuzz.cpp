// Any bytes read as ANSI art: the reader ends well or refuses by BadInput,
// finishes once, gives no row wider than the art's width, and gives the
// same glyphs to every writer, in the PC's 16 colours (a fore of 16..31
// blinking) for the art file and IRC's 0..98 for IRC; and the art written
// as ANSI art (--to ans) reads back to the same glyphs, those of the codes
// a viewer takes for controls as ?.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/read/readers.h"
#include "convert/model/irc_art.h"
#include "convert/write/writers.h"

namespace {

using namespace ircpaint::convert;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// Checks each row as it comes and keeps only a digest of the glyphs, so an
// art of many rows takes no memory here, each row without its trailing
// blanks (the art file's reading fills rows with them).
struct Rows : CellSink {
  PcColours colours;
  std::size_t width;
  std::vector<Cell> row;
  std::size_t rows = 0;
  std::uint64_t digest = 0;
  int finished = 0;
  // The glyphs as --to ans writes them.
  bool asWritten = false;
  Rows(PcColours c, std::size_t w) : colours(c), width(w) {}
  void cells(std::span<const Cell> run) override { row.insert(row.end(), run.begin(), run.end()); }
  void endRow() override {
    std::size_t length = row.size();
    for (const Cell& c : row) {
      if (colours == PcColours::Keep) {
        check(c.fore.isPc() && c.back.isPc() && c.back.pcNumber() < 16);
      } else {
        check(c.fore.isIrc() && c.back.isIrc());
      }
    }
    // The glyphs alone, up to the last that is not a blank: the art file's
    // reading fills rows with blanks, and a blank's colours differ by the
    // palette an exact colour goes to.
    if (colours == PcColours::Irc) check(row.size() <= width);
    auto blank = [](const Cell& c) { return c.glyph == U' '; };
    while (length > 0 && blank(row[length - 1])) --length;
    digest = digest * 1000003 + length;
    for (std::size_t x = 0; x < length; ++x) {
      const char32_t g = row[x].glyph;
      const bool control = g == U'○' || g == U'◙' || g == U'♪' || g == U'→' || g == U'←';
      digest = digest * 31 + (control && asWritten ? U'?' : g);
    }
    ++rows;
    row.clear();
  }
  void finish() override { ++finished; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const AnsiArtInfo info = ansiArtInfo(bytes);
  check(info.artBytes <= bytes.size());
  check(info.width >= 1);
  Rows kept(PcColours::Keep, static_cast<std::size_t>(info.width));
  Rows irc(PcColours::Irc, static_cast<std::size_t>(info.width));
  const Warn ignore = [](const std::string&) {};
  bool refused = false;
  try {
    readAnsiArt(bytes, kept, ignore, PcColours::Keep);
  } catch (const BadInput&) {
    refused = true;
  }
  try {
    readAnsiArt(bytes, irc, ignore, PcColours::Irc);
    check(!refused);
  } catch (const BadInput&) {
    check(refused);
    return 0;
  }
  check(kept.finished == 1 && irc.finished == 1);
  check(kept.rows == irc.rows && kept.digest == irc.digest);

  std::string written;
  const auto ans = ansWriter(written, AnsRecord{"", "", "", info.width}, ignore);
  readAnsiArt(bytes, *ans, ignore, PcColours::Keep);
  Rows again(PcColours::Keep, static_cast<std::size_t>(info.width));
  readAnsiArt(written, again, ignore, PcColours::Keep);
  Rows keptAsWritten(PcColours::Keep, static_cast<std::size_t>(info.width));
  keptAsWritten.asWritten = true;
  readAnsiArt(bytes, keptAsWritten, ignore, PcColours::Keep);
  check(again.rows == keptAsWritten.rows && again.digest == keptAsWritten.digest);
  return 0;
}
