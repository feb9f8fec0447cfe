// Reading IRC text into cells as clients show it, a block of bytes at a
// time: the encoding told by a byte-order mark, else each line's own as
// mIRC decides it, then the colour, reset and attribute codes.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "convert/read/readers.h"
#include "convert/model/irc_art.h"
#include "pc/cp437.h"

namespace ircpaint::convert {

namespace {

// Windows code page 1252 for 0x80..0x9F; its five unused codes stay C1
// control codes, which are dropped as such.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A byte of an 8-bit code page: below 128 ASCII, the control codes
// included, so that ^B stays bold and never becomes a glyph.
char32_t eightBit(unsigned char b, Encoding e) {
  if (b < 0x80) return b;
  if (e == Encoding::Cp437) return pc::cp437ToUnicode(b);
  return b < 0xA0 ? Cp1252High[b - 0x80] : b;
}

constexpr std::size_t SniffBytes = 1 << 20;
constexpr std::size_t BlockBytes = 1 << 16;

struct Char {
  char32_t c;
  int line;
  int column;
};

// Characters of the input, one at a time, with where they stand.
class Decoder {
 public:
  Decoder(ByteSource& in, Encoding encoding) : in_(in), encoding_(encoding) {
    fill(SniffBytes);
    if (encoding_ == Encoding::Guess) {
      encoding_ = guess();
      perLine_ = encoding_ == Encoding::Utf8;
    }
    const std::string_view head = rest();
    // A byte-order mark is no part of the art.
    if ((encoding_ == Encoding::Utf16Le && head.substr(0, 2) == "\xFF\xFE") ||
        (encoding_ == Encoding::Utf16Be && head.substr(0, 2) == "\xFE\xFF")) {
      at_ += 2;
    } else if (encoding_ == Encoding::Utf8 && head.substr(0, 3) == "\xEF\xBB\xBF") {
      at_ += 3;
    }
    forced_ = encoding != Encoding::Guess;
  }

  // The next character; false at the end.
  bool next(Char& out) {
    if (available() < 4 && !ended_) fill(BlockBytes);
    if (available() == 0) return false;
    if (perLine_ && column_ == 0) startLine();
    const std::string_view r = rest();
    char32_t c;
    switch (encoding_) {
      case Encoding::Utf16Le:
      case Encoding::Utf16Be: c = utf16(r); break;
      case Encoding::Utf8: {
        if (!lineIsUtf8_) {
          c = eightBit(static_cast<unsigned char>(r[0]), codePage_);
          ++at_;
          break;
        }
        const Utf8Step step = decodeUtf8Step(r, Utf8Rule::Strict);
        if (step.status == Utf8Status::Character) {
          c = step.code;
          at_ += step.length;
        } else {
          // As clients do: bytes that are no UTF-8 are read in the code page
          // of the art's days.
          if (forced_) fail("the bytes are no UTF-8");
          c = eightBit(static_cast<unsigned char>(r[0]), codePage_);
          ++at_;
        }
        break;
      }
      default:
        c = eightBit(static_cast<unsigned char>(r[0]), encoding_);
        ++at_;
    }
    ++column_;
    out = {c, line_, column_};
    if (c == '\n') ++line_, column_ = 0;
    return true;
  }

  // Says, when it was guessed, which code page the lines that are not
  // UTF-8 were read in.
  void tellGuess(const Warn& warn) const {
    if (eightBitLines_ == 0) return;
    const bool cp437 = codePage_ == Encoding::Cp437;
    const std::string page = cp437 ? "CP437" : "CP1252";
    if (eightBitLines_ == line_ || (eightBitLines_ + 1 == line_ && column_ == 0)) {
      warn("the text is not UTF-8 and was read as " + page +
           (cp437 ? ", as most of its high bytes are blocks and shades there" : "") + " (--encoding names another)");
      return;
    }
    const bool one = eightBitLines_ == 1;
    warn(std::to_string(eightBitLines_) + (one ? " line is" : " lines are") + " not UTF-8 and " +
         (one ? "was" : "were") + " read as " + page +
         (cp437 ? ", as most of " + std::string(one ? "its" : "their") + " high bytes are blocks and shades there"
                : ", as mIRC reads " + std::string(one ? "it" : "them")) +
         " (the first line " + std::to_string(firstEightBitLine_) + "; --encoding names another)");
  }

