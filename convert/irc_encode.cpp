// IRC text of an art: for each row the shortest run of colour codes that a
// client reads as every cell's colours.
#include <array>
#include <limits>
#include <string>

#include "convert/colours.h"
#include "convert/convert.h"
#include "convert/writing.h"

namespace ircpaint::convert {

namespace {

// The client's own colour, before a line's first code: it never shows a
// cell right, as clients' own colours differ.
constexpr int Own = 16;
constexpr int States = 17;
constexpr int Never = std::numeric_limits<int>::max() / 2;

// What a cell needs the client's colours to be; -1 where the glyph does not
// show that colour (a blank shows only its background, a full block only its
// foreground).
struct Need {
  int fore;
  int back;
  bool digit;  // the glyph's first byte is a digit
  bool comma;
};

bool blankGlyph(int code) { return code == 0 || code == ' ' || code == 255; }

// How the client came to a state before a cell: the code written before
// it, if any, and the state before that code.
struct Step {
  std::int8_t kind = 0;  // 0 no code, 1 foreground alone, 2 both colours
  std::int8_t fore = 0, back = 0;
  std::int8_t fromFore = 0, fromBack = 0, fromComma = 0;
};

// A state: the client's colours, and whether the cell just shown is a comma
// right after a foreground-only code (then a digit next would be read as a
// background, so the next digit needs a code of its own). Few states are
// reachable at a time, so only those are visited.
constexpr int StateCount = 2 * States * States;
int stateOf(int comma, int fore, int back) { return (comma * States + fore) * States + back; }

struct Costs {
  int at[StateCount] = {};
  std::vector<int> live;
  Costs() {
    for (int& c : at) c = Never;
    live.reserve(StateCount);
  }
  void clear() {
    for (const int s : live) at[s] = Never;
    live.clear();
  }
};

// Digits of a colour code: two where the colour needs them or a digit follows.
int codeDigits(int colour, bool digitNext) { return colour >= 10 || digitNext ? 2 : 1; }

void appendCode(std::string& out, int colour, int digits) {
  if (digits == 2) out += static_cast<char>('0' + colour / 10);
  out += static_cast<char>('0' + colour % 10);
}

class RowEncoder {
 public:
  // The shortest line for the cells; the byte after each cell goes to ends.
  void encode(const std::vector<Need>& needs, const std::vector<const std::string*>& glyphs,
              std::string& out, std::vector<std::size_t>* ends) {
    const std::size_t n = needs.size();
    if (steps_.size() < n) steps_.resize(n);
    Costs* now = &a_;
    Costs* next = &b_;
    now->clear();
    now->at[stateOf(0, Own, Own)] = 0;
    now->live.push_back(stateOf(0, Own, Own));
    for (std::size_t i = 0; i < n; ++i) {
      next->clear();
      advance(needs[i], *now, *next, steps_[i]);
      std::swap(now, next);
    }
    // The cheapest end, then the codes back to the start.
    int best = Never, state = 0;
    for (const int s : now->live) {
      const int c = now->at[s];
      if (c < best || (c == best && s < state)) best = c, state = s;
    }
    chosen_.resize(n);
    for (std::size_t i = n; i-- > 0;) {
      const Step& s = steps_[i][static_cast<std::size_t>(state)];
      chosen_[i] = s;
      state = stateOf(s.fromComma, s.fromFore, s.fromBack);
    }
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Step& s = chosen_[i];
      if (s.kind != 0) {
        out += '\x03';
        if (s.kind == 1) {
          appendCode(out, s.fore, codeDigits(s.fore, needs[i].digit));
        } else {
          appendCode(out, s.fore, codeDigits(s.fore, false));
          out += ',';
          appendCode(out, s.back, codeDigits(s.back, needs[i].digit));
        }
      }
      out += *glyphs[i];
      if (ends) ends->push_back(out.size() - start);
    }
  }

 private:
  using StepPlane = std::array<Step, StateCount>;

  static bool shows(const Need& need, int f, int b) {
    return (need.fore < 0 || need.fore == f) && (need.back < 0 || need.back == b);
  }

