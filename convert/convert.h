// ircpaint-convert: turns an art file or an export for /play into IRC text
// with UTF-8 glyphs, ANSI colours for a terminal, or a picture.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/canvas.h"

namespace ircpaint::convert {

// One art read from a file, in the editor's own cells.
struct Art {
  Canvas cells{};
  std::int16_t width = 0;
  std::int16_t height = 0;
};

// A fault in the input: where it lies and what it is. `where` is "line 3,
// item 7" for an art file, "line 2, cell 5" for an export.
class BadInput : public std::runtime_error {
 public:
  BadInput(int line, int item, std::string_view itemWord, const std::string& what);
  const std::string& where() const { return where_; }
  // The same place, its account of the fault carried on by more.
  BadInput adding(const std::string& more) const { return BadInput(where_, what() + more); }

 private:
  BadInput(std::string where, const std::string& what) : std::runtime_error(what), where_(std::move(where)) {}
  std::string where_;
};

// An art file (".mrc"), read by the editor's own item rules. Refuses a size
// the canvas cannot hold and a cell the editor could not draw.
Art readArtFile(std::string_view bytes);

// How the glyphs of IRC text are written: as code-page-437 bytes (the
// editor's export) or as UTF-8 (IRC text of today's clients). A guess takes
// valid UTF-8 with at least one character above 127 for UTF-8.
enum class TextKind { Guess, Cp437, Utf8 };

// IRC text: the editor's export for /play (".txt"), read cell by cell by
// its layout where it follows it throughout, or any other IRC text by the
// clients' rules; one art row per line, the lines ended by CR LF, or all by
// LF.
Art readExport(std::string_view bytes, TextKind kind = TextKind::Guess);

// The size of one row's IRC line, its line end left out: all its bytes,
// and the bytes up to the end of each of its cells.
struct IrcLineSize {
  std::size_t bytes = 0;
  std::vector<std::size_t> cellEnds;
};

// IRC colour codes with UTF-8 glyphs, one CR LF line per row: for each row
// the fewest bytes of codes by which a client shows every cell's colours
// (no reset code, since clients' own colours differ).
std::string toIrc(const Art& art, std::vector<IrcLineSize>* sizes = nullptr);
// SGR colours and UTF-8 glyphs for a terminal, as the editor's screen shows
// the art.
std::string toAnsi(const Art& art);
std::string toSvg(const Art& art, std::string_view title);
std::string toHtml(const Art& art, std::string_view title);
// The art file the editor loads, byte for byte as the editor saves it.
std::string toArtFile(const Art& art);

// The whole command: arguments without the program name. Returns the exit
// status: 0 done, 1 bad input or a file that cannot be read or written, 2 bad
// usage.
int runConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err);

}  // namespace ircpaint::convert
