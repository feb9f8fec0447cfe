// For the converter's tests: cells and bytes kept in memory, and an
// editor's art through each writer.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/model/irc_art.h"
#include "convert/read/readers.h"
#include "convert/write/writers.h"
#include "files/item_format.h"

namespace ircpaint::convert {

// The cells of a whole art, kept.
class CellGrid : public CellSink {
 public:
  std::vector<std::vector<Cell>> rows;
  void cells(std::span<const Cell> run) override { current_.insert(current_.end(), run.begin(), run.end()); }
  void endRow() override { rows.push_back(std::move(current_)), current_.clear(); }
  void finish() override {}

 private:
  std::vector<Cell> current_;
};

// Bytes already in memory.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char* to, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size());
    std::memcpy(to, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
};

// Cells into a string by a writer, in the colours the command gives that
// target by default.
template <class Make>
std::string written(const Art& art, PcColours colours, Make make, ArtColours shown = ArtColours::Pc) {
  std::string out;
  auto sink = make(out);
  sendArt(art, *sink, colours, shown, {});
  return out;
}

inline std::string toIrc(const Art& art) {
  return written(art, PcColours::Irc, [](std::string& out) { return ircWriter(out, std::string::npos); });
}
// IRC text in the codes of the editor's export (--colours export).
inline std::string toIrcAsExported(const Art& art) {
  return written(
      art, PcColours::Irc, [](std::string& out) { return ircWriter(out, std::string::npos); }, ArtColours::Export);
}
inline std::string toAnsi(const Art& art) {
  return written(art, PcColours::Vga, [](std::string& out) { return ansiWriter(out, AnsiColours::True); });
}
inline std::string toSvg(const Art& art, std::string_view title) {
  return written(art, PcColours::Vga, [&](std::string& out) { return svgWriter(out, title, PictureColours{}); });
}
inline std::string toHtml(const Art& art, std::string_view title) {
  return written(art, PcColours::Vga, [&](std::string& out) { return htmlWriter(out, title, PictureColours{}); });
}

// The art file the editor loads, byte for byte as the editor saves it.
inline std::string toArtFile(const Art& art) { return artFileText(art.cells, art.width, art.height); }

}  // namespace ircpaint::convert
