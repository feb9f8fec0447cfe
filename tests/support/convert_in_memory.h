// For the converter's tests: an editor's art through each writer, all in
// memory.
#pragma once

#include <string>
#include <string_view>

#include "convert/model/irc_art.h"
#include "convert/read/readers.h"
#include "convert/write/writers.h"
#include "files/item_format.h"

namespace ircpaint::convert {

// Cells into a string by a writer.
template <class Make>
std::string written(const Art& art, Make make) {
  std::string out;
  auto sink = make(out);
  sendArt(art, *sink);
  return out;
}

inline std::string toIrc(const Art& art) {
  return written(art, [](std::string& out) { return ircWriter(out, std::string::npos); });
}
inline std::string toAnsi(const Art& art) {
  return written(art, [](std::string& out) { return ansiWriter(out, AnsiColours::True); });
}
inline std::string toSvg(const Art& art, std::string_view title) {
  return written(art, [&](std::string& out) { return svgWriter(out, title, PictureColours{}); });
}
inline std::string toHtml(const Art& art, std::string_view title) {
  return written(art, [&](std::string& out) { return htmlWriter(out, title, PictureColours{}); });
}

// The art file the editor loads, byte for byte as the editor saves it.
inline std::string toArtFile(const Art& art) { return artFileText(art.cells, art.width, art.height); }

}  // namespace ircpaint::convert
