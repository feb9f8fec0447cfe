// ircpaint-convert: turns IRC art (IRC text, the editor's art files and
// exports) into IRC text, ANSI colours for a terminal, a picture, or an art
// file for the editor.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "convert/irc_art.h"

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

// The cells of an editor's art as the channel sees them: each colour
// through the editor's IRC map, a fore of 16..31 as fore - 16, each code's
// Unicode glyph.
void sendArt(const Art& art, CellSink& sink);

// An editor's art through the writers, all in memory.
std::string toIrc(const Art& art);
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
