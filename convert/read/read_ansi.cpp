// Reading ANSI art, the BBS scene's ".ans" files, as its viewers draw it:
// an ANSI.SYS screen as wide as the art that scrolls without end, the
// cursor moving on at once after the last column, SGR colours of the PC's
// 16, iCE colours where blink means a bright background; a SAUCE record at
// the end names the art and gives its width.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "convert/model/colours.h"
#include "convert/read/readers.h"
#include "convert/model/irc_art.h"
#include "pc/cp437.h"
#include "pc/palette.h"

namespace ircpaint::convert {

namespace {

constexpr std::size_t SauceSize = 128;
constexpr std::size_t CommentLineSize = 64;
constexpr char EndOfFile = 0x1A;
constexpr char Escape = 0x1B;

// The PC colours in IRC's numbers: the one table by which ANSI art's
// colours become IRC colours (PC order: black, blue, green, cyan, red,
// magenta, brown, light grey, dark grey, light blue, light green, light
// cyan, light red, light magenta, yellow, white).
constexpr std::array<int, 16> IrcOfPc{1, 2, 3, 10, 5, 6, 7, 15, 14, 12, 9, 11, 4, 13, 8, 0};

// The rows the reader holds: a cursor moved further down stops there, a
// line feed past it refuses the file.
constexpr int MaxRows = 100000;
// Parameters are read up to this value, so no count overflows.
constexpr int MaxParameter = 9999999;
constexpr std::size_t MaxNumbers = 64;

constexpr int DefaultFore = 7;
constexpr int DefaultBack = 0;

unsigned byteAt(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

unsigned littleEndian16(std::string_view bytes, std::size_t at) { return byteAt(bytes, at) | byteAt(bytes, at + 1) << 8; }

// A field of the record: code-page-437 bytes padded with blanks or NULs.
std::string sauceText(std::string_view field) {
  std::size_t end = field.size();
  while (end > 0 && (field[end - 1] == ' ' || field[end - 1] == '\0')) --end;
  std::string text;
  for (std::size_t i = 0; i < end; ++i) text += encodeUtf8(pc::cp437ToUnicode(static_cast<std::uint8_t>(field[i])));
  return text;
}

// The VGA colour nearest to an RGB value; the lower number on a tie.
int nearestVga(std::uint32_t rgb) {
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (rgbDistance(vgaRgb(i), rgb) < rgbDistance(vgaRgb(best), rgb)) best = i;
  }
  return best;
}

// A PC colour 0..15 from an ANSI colour 0..7 and its brightness.
int pcOfAnsi(int ansi, bool bright) { return pc::AnsiOrder[static_cast<std::size_t>(ansi & 7)] | (bright ? 8 : 0); }

// The nearest VGA colour to a colour of the 256 of xterm: the 16 ANSI ones
// are themselves.
int nearestVgaOf256(int n) {
  if (n < 16) return pcOfAnsi(n & 7, n >= 8);
  return nearestVga(xterm256Rgb(n));
}

// One cell as the PC holds it: a code-page-437 code, a fore 0..31 (16..31
// blinking, as the editor numbers it) and a back 0..15.
struct PcCell {
  std::uint8_t code = ' ';
  std::uint8_t fore = DefaultFore;
  std::uint8_t back = DefaultBack;
  bool blank() const { return (code == ' ' || code == 0) && fore == DefaultFore && back == DefaultBack; }
};

// A control sequence: ESC [, a private marker (? = < >) or none, numbers
// apart by ';' (missing ones -1), intermediate bytes and the final byte.
struct Sequence {
  char marker = 0;
  std::vector<int> numbers;
  bool intermediates = false;
  char final = 0;
  int number(std::size_t i, int missing) const {
    return i < numbers.size() && numbers[i] >= 0 ? numbers[i] : missing;
  }
  // The colour of the numbers from i on as red, green and blue, each at
  // most 255.
  std::uint32_t rgb(std::size_t i) const {
    std::uint32_t c = 0;
    for (std::size_t k = i; k < i + 3; ++k) c = c << 8 | static_cast<std::uint32_t>(std::min(255, number(k, 0)));
    return c;
  }
  // A count: missing or 0 is 1.
  int count() const { return std::max(1, number(0, 1)); }
};

// The screen of one reading.
class AnsiScreen {
 public:
  AnsiScreen(int width, bool ice, bool tabIsGlyph) : width_(width), ice_(ice), tabIsGlyph_(tabIsGlyph) {}

