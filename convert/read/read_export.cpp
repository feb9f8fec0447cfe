// The editor's export for /play, read by its own layout: every cell is
// ^C fore , back CHAR ^O, so its character may be any code, a digit, a comma
// or a colour code too, as its place tells.
#include <string>
#include <vector>

#include "base/utf8.h"
#include "convert/model/colours.h"
#include "convert/model/irc_art.h"
#include "convert/read/readers.h"
#include "pc/cp437.h"

namespace ircpaint::convert {

namespace {

// A control byte of the text, kept apart from a glyph of the same code:
// in UTF-8 text U+2665 is the glyph 3, the byte 3 a colour code.
constexpr int Control = 256;
constexpr int ColourCode = Control + 3;
constexpr int ResetCode = Control + 15;
constexpr int Cr = Control + 13;
constexpr int Lf = Control + 10;

bool isDigit(int v) { return v >= '0' && v <= '9'; }
bool isControl(int b) { return b == 3 || b == 15 || b == 13 || b == 10; }

// Code-page-437 bytes: a byte is its own glyph, but for the codes a client
// acts on.
std::vector<int> unitsOfBytes(std::string_view bytes) {
  std::vector<int> units;
  units.reserve(bytes.size());
  for (const char c : bytes) {
    const int b = static_cast<unsigned char>(c);
    units.push_back(isControl(b) ? Control + b : b);
  }
  return units;
}

// UTF-8 text: each glyph back to its code; false where a character has
// none, or the bytes are no UTF-8.
bool unitsOfUtf8(std::string_view text, std::vector<int>& units) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = decodeUtf8Step(text.substr(i), Utf8Rule::Strict);
    if (step.status != Utf8Status::Character) return false;
    i += step.length;
    const char32_t c = step.code;
    if (c < 32) {
      if (!isControl(static_cast<int>(c))) return false;
      units.push_back(Control + static_cast<int>(c));
      continue;
    }
    const auto code = pc::unicodeToCp437(c);
    if (!code) return false;
    units.push_back(*code);
  }
  return true;
}

bool utf8Above127(std::string_view text) {
  bool above = false;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = decodeUtf8Step(text.substr(i), Utf8Rule::Strict);
    if (step.status != Utf8Status::Character) return false;
    above = above || step.code > 127;
    i += step.length;
  }
  return above;
}

class LayoutReader {
 public:
  explicit LayoutReader(std::vector<int> units) : units_(std::move(units)) {
    // An export whose CR LF became LF: then every LF ends a line.
    bool crlf = false, lf = false;
    for (std::size_t i = 0; i < units_.size(); ++i) {
      if (units_[i] == Lf) {
        lf = true;
        crlf = crlf || (i > 0 && units_[i - 1] == Cr);
      }
    }
    lfEnds_ = lf && !crlf;
  }

  // The rows of cells, or false where the text leaves the layout.
  bool read(std::vector<std::vector<Cell>>& rows) {
    std::size_t i = 0;
    while (i < units_.size()) {
      std::vector<Cell> row;
      while (true) {
        if (const std::size_t end = lineEndAt(i)) {
          i += end;
          break;
        }
        if (i >= units_.size()) break;
        if (valueAt(i) != ColourCode) return false;
        std::size_t p = i + 1;
        int fore = 0, digits = 0;
        while (digits < 2 && isDigit(valueAt(p))) fore = fore * 10 + valueAt(p++) - '0', ++digits;
        if (digits == 0 || valueAt(p) != ',') return false;
        ++p;
        // One digit of background when the cell ends right after the
        // character; else two.
        auto endsCell = [&](std::size_t at) {
          return valueAt(at) == ResetCode &&
                 (at + 1 >= units_.size() || valueAt(at + 1) == ColourCode || lineEndAt(at + 1) != 0);
        };
        int back;
        std::size_t chr;
        if (isDigit(valueAt(p)) && p + 1 < units_.size() && endsCell(p + 2)) {
          back = valueAt(p) - '0';
          chr = p + 1;
        } else if (isDigit(valueAt(p)) && isDigit(valueAt(p + 1)) && p + 2 < units_.size() && endsCell(p + 3)) {
          back = (valueAt(p) - '0') * 10 + valueAt(p + 1) - '0';
          chr = p + 2;
        } else {
          return false;
        }
        Cell c;
        c.glyph = pc::cp437ToUnicode(static_cast<std::uint8_t>(valueAt(chr) % Control));
        c.fore = fore == 99 ? Colour::byDefault() : Colour::irc(fore);
        c.back = back == 99 ? Colour::byDefault() : Colour::irc(back);
        row.push_back(c);
        i = chr + 2;
      }
      if (row.empty()) return false;
      rows.push_back(std::move(row));
    }
    return !rows.empty();
  }

 private:
  // The length of a line end at i, 0 where there is none.
  std::size_t lineEndAt(std::size_t i) const {
    if (i >= units_.size()) return 0;
    if (lfEnds_) return units_[i] == Lf ? 1 : 0;
    return units_[i] == Cr && i + 1 < units_.size() && units_[i + 1] == Lf ? 2 : 0;
  }
  int valueAt(std::size_t i) const { return i < units_.size() ? units_[i] : -1; }

  std::vector<int> units_;
  bool lfEnds_ = false;
};

}  // namespace

bool readExportLayout(std::string_view bytes, CellSink& sink, Encoding encoding, PcColours colours) {
  std::vector<int> units;
  if (encoding == Encoding::Guess) encoding = utf8Above127(bytes) ? Encoding::Utf8 : Encoding::Cp437;
  if (encoding == Encoding::Utf8) {
    if (!unitsOfUtf8(bytes, units)) return false;
  } else if (encoding == Encoding::Cp437) {
    units = unitsOfBytes(bytes);
  } else {
    return false;
  }
  std::vector<std::vector<Cell>> rows;
  LayoutReader reader(std::move(units));
  if (!reader.read(rows)) return false;
  // For the editor's art file its codes are the editor's colours again, by
  // the export's own map.
  static const std::array<std::int16_t, 16> editorColour = editorColoursOfExport();
  auto asEditorColour = [](Colour& c) {
    if (c.isIrc() && c.ircNumber() < 16) c = Colour::pc(editorColour[static_cast<std::size_t>(c.ircNumber())]);
  };
  for (auto& row : rows) {
    if (colours == PcColours::Keep) {
      for (Cell& c : row) asEditorColour(c.fore), asEditorColour(c.back);
    }
    sink.cells(row);
    sink.endRow();
  }
  sink.finish();
  return true;
}

}  // namespace ircpaint::convert
