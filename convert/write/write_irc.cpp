// IRC text of IRC art: for each row the fewest bytes of codes by which a
// client shows every cell, found by dynamic programming over the client's
// state (its colours, and whether a digit next would be misread).
#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "convert/model/irc_art.h"
#include "convert/write/writers.h"

namespace ircpaint::convert {

namespace {

constexpr int Never = std::numeric_limits<int>::max() / 2;
// Rows longer than this are encoded a window at a time, each from the state
// the one before ended in: memory stays that of one window.
constexpr std::size_t WindowCells = 8192;

bool blankGlyph(char32_t c) { return c == U' ' || c == U'\u00A0'; }
bool fullBlock(char32_t c) { return c == U'\u2588'; }

// What a cell needs the client's colours to be. A blank shows only its
// background (and its foreground under an underline or a strike-through),
// a full block only its foreground; reverse swaps the two.
struct Need {
  bool fore = true, back = true;
  Colour f, b;
  std::uint8_t attributes = 0;
  bool digit = false;  // the glyph is a digit
  bool hexDigit = false;
  bool comma = false;
};

Need needOf(const Cell& c) {
  Need n;
  n.f = c.fore;
  n.b = c.back;
  n.attributes = c.attributes;
  const bool glyphShows = !blankGlyph(c.glyph) || (c.attributes & (Underline | StrikeThrough)) != 0;
  const bool groundShows = !fullBlock(c.glyph);
  const bool reversed = (c.attributes & Reverse) != 0;
  n.fore = reversed ? groundShows : glyphShows;
  n.back = reversed ? glyphShows : groundShows;
  n.digit = c.glyph >= U'0' && c.glyph <= U'9';
  n.hexDigit = n.digit || (c.glyph >= U'a' && c.glyph <= U'f') || (c.glyph >= U'A' && c.glyph <= U'F');
  n.comma = c.glyph == U',';
  return n;
}

// A colour a ^C code can give: an IRC number, or the default as 99.
bool ircWritable(Colour c) { return !c.isHex(); }
int ircCode(Colour c) { return c.isDefault() ? 99 : c.ircNumber(); }
int digitsOf(Colour c, bool digitNext) { return ircCode(c) >= 10 || digitNext ? 2 : 1; }

// The colour code written before a cell.
enum class Code : std::uint8_t {
  None,
  Fore,          // ^C f
  Both,          // ^C f,b
  HexFore,       // ^D rrggbb
  HexBoth,       // ^D rrggbb,rrggbb
  IrcBackHexFore,  // ^C x,b ^D rrggbb
  HexBackIrcFore,  // ^D x,rrggbb ^C f
  Break,         // ^B^B: only keeps a digit from a comma before it
};
enum class Reset : std::uint8_t { None, Colours, All };  // ^C, ^O

// A comma right after a code that set a foreground alone: a digit next
// would be read as a background; after ^D, six hex digits in a row would
// (HexComma + the hex digits so far).
constexpr std::uint8_t NoComma = 0, IrcComma = 1, HexComma = 2;

struct Node {
  Colour fore, back;
  std::uint8_t pending = NoComma;
  int cost = Never;
  std::int32_t prev = -1;
  Reset reset = Reset::None;
  Code code = Code::None;
};

// The cheapest colour code from (f0, b0) to (f, b); Never where none will do.
struct Choice {
  int cost = Never;
  Code code = Code::None;
  std::uint8_t pending = NoComma;
};

Choice colourCode(Colour f0, Colour b0, Colour f, Colour b, bool glyphNext, const Need& need, bool bothAnyway) {
  const bool digitNext = glyphNext && need.digit;
  const bool setFore = !(f == f0), setBack = !(b == b0) || bothAnyway;
  if (!setFore && !setBack) return {0, Code::None, NoComma};
  if (!setBack) {
    if (ircWritable(f)) return {1 + digitsOf(f, digitNext), Code::Fore, glyphNext && need.comma ? IrcComma : NoComma};
    return {7, Code::HexFore, glyphNext && need.comma ? HexComma : NoComma};
  }
  if (ircWritable(f) && ircWritable(b)) return {2 + digitsOf(f, false) + digitsOf(b, digitNext), Code::Both, NoComma};
  if (f.isHex() && b.isHex()) return {14, Code::HexBoth, NoComma};
  if (f.isHex()) {
    return {3 + digitsOf(b, false) + 7, Code::IrcBackHexFore, glyphNext && need.comma ? HexComma : NoComma};
  }
  return {14 + 1 + digitsOf(f, digitNext), Code::HexBackIrcFore, glyphNext && need.comma ? IrcComma : NoComma};
}

class RowEncoder {
 public:
  RowEncoder(std::string& out, std::size_t budget) : out_(out), budget_(budget) {}