  void advance(const Need& need, const Costs& now, Costs& next, StepPlane& steps) {
    // A tie keeps the first offer: the same cells always give the same line.
    auto offer = [&](int comma, int f, int b, int cost, const Step& step) {
      const int s = stateOf(comma, f, b);
      int& slot = next.at[s];
      if (slot == Never) next.live.push_back(s);
      if (cost < slot) {
        slot = cost;
        steps[static_cast<std::size_t>(s)] = step;
      }
    };
    int cheapest = Never, cheapState = 0;
    int cheapestWithBack[States], stateWithBack[States];
    for (int b = 0; b < States; ++b) cheapestWithBack[b] = Never, stateWithBack[b] = 0;
    for (const int s : now.live) {
      const int c = now.at[s];
      const int b = s % States, f = (s / States) % States, p = s / (States * States);
      if (c < cheapest || (c == cheapest && s < cheapState)) cheapest = c, cheapState = s;
      if (c < cheapestWithBack[b] || (c == cheapestWithBack[b] && s < stateWithBack[b])) {
        cheapestWithBack[b] = c, stateWithBack[b] = s;
      }
      // No code: the colours stay, unless a digit would end a background
      // after a comma.
      if (!(p == 1 && need.digit) && shows(need, f, b)) {
        offer(0, f, b, c, Step{0, 0, 0, static_cast<std::int8_t>(f), static_cast<std::int8_t>(b),
                               static_cast<std::int8_t>(p)});
      }
    }
    auto from = [](int s) {
      return std::array<std::int8_t, 3>{static_cast<std::int8_t>((s / States) % States),
                                        static_cast<std::int8_t>(s % States),
                                        static_cast<std::int8_t>(s / (States * States))};
    };
    const int foreLow = need.fore < 0 ? 0 : need.fore, foreHigh = need.fore < 0 ? 15 : need.fore;
    const int backLow = need.back < 0 ? 0 : need.back, backHigh = need.back < 0 ? 15 : need.back;
    // A foreground alone keeps the background, even the client's own behind
    // a full block.
    for (int b = backLow; b <= (need.back < 0 ? Own : backHigh); ++b) {
      if (cheapestWithBack[b] >= Never) continue;
      const auto [pf, pb, pp] = from(stateWithBack[b]);
      for (int f = foreLow; f <= foreHigh; ++f) {
        offer(need.comma ? 1 : 0, f, b, cheapestWithBack[b] + 1 + codeDigits(f, need.digit),
              Step{1, static_cast<std::int8_t>(f), static_cast<std::int8_t>(b), pf, pb, pp});
      }
    }
    // Both colours, from wherever was cheapest.
    if (cheapest >= Never) return;
    const auto [cf, cb, cp] = from(cheapState);
    for (int f = foreLow; f <= foreHigh; ++f) {
      for (int b = backLow; b <= backHigh; ++b) {
        offer(0, f, b, cheapest + 2 + codeDigits(f, false) + codeDigits(b, need.digit),
              Step{2, static_cast<std::int8_t>(f), static_cast<std::int8_t>(b), cf, cb, cp});
      }
    }
  }

  Costs a_, b_;
  std::vector<StepPlane> steps_;
  std::vector<Step> chosen_;
};

}  // namespace

std::string toIrc(const Art& art, std::vector<IrcLineSize>* sizes) {
  const std::int16_t* map = ircMap();
  const GlyphTexts& g = glyphs();
  std::string out;
  out.reserve(static_cast<std::size_t>(art.height) * (static_cast<std::size_t>(art.width) * 6 + 2));
  if (sizes) sizes->clear();
  const Cells cells{art};
  RowEncoder encoder;
  std::vector<Need> needs;
  std::vector<const std::string*> texts;
  for (int y = 1; y <= art.height; ++y) {
    needs.clear();
    texts.clear();
    for (int x = 1; x <= art.width; ++x) {
      const int ch = cells.chr(x, y);
      const std::string& text = g.unicode[ch];
      const char first = text[0];
      needs.push_back(Need{blankGlyph(ch) ? -1 : map[shownFore(cells.fore(x, y)) & 15],
                           ch == 219 ? -1 : map[cells.back(x, y) & 15], first >= '0' && first <= '9', first == ','});
      texts.push_back(&text);
    }
    const std::size_t start = out.size();
    IrcLineSize size;
    encoder.encode(needs, texts, out, sizes ? &size.cellEnds : nullptr);
    size.bytes = out.size() - start;
    if (sizes) sizes->push_back(std::move(size));
    out += "\r\n";
  }
  return out;
}

}  // namespace ircpaint::convert
