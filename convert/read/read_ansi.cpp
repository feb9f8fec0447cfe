// Reading ANSI art, the BBS scene's ".ans" files, as its artists drew it:
// an ANSI.SYS screen as wide as the art that scrolls without end, the
// cursor moving on at once after the last column, SGR colours of the PC's
// 16 (bold and iCE blink brighten those alone), 256 and 24-bit colours kept
// exact, iCE colours where blink means a bright background; a SAUCE record
// at the end names the art and gives its width and font.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/digits.h"
#include "base/utf8.h"
#include "convert/model/colours.h"
#include "convert/read/readers.h"
#include "convert/model/irc_art.h"
#include "files/irc_colors.h"
#include "pc/cp437.h"
#include "pc/palette.h"

namespace ircpaint::convert {

namespace {

constexpr std::size_t SauceSize = 128;
constexpr std::size_t CommentLineSize = 64;
constexpr char EndOfFile = 0x1A;
constexpr char Escape = 0x1B;

// The rows the reader holds: a glyph drawn further down refuses the file.
constexpr long MaxRows = 100000;
// Parameters are read up to this value, so no count overflows.
constexpr int MaxParameter = 9999999;
constexpr std::size_t MaxNumbers = 64;
// Past this the cursor goes no further down: far below any row it can draw.
constexpr long LowestRow = 1L << 40;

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

// A PC colour 0..15 from an ANSI colour 0..7 and its brightness.
int pcOfAnsi(int ansi, bool bright) { return pc::AnsiOrder[static_cast<std::size_t>(ansi & 7)] | (bright ? 8 : 0); }

// The colour of one of xterm's 256: the 16 ANSI ones as the VGA shows them.
std::uint32_t rgbOf256(int n) { return n < 16 ? vgaRgb(pcOfAnsi(n & 7, n >= 8)) : xterm256Rgb(n); }

// One cell as the reader holds it, in 32 bits: the code-page-437 code, the
// fore and the back (0..15 a PC colour, from 16 on an exact colour of the
// art's table) and whether it blinks (blink without iCE colours).
class HeldCell {
 public:
  static constexpr std::uint32_t ColourBits = 11;
  static constexpr std::uint32_t ColourMask = (1u << ColourBits) - 1;
  static constexpr std::uint32_t FirstExact = 16;
  static constexpr std::uint32_t ExactColours = ColourMask + 1 - FirstExact;

  static std::uint32_t of(std::uint8_t code, std::uint32_t fore, std::uint32_t back, bool blink) {
    return code | fore << 8 | back << (8 + ColourBits) | (blink ? 1u << 30 : 0);
  }
  static constexpr std::uint32_t Blank = ' ' | DefaultFore << 8 | DefaultBack << (8 + ColourBits);
  static std::uint8_t code(std::uint32_t c) { return static_cast<std::uint8_t>(c & 255); }
  static std::uint32_t fore(std::uint32_t c) { return c >> 8 & ColourMask; }
  static std::uint32_t back(std::uint32_t c) { return c >> (8 + ColourBits) & ColourMask; }
  static bool blinks(std::uint32_t c) { return (c >> 30 & 1) != 0; }
  // A blank in the default colours, as if never written (a NUL shows so).
  static bool blank(std::uint32_t c) { return c == Blank || c == (Blank & ~255u); }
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

// A colour the pen holds: one of the PC's 16 or an exact one.
struct PenColour {
  int pc = 0;
  bool exact = false;
  std::uint32_t rgb = 0;
};

// Whether a tab is the glyph ○, as the drawing programs stored it, or a
// move to the next multiple of 8, as ANSI.SYS took it.
enum class Tabs { Glyph, Move, ByNeighbours };

// The screen of one reading.
class AnsiScreen {
 public:
  AnsiScreen(int width, bool ice, Tabs tabs, bool crIsGlyph)
      : width_(width), ice_(ice), tabs_(tabs), crIsGlyph_(crIsGlyph) {}

