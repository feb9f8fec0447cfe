// Writing art as the BBS scene's own ANSI art (".ans"): code-page-437
// bytes, CR LF line ends, SGR in the PC's 16 colours (bold a bright fore,
// blink a bright back under iCE colours), a ^Z and a SAUCE record, so
// ansilove, PabloDraw and the viewers of the scene show it.
#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "convert/model/colours.h"
#include "convert/write/writers.h"
#include "files/irc_colors.h"
#include "pc/cp437.h"

namespace ircpaint::convert {

namespace {

constexpr int DefaultFore = 7;
constexpr int DefaultBack = 0;

// PC colours and ANSI's order: the PC puts blue at 1, ANSI red.
constexpr std::array<int, 8> AnsiOfPc{0, 4, 2, 6, 1, 5, 3, 7};

// Codes a viewer takes for a control, not a glyph: a tab, a line feed, a
// CR, the end of the file and ESC.
bool controlOnly(std::uint8_t code) { return code == 9 || code == 10 || code == 13 || code == 26 || code == 27; }

// One cell as the PC shows it: a code-page-437 code, a fore and a back of
// the 16, and whether it blinks.
struct PcCell {
  std::uint8_t code = ' ';
  std::uint8_t fore = DefaultFore;
  std::uint8_t back = DefaultBack;
  bool blink = false;
  bool blank() const { return code == ' ' && fore == DefaultFore && back == DefaultBack && !blink; }
};

// A SAUCE field: code page 437, padded with blanks.
std::string field(std::string_view utf8, std::size_t size) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size() && out.size() < size) {
    const Utf8Step step = decodeUtf8Step(utf8.substr(i), Utf8Rule::Lenient);
    const auto code = step.status == Utf8Status::Character ? pc::unicodeToCp437(step.code) : std::nullopt;
    out += static_cast<char>(code && *code >= ' ' ? *code : '?');
    i += std::max<std::size_t>(1, step.length);
  }
  out.resize(size, ' ');
  return out;
}

std::string littleEndian(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 255);
  return out;
}

class AnsWriter : public CellSink {
 public:
  AnsWriter(std::string& out, AnsRecord record, const Warn& warn) : out_(out), record_(std::move(record)), warn_(warn) {
    for (int pc = 0; pc < 16; ++pc) pcOfIrc_[static_cast<std::size_t>(ircOfPcTable[static_cast<std::size_t>(pc)])] = pc;
  }

  void cells(std::span<const Cell> run) override {
    for (const Cell& c : run) {
      if (c.width == 0) {
        lose(glyphLost_, "glyphs with no code in code page 437 (and the codes of tab, line feed, CR, ^Z and ESC) are written as ?");
        continue;
      }
      PcCell p;
      int fore = pcOf(c.fore, DefaultFore), back = pcOf(c.back, DefaultBack);
      if (c.attributes & Reverse) std::swap(fore, back);
      if (fore >= 16) p.blink = true, fore -= 16;
      p.fore = static_cast<std::uint8_t>(fore & 15);
      p.back = static_cast<std::uint8_t>(back & 15);
      if (c.attributes & (Bold | Italics | Underline | StrikeThrough | Monospace)) {
        lose(attributeLost_, "bold, italics, underline, strike-through and monospace are left out: ANSI art's bold is a bright colour");
      }
      const auto code = pc::unicodeToCp437(c.glyph);
      if (c.glyph == U' ') {
        p.code = ' ';
      } else if (code && !controlOnly(*code)) {
        p.code = *code;
      } else {
        p.code = '?';
        lose(glyphLost_, "glyphs with no code in code page 437 (and the codes of tab, line feed, CR, ^Z and ESC) are written as ?");
      }
      brightBack_ = brightBack_ || p.back >= 8;
      blinks_ = blinks_ || p.blink;
      row_.push_back(p);
      // A wide glyph takes two cells.
      if (c.width == 2) row_.push_back(PcCell{' ', p.fore, p.back, p.blink});
    }
  }

  void endRow() override {
    std::size_t length = row_.size();
    while (length > 0 && row_[length - 1].blank()) --length;
    row_.resize(length);
    widest_ = std::max(widest_, length);
    rows_.push_back(std::move(row_));
    row_.clear();
  }