 private:
  // Whether the line that starts here is UTF-8, told by its first megabyte:
  // a line of other bytes is read in the code page of the art's days.
  void startLine() {
    std::size_t end = buffer_.find('\n', at_);
    while (end == std::string::npos && !ended_ && available() < SniffBytes) {
      fill(available() + BlockBytes);
      end = buffer_.find('\n', at_);
    }
    const std::string_view line = std::string_view(buffer_).substr(at_, end == std::string::npos ? available() : end - at_);
    lineIsUtf8_ = isUtf8(line, end == std::string::npos && !ended_);
    if (!lineIsUtf8_ && eightBitLines_++ == 0) firstEightBitLine_ = line_;
  }

  // Valid UTF-8; a character cut by the end of what is read so far is no
  // fault where more follows.
  static bool isUtf8(std::string_view bytes, bool moreFollows) {
    for (std::size_t i = 0; i < bytes.size();) {
      const Utf8Step step = decodeUtf8Step(bytes.substr(i), Utf8Rule::Strict);
      if (step.status == Utf8Status::Character) {
        i += step.length;
      } else {
        return step.status == Utf8Status::Incomplete && moreFollows;
      }
    }
    return true;
  }
  std::string_view rest() const { return std::string_view(buffer_).substr(at_); }
  std::size_t available() const { return buffer_.size() - at_; }

  [[noreturn]] void fail(const std::string& what) const { throw BadInput(line_, column_ + 1, "column", what); }

  void fill(std::size_t want) {
    buffer_.erase(0, at_);
    at_ = 0;
    // A block at a time, so a short input takes no more.
    while (!ended_ && buffer_.size() < want) {
      const std::size_t have = buffer_.size();
      const std::size_t ask = std::min(BlockBytes, want - have);
      buffer_.resize(have + ask);
      const std::size_t got = in_.read(buffer_.data() + have, ask);
      buffer_.resize(have + got);
      if (got == 0) ended_ = true;
    }
  }

  // UTF-16 by its byte-order mark, else UTF-8 line by line; the code page
  // of the lines that are not is told by those of the first megabyte.
  Encoding guess() {
    const std::string_view head = rest();
    if (head.substr(0, 2) == "\xFF\xFE") return Encoding::Utf16Le;
    if (head.substr(0, 2) == "\xFE\xFF") return Encoding::Utf16Be;
    codePage_ = codePageOf(head, ended_);
    return Encoding::Utf8;
  }

  // CP437 only where its blocks and shades (B0..B2, DB..DF) are most of
  // the high bytes of the lines that are not UTF-8, and more than those
  // that stand beside a letter, as the Latin letters of CP1252 do
  // (HAUST\xDCR is HAUSTÜR, not HAUST▄R); else CP1252.
  static Encoding codePageOf(std::string_view head, bool whole) {
    std::size_t high = 0, shades = 0, besideLetters = 0;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (std::size_t start = 0; start < head.size();) {
      std::size_t end = head.find('\n', start);
      if (end == std::string_view::npos) end = head.size();
      const std::string_view line = head.substr(start, end - start);
      start = end + 1;
      if (isUtf8(line, end == head.size() && !whole)) continue;
      for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x80) continue;
        ++high;
        if ((i > 0 && letter(line[i - 1])) || (i + 1 < line.size() && letter(line[i + 1]))) {
          ++besideLetters;
        } else if ((b >= 0xB0 && b <= 0xB2) || (b >= 0xDB && b <= 0xDF)) {
          ++shades;
        }
      }
    }
    return shades * 2 > high && shades > besideLetters ? Encoding::Cp437 : Encoding::Cp1252;
  }