  void read(std::string_view art) {
    std::size_t i = 0;
    while (i < art.size()) {
      const char c = art[i];
      if (c == Escape) {
        i = sequence(art, i);
        continue;
      }
      const std::size_t at = i++;
      if (c == '\r') {
        x_ = 0;
      } else if (c == '\n') {
        nextLine(art, at);
      } else if (c == '\t' && !tabIsGlyph_) {
        sawTab_ = true;
        x_ = std::min((x_ / 8 + 1) * 8, width_ - 1);
      } else {
        if (c == '\t') sawTab_ = true;
        put(static_cast<std::uint8_t>(c), art, at);
      }
    }
  }

  // The rows up to the last one written to, in the colours asked for.
  void give(CellSink& sink, const Warn& warn, PcColours colours) const {
    const std::size_t height = writtenRows_;
    static const std::vector<PcCell> erased;
    auto rowAt = [&](std::size_t y) -> const std::vector<PcCell>& { return y < rows_.size() ? rows_[y] : erased; };
    std::vector<Cell> run;
    bool blinkDropped = false;
    auto colour = [&](int n) {
      switch (colours) {
        case PcColours::Keep:
          return Colour::pc(n);
        case PcColours::Irc:
          return Colour::irc(IrcOfPc[static_cast<std::size_t>(n & 15)]);
        case PcColours::Vga:
          break;
      }
      return Colour::hex(vgaRgb(n));
    };
    auto lengthOf = [](const std::vector<PcCell>& row) {
      std::size_t length = row.size();
      while (length > 0 && row[length - 1].blank()) --length;
      return length;
    };
    // The editor's blank cell is not the PC's: for its art file every row
    // goes on to the widest in the PC's blanks.
    std::size_t widest = 0;
    if (colours == PcColours::Keep) {
      for (std::size_t y = 0; y < height; ++y) widest = std::max(widest, lengthOf(rowAt(y)));
    }
    static const PcCell blank;
    for (std::size_t y = 0; y < height; ++y) {
      const std::vector<PcCell>& row = rowAt(y);
      const std::size_t length = lengthOf(row);
      run.clear();
      for (std::size_t x = 0; x < std::max(length, widest); ++x) {
        const PcCell& p = x < length ? row[x] : blank;
        Cell cell;
        cell.glyph = pc::cp437ToUnicode(p.code);
        cell.fore = colour(p.fore);
        cell.back = colour(p.back);
        blinkDropped = blinkDropped || (p.fore >= 16 && colours != PcColours::Keep);
        run.push_back(cell);
      }
      sink.cells(run);
      sink.endRow();
    }
    sink.finish();
    if (blinkDropped) {
      warn("blinking cells (blink without iCE colours) show without blinking: only an art file keeps blink");
    }
    if (unknown_ > 0) {
      warn("skipped " + std::to_string(unknown_) + (unknown_ == 1 ? " control sequence" : " control sequences") +
           " it does not know, the first " + firstUnknown_);
    }
  }

  int height() const { return static_cast<int>(writtenRows_); }
  bool sawTab() const { return sawTab_; }