  // The whole art is known: its width decides which rows wrap on their own.
  void finish() override {
    const std::size_t width = record_.columns > 0 ? static_cast<std::size_t>(record_.columns) : std::max<std::size_t>(80, widest_);
    const bool ice = brightBack_;
    if (ice && blinks_) lose(blinkLost_, "blinking cells show a bright background: the art's bright backgrounds take iCE colours");
    std::string art = "\x1B[0m";
    Pen pen;
    for (std::size_t y = 0; y < rows_.size(); ++y) {
      const std::vector<PcCell>& row = rows_[y];
      std::size_t x = 0;
      while (x < row.size()) {
        if (row[x].blank()) {
          // A run of the PC's blanks: the cursor moves over it where that
          // is shorter than the blanks in the default colours.
          std::size_t end = x;
          while (end < row.size() && row[end].blank()) ++end;
          const std::string move = "\x1B[" + std::to_string(end - x) + "C";
          const bool plain = pen.fore == DefaultFore && pen.back == DefaultBack && !pen.bright && !pen.blink;
          if (move.size() < end - x + (plain ? 0 : 4)) {
            art += move;
            x = end;
            continue;
          }
        }
        const PcCell& c = row[x];
        art += pen.to(c, ice);
        art += static_cast<char>(c.code);
        ++x;
      }
      // A row as wide as the art moves the cursor on by itself. A last row
      // of nothing but blanks still counts to the height by one of them.
      if (y + 1 < rows_.size() && row.size() < width) art += "\r\n";
      if (y + 1 == rows_.size() && row.empty()) art += pen.to(PcCell{}, ice) + " ";
    }
    art += "\x1B[0m";
    out_ += art;
    out_ += '\x1A';
    // The record: title, author, group, date, the art's size, character
    // data of the ANSi kind, width, lines, no comments, the iCE flag, the
    // font.
    std::string r = "SAUCE00";
    r += field(record_.title, 35) + field(record_.author, 20) + field(record_.group, 20);
    r += today();
    r += littleEndian(static_cast<std::uint32_t>(art.size()), 4);
    r += '\x01';
    r += '\x01';
    r += littleEndian(static_cast<std::uint32_t>(std::min<std::size_t>(width, 65535)), 2);
    r += littleEndian(static_cast<std::uint32_t>(std::min<std::size_t>(rows_.size(), 65535)), 2);
    r += littleEndian(0, 4);
    r += '\0';
    r += static_cast<char>(ice ? 1 : 0);
    std::string font = record_.font.substr(0, 22);
    font.resize(22, '\0');
    r += font;
    out_ += r;
  }

 private:
  // The SGR state of the screen as the art is written.
  struct Pen {
    int fore = DefaultFore, back = DefaultBack;  // 0..7
    bool bright = false, blink = false;
    // The SGR from this pen to the cell's look, or nothing.
    std::string to(const PcCell& c, bool ice) {
      const bool wantBright = c.fore >= 8;
      const bool wantBlink = ice ? c.back >= 8 : c.blink;
      const int f = c.fore & 7, b = c.back & 7;
      std::vector<int> numbers;
      if ((bright && !wantBright) || (blink && !wantBlink)) {
        numbers.push_back(0);
        *this = Pen{};
      }
      if (wantBright && !bright) numbers.push_back(1);
      if (wantBlink && !blink) numbers.push_back(5);
      if (f != fore) numbers.push_back(30 + AnsiOfPc[static_cast<std::size_t>(f)]);
      if (b != back) numbers.push_back(40 + AnsiOfPc[static_cast<std::size_t>(b)]);
      fore = f, back = b, bright = wantBright, blink = wantBlink;
      if (numbers.empty()) return {};
      std::string s = "\x1B[";
      for (std::size_t i = 0; i < numbers.size(); ++i) s += (i ? ";" : "") + std::to_string(numbers[i]);
      return s + "m";
    }
  };

  // The PC colour of a cell's colour: the PC's own, IRC's 16 by the one
  // table ANSI art goes to IRC by, any other the nearest of the 16.
  int pcOf(Colour c, int own) {
    if (c.isDefault()) return own;
    if (c.isPc()) return c.pcNumber();
    if (c.isIrc() && c.ircNumber() < 16) return pcOfIrc_[static_cast<std::size_t>(c.ircNumber())];
    const std::uint32_t rgb = rgbOf(c, 0);
    const int n = nearestVgaColour(rgb);
    if (vgaRgb(n) != rgb) lose(colourLost_, "colours beyond the PC's 16 are written as the nearest of them");
    return n;
  }

  // The date of the writing, as CCYYMMDD.
  static std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[9];
    std::strftime(text, sizeof text, "%Y%m%d", &utc);
    return std::string(text, 8);
  }

  void lose(bool& warned, const std::string& what) {
    if (warned) return;
    warned = true;
    warn_(what);
  }

  std::string& out_;
  AnsRecord record_;
  Warn warn_;
  std::array<int, 16> pcOfIrc_{};
  std::vector<PcCell> row_;
  std::vector<std::vector<PcCell>> rows_;
  std::size_t widest_ = 0;
  bool brightBack_ = false, blinks_ = false;
  bool glyphLost_ = false, colourLost_ = false, attributeLost_ = false, blinkLost_ = false;
};

}  // namespace

std::unique_ptr<CellSink> ansWriter(std::string& out, AnsRecord record, const Warn& warn) {
  return std::make_unique<AnsWriter>(out, std::move(record), warn);
}

}  // namespace ircpaint::convert
