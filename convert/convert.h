// ircpaint-convert: turns an art file or an export for /play into IRC text
// with UTF-8 glyphs, ANSI colours for a terminal, or a picture.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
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
  int line() const { return line_; }
  int item() const { return item_; }
  const std::string& where() const { return where_; }

 private:
  int line_;
  int item_;
  std::string where_;
};

// An art file (".mrc"), read by the editor's own item rules. Refuses a size
// the canvas cannot hold and a cell the editor could not draw.
Art readArtFile(std::string_view bytes);

// An export for /play (".txt"): IRC colour codes and code-page-437 bytes,
// one art row per CR LF line.
Art readExport(std::string_view bytes);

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

// The whole command: arguments without the program name. Returns the exit
// status: 0 done, 1 bad input or a file that cannot be read or written, 2 bad
// usage.
int runConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err);

}  // namespace ircpaint::convert