 private:
  // The bytes of the sequence at i, and the index after it.
  std::size_t sequence(std::string_view art, std::size_t start) {
    std::size_t i = start + 1;
    if (i >= art.size() || art[i] != '[') {
      // Not a control sequence: ESC and the byte after it, skipped.
      i = std::min(art.size(), i + 1);
      noteUnknown(art, start, i);
      return i;
    }
    ++i;
    Sequence s;
    if (i < art.size() && std::string_view("?=<>").find(art[i]) != std::string_view::npos) s.marker = art[i++];
    int number = -1;
    bool any = false;
    for (; i < art.size(); ++i) {
      const unsigned b = byteAt(art, i);
      if (b >= '0' && b <= '9') {
        number = std::min(MaxParameter, (number < 0 ? 0 : number * 10) + static_cast<int>(b - '0'));
        any = true;
      } else if (b == ';') {
        // A sequence of more numbers than any of ours is skipped, and
        // holds no more of them.
        if (s.numbers.size() < MaxNumbers) s.numbers.push_back(number);
        else s.intermediates = true;
        number = -1;
        any = true;
      } else if (b >= 0x3C && b <= 0x3F) {
        s.intermediates = true;  // a marker inside: no sequence of ours
      } else {
        break;
      }
    }
    if (any) s.numbers.push_back(number);
    while (i < art.size() && byteAt(art, i) >= 0x20 && byteAt(art, i) <= 0x2F) s.intermediates = true, ++i;
    if (i >= art.size() || byteAt(art, i) < 0x40 || byteAt(art, i) > 0x7E) {
      // The art ends inside it, or a byte no sequence holds: skipped up to
      // there.
      noteUnknown(art, start, i);
      return i;
    }
    s.final = art[i++];
    if (!perform(s)) noteUnknown(art, start, i);
    return i;
  }

  // Carries out a sequence it knows; false for one it does not.
  bool perform(const Sequence& s) {
    if (s.intermediates) return false;
    if (s.marker == '?') {
      if ((s.final == 'h' || s.final == 'l') && s.numbers.size() == 1 && s.numbers[0] == 33) {
        ice_ = s.final == 'h';
        return true;
      }
      return false;
    }
    if (s.marker != 0) return false;
    switch (s.final) {
      case 'm':
        return graphics(s);
      case 'A':
        y_ = std::max(0, y_ - s.count());
        return true;
      case 'B':
        y_ = std::min(MaxRows - 1, y_ + s.count());
        return true;
      case 'C':
        x_ = std::min(width_ - 1, x_ + s.count());
        return true;
      case 'D':
        x_ = std::max(0, x_ - s.count());
        return true;
      case 'H':
      case 'f':
        y_ = std::min(MaxRows, std::max(1, s.number(0, 1))) - 1;
        x_ = std::min(width_, std::max(1, s.number(1, 1))) - 1;
        return true;
      case 's':
        savedX_ = x_, savedY_ = y_;
        return s.numbers.empty();
      case 'u':
        x_ = savedX_, y_ = savedY_;
        return s.numbers.empty();
      case 'J':
        return eraseDisplay(s.number(0, 0));
      case 'K':
        return eraseLine(s.number(0, 0));
      case 't':
        return trueColour(s);
      default:
        return false;
    }
  }

  // SGR: what it knows of its numbers is done; an unknown number makes the
  // sequence one it does not know, so it is reported.
  bool graphics(const Sequence& s) {
    if (s.numbers.empty()) {
      reset();
      return true;
    }
    bool known = true;
    for (std::size_t k = 0; k < s.numbers.size(); ++k) {
      const int n = s.number(k, 0);
      if (n == 0) reset();
      else if (n == 1) bold_ = true;
      else if (n == 5) blink_ = true;
      else if (n == 7) reverse_ = true;
      else if (n == 22) bold_ = false;
      else if (n == 25) blink_ = false;
      else if (n == 27) reverse_ = false;
      else if (n >= 30 && n <= 37) fore_ = pcOfAnsi(n - 30, false);
      else if (n == 39) fore_ = DefaultFore;
      else if (n >= 40 && n <= 47) back_ = pcOfAnsi(n - 40, false);
      else if (n == 49) back_ = DefaultBack;
      else if (n >= 90 && n <= 97) fore_ = pcOfAnsi(n - 90, true);
      else if (n >= 100 && n <= 107) back_ = pcOfAnsi(n - 100, true);
      else if (n == 38 || n == 48) {
        int& target = n == 38 ? fore_ : back_;
        const int kind = s.number(k + 1, -1);
        if (kind == 5 && k + 2 < s.numbers.size() && s.number(k + 2, -1) <= 255) {
          target = nearestVgaOf256(s.number(k + 2, 0));
          k += 2;
        } else if (kind == 2 && k + 4 < s.numbers.size()) {
          target = nearestVga(s.rgb(k + 2));
          k += 4;
        } else {
          return false;  // the rest of the numbers cannot be told apart
        }
      } else {
        known = false;
      }
    }
    return known;
  }

