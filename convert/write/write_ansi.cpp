// Writing IRC art as ANSI colours for a terminal.
#include <optional>
#include <string>

#include "base/utf8.h"
#include "convert/model/colours.h"
#include "convert/write/writers.h"
#include "pc/palette.h"

namespace ircpaint::convert {

namespace {

// The xterm 256-colour index nearest to rgb: the 6 x 6 x 6 cube or the
// grey ramp.
int nearest256(std::uint32_t rgb) {
  const auto& Steps = CubeLevels;
  auto level = [](int v) {
    int best = 0;
    for (int k = 1; k < 6; ++k) {
      if (std::abs(Steps[k] - v) < std::abs(Steps[best] - v)) best = k;
    }
    return best;
  };
  const int r = static_cast<int>((rgb >> 16) & 255), g = static_cast<int>((rgb >> 8) & 255), b = static_cast<int>(rgb & 255);
  const int cube = 16 + 36 * level(r) + 6 * level(g) + level(b);
  const std::uint32_t cubeRgb = static_cast<std::uint32_t>(Steps[level(r)] << 16 | Steps[level(g)] << 8 | Steps[level(b)]);
  const int grey = std::min(23, std::max(0, ((r + g + b) / 3 - 8 + 5) / 10));
  const std::uint32_t v = static_cast<std::uint32_t>(8 + grey * 10);
  const std::uint32_t greyRgb = v << 16 | v << 8 | v;
  return rgbDistance(greyRgb, rgb) < rgbDistance(cubeRgb, rgb) ? 232 + grey : cube;
}

// The SGR number (30..37, 90..97) of the ANSI colour nearest to rgb, as
// foreground.
int nearest16(std::uint32_t rgb) { return pc::sgrForeground(nearestVgaColour(rgb)); }

// What a cell sets: its attributes and colours.
struct Look {
  std::uint8_t attributes = 0;
  Colour fore, back;
  bool operator==(const Look&) const = default;
};

class AnsiWriter : public CellSink {
 public:
  AnsiWriter(std::string& out, AnsiColours colours, std::string_view lineEnd)
      : out_(out), colours_(colours), lineEnd_(lineEnd) {}

  void cells(std::span<const Cell> run) override {
    for (const Cell& c : run) {
      const Look look{static_cast<std::uint8_t>(c.attributes & ~Monospace), c.fore, c.back};
      if (!(look == shown_)) change(look);
      if (c.glyph < 0x80) {
        out_ += static_cast<char>(c.glyph);
      } else {
        out_ += encodeUtf8(c.glyph);
      }
    }
  }
  // The colours end with each line, so a scrolling terminal does not carry
  // them into the next.
  void endRow() override {
    if (!(shown_ == Look{})) out_ += "\x1b[0m";
    out_ += lineEnd_;
    shown_ = Look{};
  }
  void finish() override {}

 private:
  void colour(Colour c, bool back) {
    out_ += ';';
    if (c.isDefault()) {
      out_ += back ? "49" : "39";
      return;
    }
    const std::uint32_t rgb = rgbOf(c, 0);
    switch (colours_) {
      case AnsiColours::True:
        out_ += back ? "48;2;" : "38;2;";
        out_ += std::to_string(rgb >> 16) + ';' + std::to_string((rgb >> 8) & 255) + ';' + std::to_string(rgb & 255);
        break;
      case AnsiColours::Palette256:
        out_ += (back ? "48;5;" : "38;5;") + std::to_string(nearest256(rgb));
        break;
      case AnsiColours::Basic16:
        out_ += std::to_string(nearest16(rgb) + (back ? 10 : 0));
        break;
    }
  }

  // From the colours shown to the cell's: a reset when an attribute ends,
  // else only what changes.
  void change(const Look& to) {
    static constexpr int AttributeSgr[AttributeCount] = {1, 3, 4, 9, 0, 7};
    out_ += "\x1b[";
    const std::size_t start = out_.size();
    Look from = shown_;
    if ((from.attributes & ~to.attributes) != 0) {
      out_ += '0';
      from = Look{};
    }
    for (int a = 0; a < AttributeCount; ++a) {
      if (AttributeSgr[a] != 0 && ((to.attributes & ~from.attributes) >> a & 1)) {
        out_ += ';' + std::to_string(AttributeSgr[a]);
      }
    }
    if (!(from.fore == to.fore)) colour(to.fore, false);
    if (!(from.back == to.back)) colour(to.back, true);
    if (out_.size() > start && out_[start] == ';') out_.erase(start, 1);
    out_ += 'm';
    shown_ = to;
  }

  std::string& out_;
  AnsiColours colours_;
  std::string_view lineEnd_;
  Look shown_;
};

}  // namespace

std::unique_ptr<CellSink> ansiWriter(std::string& out, AnsiColours colours, std::string_view lineEnd) {
  return std::make_unique<AnsiWriter>(out, colours, lineEnd);
}

}  // namespace ircpaint::convert