  void read(std::string_view art) {
    std::size_t i = 0;
    while (i < art.size()) {
      const char c = art[i];
      if (c == Escape) {
        i = sequence(art, i);
        continue;
      }
      const std::size_t at = i++;
      if (c == '\r' && !(crIsGlyph_ && loneCr(art, at))) {
        x_ = 0;
      } else if (c == '\n') {
        nextLine();
      } else if (c == '\t' && !tabIsGlyph(art, at)) {
        sawTab_ = true;
        x_ = std::min((x_ / 8 + 1) * 8, width_ - 1);
        lastPutDrawn_ = false;
      } else {
        if (c == '\t') sawTab_ = true;
        put(static_cast<std::uint8_t>(c), art, at);
      }
    }
  }

  // The rows up to the last one drawn, in the colours asked for.
  void give(CellSink& sink, const Warn& warn, const AnsiReading& how) const {
    const PcColours colours = how.colours;
    std::vector<Cell> run;
    bool blinkDropped = false, exactReduced = false;
    // The cells' colours as the target takes them.
    auto pcColour = [&](int n) { return pcColourAs(n, colours); };
    std::vector<Colour> exact;
    for (const std::uint32_t rgb : exactColours_) {
      if (colours == PcColours::Vga) {
        exact.push_back(Colour::hex(rgb));
      } else if (colours == PcColours::Keep) {
        const int n = nearestVgaColour(rgb);
        exactReduced = exactReduced || vgaRgb(n) != rgb;
        exact.push_back(Colour::pc(n));
      } else {
        const int n = nearestIrc(rgb);
        if (ircRgb(n) == rgb) exact.push_back(Colour::irc(n));
        else if (how.ircHex) exact.push_back(Colour::hex(rgb));
        else exactReduced = true, exact.push_back(Colour::irc(n));
      }
    }
    auto colourOf = [&](std::uint32_t v) {
      return v < HeldCell::FirstExact ? pcColour(static_cast<int>(v)) : exact[v - HeldCell::FirstExact];
    };
    std::array<char32_t, 256> glyphs{};
    for (int code = 0; code < 256; ++code) glyphs[static_cast<std::size_t>(code)] = pc::cp437ToUnicode(static_cast<std::uint8_t>(code));
    auto lengthOf = [](const std::vector<std::uint32_t>& row) {
      std::size_t length = row.size();
      while (length > 0 && HeldCell::blank(row[length - 1])) --length;
      return length;
    };
    // The editor's blank cell is not the PC's: for its art file every row
    // goes on to the widest in the PC's blanks; a picture keeps the art's
    // whole width.
    std::size_t padTo = 0;
    if (colours == PcColours::Keep) {
      for (const auto& row : rows_) padTo = std::max(padTo, lengthOf(row));
    } else if (how.fullWidth) {
      padTo = static_cast<std::size_t>(width_);
    }
    const Cell blank{U' ', pcColour(DefaultFore), pcColour(DefaultBack)};
    static const std::vector<std::uint32_t> none;
    for (std::size_t y = 0; y < static_cast<std::size_t>(height()); ++y) {
      const std::vector<std::uint32_t>& row = y < rows_.size() ? rows_[y] : none;
      const std::size_t length = lengthOf(row);
      run.clear();
      for (std::size_t x = 0; x < length; ++x) {
        const std::uint32_t held = row[x];
        Cell cell;
        cell.glyph = glyphs[HeldCell::code(held)];
        cell.fore = colourOf(HeldCell::fore(held));
        cell.back = colourOf(HeldCell::back(held));
        if (HeldCell::blinks(held)) {
          if (colours == PcColours::Keep) cell.fore = Colour::pc(cell.fore.pcNumber() + 16);
          else blinkDropped = true;
        }
        run.push_back(cell);
      }
      sink.cells(run);
      if (padTo > length) sink.repeat(blank, padTo - length);
      sink.endRow();
    }
    sink.finish();
    if (blinkDropped) {
      warn("blinking cells (blink without iCE colours) show without blinking: only an art file keeps blink");
    }
    if (exactReduced) {
      warn(colours == PcColours::Keep
               ? "256 and 24-bit colours are written as the nearest of the editor's 16"
               : "256 and 24-bit colours are written as the nearest of IRC's 99 (--hex keeps them exact)");
    }
    if (tableFull_) {
      warn("more than " + std::to_string(HeldCell::ExactColours) +
           " exact colours: the rest are shown as the nearest of the PC's 16");
    }
    if (unknown_ > 0) {
      warn("skipped " + std::to_string(unknown_) + (unknown_ == 1 ? " control sequence" : " control sequences") +
           " it does not know, the first " + firstUnknown_);
    }
    if (height() == 0 && clearedDrawing_) {
      warn("the art clears the screen (ESC[2J) after its last glyph: nothing is left to show");
    }
  }