  void add(std::span<const Cell> run) {
    for (const Cell& c : run) {
      cells_.push_back(c);
      if (cells_.size() >= WindowCells) encodeWindow();
    }
  }

  IrcRowSize endRow() {
    encodeWindow();
    // Servers strip a line's trailing blanks: a code after them keeps them.
    // An empty line is no message at all, so an empty row is one code too.
    if (lastWasSpace_ || out_.size() == rowStart_) out_ += '\x0F';
    IrcRowSize size = size_;
    size.bytes = out_.size() - rowStart_;
    size_ = {};
    start_ = Node{};
    start_.cost = 0;
    attributes_ = 0;
    lastWasSpace_ = false;
    rowStart_ = out_.size();
    return size;
  }

  void beginRow() {
    rowStart_ = out_.size();
    start_ = Node{};
    start_.cost = 0;
  }

 private:
  // The client's state before the cells: the defaults at the start of a
  // row, else where the last window ended.
  void encodeWindow() {
    const std::size_t n = cells_.size();
    if (n == 0) return;
    needs_.clear();
    for (const Cell& c : cells_) needs_.push_back(needOf(c));
    // For a colour the cell does not show: the next colours needed later,
    // which may as well be set now.
    nextFore_.assign(n + 1, {});
    nextBack_.assign(n + 1, {});
    for (std::size_t i = n; i-- > 0;) {
      nextFore_[i] = nextFore_[i + 1];
      nextBack_[i] = nextBack_[i + 1];
      if (needs_[i].fore) push(nextFore_[i], needs_[i].f);
      if (needs_[i].back) push(nextBack_[i], needs_[i].b);
    }
    layers_.resize(n);
    std::vector<Node> before{start_};
    std::uint8_t attributesBefore = attributes_;
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<Node>& now = layers_[i];
      now.clear();
      step(before, attributesBefore, needs_[i], nextFore_[i + 1], nextBack_[i + 1], now);
      attributesBefore = needs_[i].attributes;
      before = now;
    }
    // The cheapest end, then the codes back to the start.
    std::size_t best = 0;
    for (std::size_t k = 1; k < before.size(); ++k) {
      if (before[k].cost < before[best].cost) best = k;
    }
    path_.assign(n, nullptr);
    std::int32_t at = static_cast<std::int32_t>(best);
    for (std::size_t i = n; i-- > 0;) {
      path_[i] = &layers_[i][static_cast<std::size_t>(at)];
      at = path_[i]->prev;
    }
    write();
    start_ = *path_[n - 1];
    start_.prev = -1;
    start_.cost = 0;
    attributes_ = needs_[n - 1].attributes;
    lastWasSpace_ = cells_.back().glyph == U' ';
    cells_.clear();
    
  }

  struct Next {
    Colour c[2];
    int count = 0;
  };
  static void push(Next& next, Colour c) {
    if (next.count > 0 && next.c[0] == c) return;
    next.c[1] = next.c[0];
    next.c[0] = c;
    next.count = std::min(next.count + 1, 2);
  }

  static void offer(std::vector<Node>& now, const Node& node) {
    for (Node& o : now) {
      if (o.fore == node.fore && o.back == node.back && o.pending == node.pending) {
        if (node.cost < o.cost) o = node;
        return;
      }
    }
    now.push_back(node);
  }