  char32_t utf16(std::string_view r) {
    auto unit = [&](std::size_t k) -> char32_t {
      if (r.size() < k + 2) fail("the UTF-16 text ends in the middle of a character");
      const auto a = static_cast<unsigned char>(r[k]), b = static_cast<unsigned char>(r[k + 1]);
      return encoding_ == Encoding::Utf16Le ? static_cast<char32_t>(a | (b << 8)) : static_cast<char32_t>((a << 8) | b);
    };
    const char32_t u = unit(0);
    if (u >= 0xD800 && u <= 0xDBFF) {
      const char32_t low = unit(2);
      if (low < 0xDC00 || low > 0xDFFF) fail("the UTF-16 text has half a character (an unpaired surrogate)");
      at_ += 4;
      return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
    if (u >= 0xDC00 && u <= 0xDFFF) fail("the UTF-16 text has half a character (an unpaired surrogate)");
    at_ += 2;
    return u;
  }

  ByteSource& in_;
  Encoding encoding_;
  // The code page of bytes that are not UTF-8.
  Encoding codePage_ = Encoding::Cp1252;
  bool perLine_ = false;
  bool lineIsUtf8_ = true;
  int eightBitLines_ = 0, firstEightBitLine_ = 0;
  bool forced_ = false;
  std::string buffer_;
  std::size_t at_ = 0;
  bool ended_ = false;
  int line_ = 1;
  int column_ = 0;
};

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

constexpr std::size_t RunCells = 4096;
constexpr int TabStop = 8;

class IrcTextReader {
 public:
  IrcTextReader(ByteSource& in, CellSink& sink, const Warn& warn, Encoding encoding)
      : decoder_(in, encoding), sink_(sink), warn_(warn) {
    run_.reserve(RunCells);
  }

  void read() {
    resetAll();
    while (Char* ch = take()) {
      const char32_t c = ch->c;
      if (c == '\n') {
        endLine();
        continue;
      }
      lineHasText_ = true;
      if (c == '\r' && peek(0) && peek(0)->c == '\n') {
        // CR LF ends a line as LF does.
      } else if (c == 3) {
        ircCodes_ = true;
        colourCode();
      } else if (c == 4) {
        ircCodes_ = true;
        hexCode();
      } else if (c == 15) {
        ircCodes_ = true;
        resetAll();
      } else if (c == 9) {
        Cell blank = cell(U' ');
        do put(blank);
        while (column_ % TabStop != 0);
      } else if (const int a = toggled(c)) {
        ircCodes_ = true;
        attributes_ ^= static_cast<std::uint8_t>(a);
      } else if (c == 0xFEFF) {
        // A byte-order mark past the start shows nothing.
      } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
        dropControl(*ch);
      } else {
        put(cell(c));
      }
    }
    if (lineHasText_) endLine();
    if (rows_ == 0) throw BadInput(1, 1, "cell", "the file holds no art: it has no line");
    sink_.finish();
    tellDropped();
    decoder_.tellGuess(warn_);
  }

 private:
  // A control code no client shows: counted, and told once at the end.
  void dropControl(const Char& ch) {
    if (dropped_++ == 0) firstDropped_ = ch;
    if (ch.c == 0x1B && peek(0) && peek(0)->c == '[') ++escapes_;
  }

  void tellDropped() const {
    if (dropped_ == 0) return;
    std::string text = "line " + std::to_string(firstDropped_.line) + ", column " +
                       std::to_string(firstDropped_.column) + ": control code " +
                       std::to_string(static_cast<unsigned>(firstDropped_.c)) + ", which no client shows, is left out";
    if (dropped_ == 2) text += ", and so is 1 other such code";
    if (dropped_ > 2) text += ", and so are " + std::to_string(dropped_ - 1) + " other such codes";
    // ESC [ sequences and no IRC code: ANSI art in a file of another name.
    if (escapes_ > 0 && !ircCodes_) text += ". The text looks like ANSI art: read it with --from ans";
    warn_(text);
  }

  static int toggled(char32_t c) {
    for (int a = 0; a < AttributeCount; ++a) {
      if (c == static_cast<char32_t>(AttributeToggles[a])) return 1 << a;
    }
    return 0;
  }

  // The lookahead a code needs: at most 13 characters.
  Char* peek(std::size_t k) {
    while (ahead_.size() - head_ <= k) {
      if (head_ > 0 && head_ == ahead_.size()) ahead_.clear(), head_ = 0;
      Char c;
      if (!decoder_.next(c)) return nullptr;
      ahead_.push_back(c);
    }
    return &ahead_[head_ + k];
  }
  Char* take() {
    Char* c = peek(0);
    if (c) ++head_;
    if (head_ > 64 && head_ == ahead_.size()) ahead_.clear(), head_ = 0;
    return c;
  }
  bool digitAt(std::size_t k) {
    const Char* c = peek(k);
    return c && isDigit(c->c);
  }