  int height() const { return static_cast<int>(drawnRows_); }
  bool sawTab() const { return sawTab_; }

 private:
  // A CR that no LF follows (after more CRs): the glyph ♪ where the
  // drawing programs stored it.
  static bool loneCr(std::string_view art, std::size_t at) {
    std::size_t next = at + 1;
    while (next < art.size() && art[next] == '\r') ++next;
    return next < art.size() && art[next] != '\n';
  }

  // A tab in drawn art, between two glyphs of a row that holds blocks,
  // shades or lines, is the glyph; elsewhere a move.
  bool tabIsGlyph(std::string_view art, std::size_t at) {
    if (tabs_ != Tabs::ByNeighbours) return tabs_ == Tabs::Glyph;
    if (!lastPutDrawn_ || at + 1 >= art.size() || byteAt(art, at + 1) <= ' ') return false;
    if (at >= lineEnd_) {
      const std::size_t before = art.substr(0, at).rfind('\n');
      const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
      lineEnd_ = std::min(art.size(), art.find('\n', at));
      lineDrawn_ = false;
      for (std::size_t i = start; i < lineEnd_ && !lineDrawn_; ++i) lineDrawn_ = byteAt(art, i) >= 176 && byteAt(art, i) <= 223;
    }
    return lineDrawn_;
  }