  void step(const std::vector<Node>& before, std::uint8_t attributesBefore, const Need& need, const Next& nf,
            const Next& nb, std::vector<Node>& now) const {
    // The colours a cell may leave: what it shows, or for a colour it does
    // not show the one there is, a later cell's, a one-digit one, or (a
    // foreground) black as ^D writes it.
    Colour fores[5], backs[4];
    for (std::size_t k = 0; k < before.size(); ++k) {
      const Node& from = before[k];
      for (const Reset reset : {Reset::None, Reset::Colours, Reset::All}) {
        const Colour f0 = reset == Reset::None ? from.fore : Colour::byDefault();
        const Colour b0 = reset == Reset::None ? from.back : Colour::byDefault();
        const std::uint8_t a0 = reset == Reset::All ? 0 : attributesBefore;
        const int toggles = std::popcount(static_cast<unsigned>(a0 ^ need.attributes));
        int foreCount = 0, backCount = 0;
        if (need.fore) {
          fores[foreCount++] = need.f;
        } else {
          fores[foreCount++] = f0;
          for (int j = 0; j < nf.count; ++j) fores[foreCount++] = nf.c[j];
          fores[foreCount++] = Colour::irc(1);
          // ^D 000000,rrggbb sets a hex background alone.
          fores[foreCount++] = Colour::hex(0);
        }
        if (need.back) {
          backs[backCount++] = need.b;
        } else {
          backs[backCount++] = b0;
          for (int j = 0; j < nb.count; ++j) backs[backCount++] = nb.c[j];
          backs[backCount++] = Colour::irc(1);
        }
        const int resetCost = reset == Reset::None ? 0 : 1;
        for (int fi = 0; fi < foreCount; ++fi) {
          for (int bi = 0; bi < backCount; ++bi) {
            const Colour f = fores[fi], b = backs[bi];
           for (const bool bothAnyway : {false, true}) {
            // Both colours again, where a comma after a foreground alone
            // would hold up a digit next.
            Choice c = colourCode(f0, b0, f, b, toggles == 0, need, bothAnyway);
            if (bothAnyway && (c.code != Code::Both || !need.comma || toggles != 0)) continue;
            int breaks = 0;
            if (c.cost >= Never) continue;
            const bool anyCode = reset != Reset::None || c.code != Code::None || toggles > 0;
            if (!anyCode && from.pending >= HexComma) {
              // After ^D rrggbb and a comma, six hex digits in a row would be
              // read as a background.
              const int run = from.pending - HexComma;
              if (!need.hexDigit) {
                c.pending = NoComma;
              } else if (run + 1 < 6) {
                c.pending = static_cast<std::uint8_t>(from.pending + 1);
              } else {
                c = {2, Code::Break, NoComma};
                breaks = 1;
              }
            }
            if (!anyCode && from.pending == IrcComma && need.digit) {
              // A digit after a comma that follows a foreground would be read
              // as a background: a pair of toggles keeps them apart.
              c = {2, Code::Break, NoComma};
              breaks = 1;
            }
            // A bare ^C before a digit would take it as a colour; before a
            // comma some clients (Shout) show the code.
            if (reset == Reset::Colours && c.code == Code::None && toggles == 0 && (need.digit || need.comma)) {
              continue;
            }
            Node node;
            node.fore = f;
            node.back = b;
            node.pending = c.pending;
            // Costs in half bytes: a tie goes to colour codes over a pair
            // of toggles.
            node.cost = from.cost + 2 * (resetCost + c.cost + toggles) + breaks;
            node.prev = static_cast<std::int32_t>(k);
            node.reset = reset;
            node.code = c.code;
            offer(now, node);
           }
          }
        }
      }
    }
  }

  void appendIrc(Colour c, int digits) {
    const int n = ircCode(c);
    if (digits == 2) out_ += static_cast<char>('0' + n / 10);
    out_ += static_cast<char>('0' + n % 10);
  }
  void appendHex(Colour c) {
    out_ += hexDigitsOf(c.rgb(), 6).view();
  }

