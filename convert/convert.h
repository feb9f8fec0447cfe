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
  const std::string& where() const { return where_; }

 private:
  std::string where_;
};

// An art file (".mrc"), read by the editor's own item rules. Refuses a size
// the canvas cannot hold and a cell the editor could not draw.
Art readArtFile(std::string_view bytes);

// An export for /play (".txt"): IRC colour codes and code-page-437 bytes,
// one art row per CR LF line.
Art readExport(std::string_view bytes);

// IRC colour codes with UTF-8 glyphs, one CR LF line per row. The length
// of each row's line in bytes, line end left out, goes to lineBytes.
std::string toIrc(const Art& art, std::vector<std::size_t>* lineBytes = nullptr);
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