  // The bytes of the sequence at i, and the index after it.
  std::size_t sequence(std::string_view art, std::size_t start) {
    std::size_t i = start + 1;
    if (i >= art.size() || art[i] != '[') {
      // Not a control sequence: the ESC alone is dropped, what follows is
      // read as ever.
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
    lastPutDrawn_ = false;
    return i;
  }

  // Carries out a sequence it knows; false for one it does not.
  bool perform(const Sequence& s) {
    if (s.intermediates) return false;
    // The line wrap on and off (ANSI.SYS's =7, the terminals' ?7 and 7):
    // the scene's viewers wrap whatever it says, and so does the reader.
    if ((s.final == 'h' || s.final == 'l') && s.numbers.size() == 1 && s.numbers[0] == 7 &&
        (s.marker == 0 || s.marker == '?' || s.marker == '=')) {
      return true;
    }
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
        y_ = std::max(0L, y_ - s.count());
        return true;
      case 'B':
        y_ = std::min(LowestRow, y_ + s.count());
        return true;
      case 'C':
        x_ = std::min(width_ - 1, x_ + s.count());
        return true;
      case 'D':
        x_ = std::max(0, x_ - s.count());
        return true;
      case 'H':
      case 'f':
        y_ = std::max(1, s.number(0, 1)) - 1;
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
      else if (n >= 30 && n <= 37) fore_ = {pcOfAnsi(n - 30, false)};
      else if (n == 39) fore_ = {DefaultFore};
      else if (n >= 40 && n <= 47) back_ = {pcOfAnsi(n - 40, false)};
      else if (n == 49) back_ = {DefaultBack};
      else if (n >= 90 && n <= 97) fore_ = {pcOfAnsi(n - 90, true)};
      else if (n >= 100 && n <= 107) back_ = {pcOfAnsi(n - 100, true)};
      else if (n == 38 || n == 48) {
        PenColour& target = n == 38 ? fore_ : back_;
        const int kind = s.number(k + 1, -1);
        if (kind == 5 && k + 2 < s.numbers.size() && s.number(k + 2, -1) <= 255) {
          target = {0, true, rgbOf256(s.number(k + 2, 0))};
          k += 2;
        } else if (kind == 2 && k + 4 < s.numbers.size()) {
          target = {0, true, s.rgb(k + 2)};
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
    (s.number(0, 0) == 1 ? fore_ : back_) = {0, true, s.rgb(1)};
    return true;
  }

  void reset() {
    fore_ = {DefaultFore}, back_ = {DefaultBack};
    bold_ = blink_ = reverse_ = false;
  }

  // ED: 0 from the cursor to the end, 1 from the start to the cursor, 2 all
  // (and the cursor home, as ANSI.SYS does). Erased cells are blanks in the
  // default colours, as if never written.
  bool eraseDisplay(int how) {
    if (how == 2) {
      // A cleared screen starts the art again.
      clearedDrawing_ = clearedDrawing_ || drawnRows_ > 0;
      rows_.clear();
      drawnRows_ = 0;
      x_ = 0, y_ = 0;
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
    std::vector<std::uint32_t>& row = rows_[static_cast<std::size_t>(y_)];
    if (how == 2) {
      row.clear();
    } else if (how == 0) {
      if (static_cast<std::size_t>(x_) < row.size()) row.resize(static_cast<std::size_t>(x_));
    } else {
      std::fill(row.begin(), row.begin() + std::min(row.size(), static_cast<std::size_t>(x_) + 1), HeldCell::Blank);
    }
    return true;
  }

  // The held number of a pen colour: a PC colour, brightened by bold or iCE
  // blink, or an exact one from the art's table.
  std::uint32_t held(const PenColour& c, bool brighten) {
    if (!c.exact) return static_cast<std::uint32_t>(c.pc | (brighten ? 8 : 0));
    if (const auto found = exactIndex_.find(c.rgb); found != exactIndex_.end()) return found->second;
    if (exactColours_.size() == HeldCell::ExactColours) {
      tableFull_ = true;
      return static_cast<std::uint32_t>(nearestVgaColour(c.rgb));
    }
    const auto v = static_cast<std::uint32_t>(HeldCell::FirstExact + exactColours_.size());
    exactColours_.push_back(c.rgb);
    exactIndex_.emplace(c.rgb, v);
    return v;
  }

  // Writes a glyph at the cursor in the current colours; after the last
  // column the cursor goes on to the next line at once.
  void put(std::uint8_t code, std::string_view art, std::size_t at) {
    if (y_ >= MaxRows) refuse(art, at);
    std::uint32_t fore = held(fore_, bold_);
    std::uint32_t back = held(back_, blink_ && ice_);
    if (reverse_) {
      if (fore < 16 && back < 16) {
        // As the PC's attribute byte: the colours change places, the
        // brightness bits stay where they are.
        const std::uint32_t f = fore, b = back;
        fore = (b & 7) | (f & 8);
        back = (f & 7) | (b & 8);
      } else {
        std::swap(fore, back);
      }
    }
    const auto y = static_cast<std::size_t>(y_);
    if (y >= rows_.size()) rows_.resize(y + 1);
    drawnRows_ = std::max(drawnRows_, y + 1);
    std::vector<std::uint32_t>& row = rows_[y];
    const auto x = static_cast<std::size_t>(x_);
    if (x >= row.size()) {
      // Rows grow as wide as the art at most, whatever they were given.
      if (x >= row.capacity()) row.reserve(std::min(static_cast<std::size_t>(width_), std::max(x + 1, 2 * row.capacity())));
      row.resize(x + 1, HeldCell::Blank);
    }
    row[x] = HeldCell::of(code, fore, back, blink_ && !ice_);
    lastPutDrawn_ = code > ' ';
    if (++x_ == width_) nextLine();
  }

  // The cursor to the start of the next line.
  void nextLine() {
    x_ = 0;
    y_ = std::min(LowestRow, y_ + 1);
    lastPutDrawn_ = false;
  }

  // A glyph below the rows the reader holds: the art is refused at its byte.
  [[noreturn]] static void refuse(std::string_view art, std::size_t at) {
    const std::size_t before = art.substr(0, at).rfind('\n');
    const auto line = 1 + std::count(art.begin(), art.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    const std::size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
    throw BadInput(static_cast<int>(line), static_cast<int>(at - lineStart + 1), "byte",
                   "ANSI art of more than " + std::to_string(MaxRows) + " rows");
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
    return std::string(hexDigitsOf(b, 2).view());
  }

  const int width_;
  bool ice_;
  const Tabs tabs_;
  const bool crIsGlyph_;
  std::vector<std::vector<std::uint32_t>> rows_;
  // The exact colours the art uses, each once.
  std::vector<std::uint32_t> exactColours_;
  std::unordered_map<std::uint32_t, std::uint32_t> exactIndex_;
  bool tableFull_ = false;
  // The art's height: one past the last row a glyph was drawn in, whatever
  // an erase left of it since.
  std::size_t drawnRows_ = 0;
  bool clearedDrawing_ = false;
  int x_ = 0;
  long y_ = 0;
  int savedX_ = 0;
  long savedY_ = 0;
  PenColour fore_{DefaultFore}, back_{DefaultBack};
  bool bold_ = false, blink_ = false, reverse_ = false;
  bool sawTab_ = false;
  // Whether the byte before is a glyph other than a blank, and whether
  // the line of bytes up to lineEnd_ holds blocks, shades or lines.
  bool lastPutDrawn_ = false;
  std::size_t lineEnd_ = 0;
  bool lineDrawn_ = false;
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
      if (const unsigned w = littleEndian16(record, 96); w > 0) info.width = static_cast<int>(w), info.widthGiven = true;
      info.lines = static_cast<int>(littleEndian16(record, 98));
      info.iceColours = fileType <= 2 && (byteAt(record, 105) & 1) != 0;
      info.font = sauceText(record.substr(106, 22));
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

int AnsiArtInfo::cellHeight() const { return font.rfind("IBM VGA50", 0) == 0 ? 8 : 16; }

std::string ansiArtTitle(const AnsiArtInfo& info, std::string_view fallback) {
  std::string title = info.title.empty() ? std::string(fallback) : info.title;
  if (!info.author.empty()) title += " by " + info.author;
  if (!info.group.empty()) title += (info.author.empty() ? " by " : " / ") + info.group;
  return title;
}

void readAnsiArt(std::string_view bytes, CellSink& sink, const Warn& warn, const AnsiReading& how) {
  const AnsiArtInfo info = ansiArtInfo(bytes);
  const std::string_view art = bytes.substr(0, info.artBytes);
  // As with IRC text and art files, an input with nothing to read is a fault.
  if (art.empty()) {
    throw BadInput(1, 1, "byte", std::string("the file holds no art: ") +
                                     (bytes.empty() ? "it is empty" : "nothing comes before its end mark (^Z)"));
  }
  const int width = how.columns.value_or(info.width);
  const bool ice = how.ice.value_or(info.iceColours);
  // A record naming a width or a font comes from a drawing program, which
  // stores a tab as its glyph, as it stores a lone CR.
  const bool drawn = info.widthGiven || !info.font.empty();
  const Tabs tabs = drawn ? Tabs::Glyph : info.lines > 0 ? Tabs::Move : Tabs::ByNeighbours;
  AnsiScreen screen(width, ice, tabs, info.sauce);
  screen.read(art);
  if (tabs == Tabs::Move && screen.sawTab() && screen.height() != info.lines) {
    // Where only the glyphs' reading matches the record's line count, it is
    // the art.
    AnsiScreen glyphs(width, ice, Tabs::Glyph, info.sauce);
    glyphs.read(art);
    if (glyphs.height() == info.lines) {
      glyphs.give(sink, warn, how);
      return;
    }
  }
  screen.give(sink, warn, how);
}

void readAnsiArt(std::string_view bytes, CellSink& sink, const Warn& warn, PcColours colours) {
  AnsiReading how;
  how.colours = colours;
  readAnsiArt(bytes, sink, warn, how);
}

}  // namespace ircpaint::convert