  // PabloDraw's 24-bit colour: ESC[0;R;G;Bt the background, ESC[1;R;G;Bt
  // the foreground.
  bool trueColour(const Sequence& s) {
    if (s.numbers.size() != 4 || (s.number(0, -1) != 0 && s.number(0, -1) != 1)) return false;
    const int c = nearestVga(s.rgb(1));
    (s.number(0, 0) == 1 ? fore_ : back_) = c;
    return true;
  }

  void reset() {
    fore_ = DefaultFore, back_ = DefaultBack;
    bold_ = blink_ = reverse_ = false;
  }

  // ED: 0 from the cursor to the end, 1 from the start to the cursor, 2 all
  // (and the cursor home, as ANSI.SYS does). Erased cells are blanks in the
  // default colours, as if never written.
  bool eraseDisplay(int how) {
    if (how == 2) {
      // A cleared screen starts the art again.
      rows_.clear();
      writtenRows_ = 0;
      x_ = y_ = 0;
    } else if (how == 0) {
      if (static_cast<std::size_t>(y_) < rows_.size()) {
        rows_.resize(static_cast<std::size_t>(y_) + 1);
        eraseLine(0);
      }
    } else if (how == 1) {
      for (std::size_t y = 0; y < std::min(rows_.size(), static_cast<std::size_t>(y_)); ++y) rows_[y].clear();
      eraseLine(1);
    } else {
      return false;
    }
    return true;
  }

  // EL: 0 from the cursor to the end of the line, 1 from its start to the
  // cursor, 2 the whole line.
  bool eraseLine(int how) {
    if (how < 0 || how > 2) return false;
    if (static_cast<std::size_t>(y_) >= rows_.size()) return true;
    std::vector<PcCell>& row = rows_[static_cast<std::size_t>(y_)];
    if (how == 2) {
      row.clear();
    } else if (how == 0) {
      if (static_cast<std::size_t>(x_) < row.size()) row.resize(static_cast<std::size_t>(x_));
    } else {
      std::fill(row.begin(), row.begin() + std::min(row.size(), static_cast<std::size_t>(x_) + 1), PcCell{});
    }
    return true;
  }

  // Writes a glyph at the cursor in the current colours; after the last
  // column the cursor goes on to the next line at once.
  void put(std::uint8_t code, std::string_view art, std::size_t at) {
    int fore = fore_ | (bold_ ? 8 : 0);
    int back = back_ | (blink_ && ice_ ? 8 : 0);
    if (reverse_) {
      // As the PC's attribute byte: the colours change places, the
      // brightness bits stay where they are.
      const int f = fore, b = back;
      fore = (b & 7) | (f & 8);
      back = (f & 7) | (b & 8);
    }
    if (blink_ && !ice_) fore += 16;
    if (static_cast<std::size_t>(y_) >= rows_.size()) rows_.resize(static_cast<std::size_t>(y_) + 1);
    writtenRows_ = std::max(writtenRows_, static_cast<std::size_t>(y_) + 1);
    std::vector<PcCell>& row = rows_[static_cast<std::size_t>(y_)];
    if (static_cast<std::size_t>(x_) >= row.size()) row.resize(static_cast<std::size_t>(x_) + 1);
    row[static_cast<std::size_t>(x_)] = PcCell{code, static_cast<std::uint8_t>(fore), static_cast<std::uint8_t>(back)};
    if (++x_ == width_) nextLine(art, at);
  }

  // The cursor to the start of the next line, for the byte at `at`.
  void nextLine(std::string_view art, std::size_t at) {
    x_ = 0;
    if (y_ + 1 >= MaxRows) {
      const std::size_t before = art.substr(0, at).rfind('\n');
      int line = 1;
      for (std::size_t i = 0; i < at; ++i) line += art[i] == '\n';
      const std::size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
      throw BadInput(line, static_cast<int>(at - lineStart + 1), "byte",
                     "ANSI art of more than " + std::to_string(MaxRows) + " rows");
    }
    ++y_;
  }