  // Up to two digits.
  int number() {
    int n = 0;
    for (int k = 0; k < 2 && digitAt(0); ++k) n = n * 10 + static_cast<int>(take()->c - '0');
    return n;
  }
  static Colour ircColour(int n) { return n == 99 ? Colour::byDefault() : Colour::irc(n); }

  // Ctrl+C: a foreground, then a background only after a comma that follows
  // a foreground; without a digit it ends the colours.
  void colourCode() {
    if (!digitAt(0)) {
      fore_ = back_ = Colour::byDefault();
      return;
    }
    fore_ = ircColour(number());
    if (peek(0) && peek(0)->c == ',' && digitAt(1)) {
      take();
      back_ = ircColour(number());
    }
  }

  // Six hex digits at k, or -1.
  long hexAt(std::size_t k) {
    long v = 0;
    for (std::size_t i = 0; i < 6; ++i) {
      const Char* c = peek(k + i);
      const int h = c ? hexDigitValue(c->c) : -1;
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  }

  // Ctrl+D: six hex digits of foreground, a comma and six of background;
  // alone it ends the colours.
  void hexCode() {
    const long fore = hexAt(0);
    if (fore < 0) {
      fore_ = back_ = Colour::byDefault();
      return;
    }
    for (int i = 0; i < 6; ++i) take();
    fore_ = Colour::hex(static_cast<std::uint32_t>(fore));
    if (peek(0) && peek(0)->c == ',') {
      const long back = hexAt(1);
      if (back >= 0) {
        for (int i = 0; i < 7; ++i) take();
        back_ = Colour::hex(static_cast<std::uint32_t>(back));
      }
    }
  }

  Cell cell(char32_t c) const {
    Cell cell;
    cell.glyph = c;
    cell.fore = fore_;
    cell.back = back_;
    cell.attributes = attributes_;
    cell.width = static_cast<std::uint8_t>(glyphWidth(c));
    return cell;
  }

  void put(const Cell& c) {
    run_.push_back(c);
    column_ += c.width;
    if (run_.size() >= RunCells) flush();
  }

  void flush() {
    if (!run_.empty()) sink_.cells(run_);
    run_.clear();
  }

  void resetAll() {
    fore_ = back_ = Colour::byDefault();
    attributes_ = 0;
  }

  // Each line is a row, one of codes alone or none an empty one, and
  // starts at the defaults.
  void endLine() {
    flush();
    sink_.endRow();
    ++rows_;
    lineHasText_ = false;
    column_ = 0;
    resetAll();
  }

  Decoder decoder_;
  CellSink& sink_;
  Warn warn_;
  std::vector<Char> ahead_;
  std::size_t head_ = 0;
  std::vector<Cell> run_;
  Colour fore_, back_;
  std::uint8_t attributes_ = 0;
  long column_ = 0;
  long rows_ = 0;
  bool lineHasText_ = false;
  long dropped_ = 0, escapes_ = 0;
  Char firstDropped_{};
  bool ircCodes_ = false;
};

}  // namespace

std::optional<Encoding> encodingNamed(std::string_view name) {
  const std::string n = lowerAscii(name);
  if (n == "utf-8" || n == "utf8") return Encoding::Utf8;
  if (n == "utf-16le" || n == "utf16le") return Encoding::Utf16Le;
  if (n == "utf-16be" || n == "utf16be" || n == "utf-16" || n == "utf16") return Encoding::Utf16Be;
  if (n == "cp1252" || n == "windows-1252" || n == "latin1" || n == "latin-1" || n == "iso-8859-1") {
    return Encoding::Cp1252;
  }
  if (n == "cp437" || n == "ibm437" || n == "437") return Encoding::Cp437;
  return std::nullopt;
}

void readIrcText(ByteSource& in, CellSink& sink, const Warn& warn, Encoding encoding) {
  IrcTextReader(in, sink, warn, encoding).read();
}

}  // namespace ircpaint::convert
