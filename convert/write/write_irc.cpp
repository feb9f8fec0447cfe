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
// The digits of a colour's ^C number: two where a digit follows.
int codeDigits(Colour c, bool digitNext) { return ircCode(c) >= 10 || digitNext ? 2 : 1; }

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
  std::uint8_t attributes = 0;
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
    if (ircWritable(f)) return {1 + codeDigits(f, digitNext), Code::Fore, glyphNext && need.comma ? IrcComma : NoComma};
    return {7, Code::HexFore, glyphNext && need.comma ? HexComma : NoComma};
  }
  if (ircWritable(f) && ircWritable(b)) return {2 + codeDigits(f, false) + codeDigits(b, digitNext), Code::Both, NoComma};
  if (f.isHex() && b.isHex()) return {14, Code::HexBoth, NoComma};
  if (f.isHex()) {
    return {3 + codeDigits(b, false) + 7, Code::IrcBackHexFore, glyphNext && need.comma ? HexComma : NoComma};
  }
  return {14 + 1 + codeDigits(f, digitNext), Code::HexBackIrcFore, glyphNext && need.comma ? IrcComma : NoComma};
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
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<Node>& now = layers_[i];
      now.clear();
      step(before, needs_[i], nextFore_[i + 1], nextBack_[i + 1], now);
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
    attributes_ = start_.attributes;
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
      if (o.fore == node.fore && o.back == node.back && o.pending == node.pending && o.attributes == node.attributes) {
        if (node.cost < o.cost) o = node;
        return;
      }
    }
    now.push_back(node);
  }

  // The ways into a cell from every state before it: a reset or none,
  // the colours it may leave, and the attributes of its form (reversed, or
  // its colours swapped where both are named).
  void step(const std::vector<Node>& before, const Need& need, const Next& nf, const Next& nb,
            std::vector<Node>& now) const {
    Need forms[2] = {need, swappedForm(need)};
    const int formCount = hasSwappedForm(need) ? 2 : 1;
    for (std::size_t k = 0; k < before.size(); ++k) {
      for (const Reset reset : {Reset::None, Reset::Colours, Reset::All}) {
        for (int form = 0; form < formCount; ++form) stepFrom(before[k], k, reset, forms[form], nf, nb, now);
      }
    }
  }

  // A reversed cell whose colours that show are named shows the same with
  // them swapped and no reverse, which needs no ^V span.
  static bool hasSwappedForm(const Need& n) {
    return (n.attributes & Reverse) != 0 && !(n.fore && n.f.isDefault()) && !(n.back && n.b.isDefault());
  }
  static Need swappedForm(const Need& n) {
    Need s = n;
    std::swap(s.f, s.b);
    std::swap(s.fore, s.back);
    s.attributes = static_cast<std::uint8_t>(n.attributes & ~Reverse);
    return s;
  }

  void stepFrom(const Node& from, std::size_t k, Reset reset, const Need& need, const Next& nf, const Next& nb,
                std::vector<Node>& now) const {
    const Colour f0 = reset == Reset::None ? from.fore : Colour::byDefault();
    const Colour b0 = reset == Reset::None ? from.back : Colour::byDefault();
    const std::uint8_t a0 = reset == Reset::All ? 0 : from.attributes;
    // The colours a cell may leave: what it shows, or for a colour it does
    // not show the one there is, a later cell's, a one-digit one, or (a
    // foreground) black as ^D writes it.
    Colour fores[5], backs[4];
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
    for (int fi = 0; fi < foreCount; ++fi) {
      for (int bi = 0; bi < backCount; ++bi) {
        // Both colours again, where a comma after a foreground alone would
        // hold up a digit next.
        for (const bool bothAnyway : {false, true}) {
          stepTo(from, k, reset, f0, b0, a0, fores[fi], backs[bi], bothAnyway, need, now);
        }
      }
    }
  }

  void stepTo(const Node& from, std::size_t k, Reset reset, Colour f0, Colour b0, std::uint8_t a0, Colour f, Colour b,
              bool bothAnyway, const Need& need, std::vector<Node>& now) const {
    // A colour code inside a reverse span is read two ways (The Lounge
    // swaps the colours at each ^V): the span is left first.
    const bool setsColour = reset == Reset::Colours || !(f == f0) || !(b == b0) || bothAnyway;
    const bool leaves = (a0 & Reverse) != 0 && setsColour;
    const std::uint8_t a1 = leaves ? static_cast<std::uint8_t>(a0 & ~Reverse) : a0;
    const int togglesAfter = std::popcount(static_cast<unsigned>(a1 ^ need.attributes));
    const int toggles = togglesAfter + (leaves ? 1 : 0);
    Choice c = colourCode(f0, b0, f, b, togglesAfter == 0, need, bothAnyway);
    if (bothAnyway && (c.code != Code::Both || !need.comma || togglesAfter != 0)) return;
    if (c.cost >= Never) return;
    int breaks = 0;
    const bool anyCode = reset != Reset::None || c.code != Code::None || toggles > 0;
    if (!anyCode && from.pending >= HexComma) {
      // After ^D rrggbb and a comma, six hex digits in a row would be read
      // as a background.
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
      // A digit after a comma that follows a foreground would be read as a
      // background: a pair of toggles keeps them apart.
      c = {2, Code::Break, NoComma};
      breaks = 1;
    }
    // A bare ^C before a digit would take it as a colour; before a comma
    // some clients (Shout) show the code.
    if (reset == Reset::Colours && c.code == Code::None && togglesAfter == 0 && (need.digit || need.comma)) return;
    Node node;
    node.fore = f;
    node.back = b;
    node.attributes = need.attributes;
    node.pending = c.pending;
    // Costs in half bytes: a tie goes to colour codes over a pair of
    // toggles.
    node.cost = from.cost + 2 * ((reset == Reset::None ? 0 : 1) + c.cost + toggles) + breaks;
    node.prev = static_cast<std::int32_t>(k);
    node.reset = reset;
    node.code = c.code;
    offer(now, node);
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
      const bool setsColour = node.reset == Reset::Colours || (node.code != Code::None && node.code != Code::Break);
      if (node.reset != Reset::All && (attributes & Reverse) && setsColour) {
        out_ += '\x16';
        attributes = static_cast<std::uint8_t>(attributes & ~Reverse);
      }
      if (node.reset == Reset::Colours) out_ += '\x03';
      if (node.reset == Reset::All) out_ += '\x0F', attributes = 0;
      const int toggles = std::popcount(static_cast<unsigned>(attributes ^ node.attributes));
      const bool digitNext = toggles == 0 && need.digit;
      switch (node.code) {
        case Code::None: break;
        case Code::Fore:
          out_ += '\x03';
          appendIrc(node.fore, codeDigits(node.fore, digitNext));
          break;
        case Code::Both:
          out_ += '\x03';
          appendIrc(node.fore, codeDigits(node.fore, false));
          out_ += ',';
          appendIrc(node.back, codeDigits(node.back, digitNext));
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
          appendIrc(node.back, codeDigits(node.back, false));
          out_ += '\x04';
          appendHex(node.fore);
          break;
        case Code::HexBackIrcFore:
          out_ += "\x04" "000000,";
          appendHex(node.back);
          out_ += '\x03';
          appendIrc(node.fore, codeDigits(node.fore, digitNext));
          break;
        case Code::Break: out_ += "\x02\x02"; break;
      }
      for (int a = 0; a < AttributeCount; ++a) {
        if (((attributes ^ node.attributes) >> a) & 1) out_ += AttributeToggles[a];
      }
      attributes = node.attributes;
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

// A blank that shows nothing: the client's own background, no line
// through or under it and no reverse. At a row's end such blanks are left
// out.
bool showsNothing(const Cell& c) {
  return blankGlyph(c.glyph) && c.back.isDefault() && (c.attributes & (Underline | StrikeThrough | Reverse)) == 0;
}

class IrcWriter : public CellSink {
 public:
  IrcWriter(std::string& out, std::size_t budget, std::function<void(std::size_t, const IrcRowSize&)> rowDone,
            std::string_view lineEnd)
      : out_(out), encoder_(out, budget), rowDone_(std::move(rowDone)), lineEnd_(lineEnd) {}
  // A row begins with its first cells, so whoever takes the finished rows
  // out of the output between two rows may do so. Blanks that show nothing
  // wait until a cell that shows comes after them.
  void cells(std::span<const Cell> run) override {
    begin();
    std::size_t shown = run.size();
    while (shown > 0 && showsNothing(run[shown - 1])) --shown;
    if (shown > 0) {
      giveHeldBlanks();
      encoder_.add(run.first(shown));
    }
    for (const Cell& c : run.subspan(shown)) hold(c);
  }
  void endRow() override {
    begin();
    held_.clear();
    const IrcRowSize size = encoder_.endRow();
    if (rowDone_) rowDone_(row_, size);
    ++row_;
    out_ += lineEnd_;
    begun_ = false;
  }
  void finish() override {}

 private:
  // The blanks held back, as runs of one cell, so a row of a million of
  // them takes no room.
  struct Held {
    Cell cell;
    std::size_t count;
  };

  void hold(const Cell& c) {
    if (!held_.empty() && held_.back().cell == c) {
      ++held_.back().count;
    } else {
      held_.push_back({c, 1});
    }
  }

  void giveHeldBlanks() {
    std::vector<Cell> part;
    for (const Held& h : held_) {
      for (std::size_t k = 0; k < h.count; ++k) {
        part.push_back(h.cell);
        if (part.size() == HeldPartCells) encoder_.add(part), part.clear();
      }
    }
    encoder_.add(part);
    held_.clear();
  }

  static constexpr std::size_t HeldPartCells = 4096;
  std::string& out_;
  RowEncoder encoder_;
  std::function<void(std::size_t, const IrcRowSize&)> rowDone_;
  std::string_view lineEnd_;
  std::vector<Held> held_;
  std::size_t row_ = 0;
  bool begun_ = false;

  void begin() {
    if (!begun_) encoder_.beginRow();
    begun_ = true;
  }
};

}  // namespace

std::unique_ptr<CellSink> ircWriter(std::string& out, std::size_t lineBudget,
                                    std::function<void(std::size_t row, const IrcRowSize&)> rowDone,
                                    std::string_view lineEnd) {
  return std::make_unique<IrcWriter>(out, lineBudget, std::move(rowDone), lineEnd);
}

}  // namespace ircpaint::convert