  void noteUnknown(std::string_view art, std::size_t start, std::size_t end) {
    if (unknown_++ > 0) return;
    std::string shown = "ESC";
    for (std::size_t i = start + 1; i < end && i < start + 24; ++i) {
      const unsigned b = byteAt(art, i);
      shown += b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : "\\x" + hex(b);
    }
    if (end > start + 24) shown += "...";
    firstUnknown_ = shown + " at byte " + std::to_string(start + 1);
  }

  static std::string hex(unsigned b) {
    const char* digits = "0123456789ABCDEF";
    return {digits[b >> 4 & 15], digits[b & 15]};
  }

  const int width_;
  bool ice_;
  const bool tabIsGlyph_;
  std::vector<std::vector<PcCell>> rows_;
  // The art's height: one past the last row a glyph was written to, whatever
  // an erase left of it since.
  std::size_t writtenRows_ = 0;
  int x_ = 0, y_ = 0;
  int savedX_ = 0, savedY_ = 0;
  int fore_ = DefaultFore, back_ = DefaultBack;
  bool bold_ = false, blink_ = false, reverse_ = false;
  bool sawTab_ = false;
  int unknown_ = 0;
  std::string firstUnknown_;
};

}  // namespace

AnsiArtInfo ansiArtInfo(std::string_view bytes) {
  AnsiArtInfo info;
  std::size_t end = bytes.size();
  if (bytes.size() >= SauceSize && bytes.substr(bytes.size() - SauceSize, 7) == "SAUCE00") {
    const std::string_view record = bytes.substr(bytes.size() - SauceSize);
    info.sauce = true;
    info.title = sauceText(record.substr(7, 35));
    info.author = sauceText(record.substr(42, 20));
    info.group = sauceText(record.substr(62, 20));
    const unsigned dataType = byteAt(record, 94), fileType = byteAt(record, 95);
    // Character data: ASCII, ANSi, ANSiMation, PCBoard, Avatar, TundraDraw.
    const bool characters = dataType == 1 && (fileType <= 2 || fileType == 4 || fileType == 5 || fileType == 8);
    if (characters) {
      if (const unsigned w = littleEndian16(record, 96); w > 0) info.width = static_cast<int>(w);
      info.lines = static_cast<int>(littleEndian16(record, 98));
      info.iceColours = fileType <= 2 && (byteAt(record, 105) & 1) != 0;
    }
    end -= SauceSize;
    const std::size_t commentLines = byteAt(record, 104);
    const std::size_t block = 5 + commentLines * CommentLineSize;
    if (commentLines > 0 && end >= block && bytes.substr(end - block, 5) == "COMNT") {
      for (std::size_t k = 0; k < commentLines; ++k) {
        info.comments.push_back(sauceText(bytes.substr(end - block + 5 + k * CommentLineSize, CommentLineSize)));
      }
      end -= block;
    }
  }
  info.artBytes = std::min(end, bytes.substr(0, end).find(EndOfFile));
  return info;
}

std::string ansiArtTitle(const AnsiArtInfo& info, std::string_view fallback) {
  std::string title = info.title.empty() ? std::string(fallback) : info.title;
  if (!info.author.empty()) title += " by " + info.author;
  if (!info.group.empty()) title += (info.author.empty() ? " by " : " / ") + info.group;
  return title;
}

void readAnsiArt(std::string_view bytes, CellSink& sink, const Warn& warn, PcColours colours) {
  const AnsiArtInfo info = ansiArtInfo(bytes);
  const std::string_view art = bytes.substr(0, info.artBytes);
  AnsiScreen screen(info.width, info.iceColours, false);
  screen.read(art);
  if (info.lines > 0 && screen.sawTab() && screen.height() != info.lines) {
    // The drawing programs stored the tab's glyph; where that reading
    // matches the record's line count, it is the art.
    AnsiScreen glyphs(info.width, info.iceColours, true);
    glyphs.read(art);
    if (glyphs.height() == info.lines) {
      glyphs.give(sink, warn, colours);
      return;
    }
  }
  screen.give(sink, warn, colours);
}

}  // namespace ircpaint::convert