  void write() {
    std::uint8_t attributes = attributes_;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      const Node& node = *path_[i];
      const Need& need = needs_[i];
      if (node.reset == Reset::Colours) out_ += '\x03';
      if (node.reset == Reset::All) out_ += '\x0F', attributes = 0;
      const int toggles = std::popcount(static_cast<unsigned>(attributes ^ need.attributes));
      const bool digitNext = toggles == 0 && need.digit;
      switch (node.code) {
        case Code::None: break;
        case Code::Fore:
          out_ += '\x03';
          appendIrc(node.fore, digitsOf(node.fore, digitNext));
          break;
        case Code::Both:
          out_ += '\x03';
          appendIrc(node.fore, digitsOf(node.fore, false));
          out_ += ',';
          appendIrc(node.back, digitsOf(node.back, digitNext));
          break;
        case Code::HexFore:
          out_ += '\x04';
          appendHex(node.fore);
          break;
        case Code::HexBoth:
          out_ += '\x04';
          appendHex(node.fore);
          out_ += ',';
          appendHex(node.back);
          break;
        case Code::IrcBackHexFore:
          out_ += "\x03" "1,";
          appendIrc(node.back, digitsOf(node.back, false));
          out_ += '\x04';
          appendHex(node.fore);
          break;
        case Code::HexBackIrcFore:
          out_ += "\x04" "000000,";
          appendHex(node.back);
          out_ += '\x03';
          appendIrc(node.fore, digitsOf(node.fore, digitNext));
          break;
        case Code::Break: out_ += "\x02\x02"; break;
      }
      for (int a = 0; a < AttributeCount; ++a) {
        if (((attributes ^ need.attributes) >> a) & 1) out_ += AttributeToggles[a];
      }
      attributes = need.attributes;
      const char32_t g = cells_[i].glyph;
      if (g < 0x80) {
        out_ += static_cast<char>(g);
      } else {
        out_ += encodeUtf8(g);
      }
      ++size_.cells;
      if (out_.size() - rowStart_ > budget_) ++size_.cellsPastBudget;
    }


  }

  std::string& out_;
  std::size_t budget_;
  std::size_t rowStart_ = 0;
  std::vector<Cell> cells_;
  std::vector<Need> needs_;
  std::vector<Next> nextFore_, nextBack_;
  std::vector<std::vector<Node>> layers_;
  std::vector<const Node*> path_;
  Node start_{};
  std::uint8_t attributes_ = 0;
  bool lastWasSpace_ = false;
  IrcRowSize size_;
};

class IrcWriter : public CellSink {
 public:
  IrcWriter(std::string& out, std::size_t budget, std::function<void(std::size_t, const IrcRowSize&)> rowDone)
      : out_(out), encoder_(out, budget), rowDone_(std::move(rowDone)) {}
  // A row begins with its first cells, so whoever takes the finished rows
  // out of the output between two rows may do so.
  void cells(std::span<const Cell> run) override {
    begin();
    encoder_.add(run);
  }
  void endRow() override {
    begin();
    const IrcRowSize size = encoder_.endRow();
    if (rowDone_) rowDone_(row_, size);
    ++row_;
    out_ += "\r\n";
    begun_ = false;
  }
  void finish() override {}

 private:
  std::string& out_;
  RowEncoder encoder_;
  std::function<void(std::size_t, const IrcRowSize&)> rowDone_;
  std::size_t row_ = 0;
  bool begun_ = false;

  void begin() {
    if (!begun_) encoder_.beginRow();
    begun_ = true;
  }
};

}  // namespace

std::unique_ptr<CellSink> ircWriter(std::string& out, std::size_t lineBudget,
                                    std::function<void(std::size_t row, const IrcRowSize&)> rowDone) {
  return std::make_unique<IrcWriter>(out, lineBudget, std::move(rowDone));
}

}  // namespace ircpaint::convert
