// Bytes the renderer sends for the common steps of a session, against the
// fewest bytes a terminal needs for the same step, found by search.
//
// The session is the real program (greeting, width 70, height 15, cursor
// moves, then painting), run on a terminal that keeps every frame. Each
// frame is rendered as the editor renders it; the byte stream goes into
// libvterm. For every key the search then looks for the shortest bytes that
// take the terminal, as that stream left it before the key, to the key's
// last frame: absolute
// positions (parameters of 1 left out), relative moves (CUU, CUD, CUF, CUB),
// CR, LF and BS, writing cells again that already show what they must,
// every choice of colour change, the erase the renderer may use after a
// clear, and for steps of few changed runs every order of those runs. A
// cell counts as right when its glyph and colours are those of the frame (a
// blank by its background only). The cursor rule is the renderer's: hidden
// while a frame draws away from where it stands, shown at the end when the
// frame shows it. Each result is replayed on a copy of the terminal (the
// same stream, then the result) and checked cell by cell.
//
// BM_FewestBytes prints the table of bench/README.md; its counters give the
// ratio of each step for xterm-256color. IRCPAINT_SHOW_STEP=n (the row of
// the table, from 0) also prints both byte strings of each key of that step
// on standard error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bench_editor.h"
#include "core/editor.h"
#include "pc/cp437.h"
#include "pc/pc_keys.h"
#include "pc/sgr.h"
#include "process/process.h"
#include "support/program_run.h"
#include "terminal/libvterm_screen.h"
#include "terminal/vt_render.h"

namespace {

using namespace ircpaint;
using terminal::ScreenCell;
using terminal::CursorShape;
using terminal::ScreenCells;
using terminal::ScreenColumns;
using terminal::ScreenRows;

// ---------------------------------------------------------------- session

using bench_support::CapturedFrame;

// Frames filed under the key they answer (index 0: before the first key).
class CapturingTerminal : public terminal::Terminal {
 public:
  explicit CapturingTerminal(std::deque<terminal::Key> keys) : frames(1), keys_(std::move(keys)) {}
  void present(const terminal::Frame& f) override { frames.back().push_back(CapturedFrame::of(f)); }
  // One key at a time, so that each key has a frame of its own.
  std::optional<terminal::Key> takeKey(bool) override {
    if (keys_.empty()) throw terminal::TerminalGone{true};
    const terminal::Key k = keys_.front();
    keys_.pop_front();
    frames.emplace_back();
    return k;
  }
  bool keyWaiting() override { return false; }
  void discardKeys() override {}
  void pause(std::chrono::milliseconds) override {}
  void finish(const terminal::Frame&) override {}

  std::vector<std::vector<CapturedFrame>> frames;

 private:
  std::deque<terminal::Key> keys_;
};

struct Step {
  std::string name;
  std::vector<int> keys;  // indices of the keys whose frames make the step
};

struct Session {
  std::vector<std::vector<CapturedFrame>> frames;  // by key
  std::vector<Step> steps;
};

terminal::Key keyOf(char c) {
  if (c == '\r') return terminal::Key{13, pc::scan::Enter};
  return terminal::Key{static_cast<std::uint8_t>(c), 0};
}

const Session& session() {
  static const Session s = [] {
    const std::string moves = "6623487912";
    const std::string paints = "66624426";
    // The greeting's key, width 70, height 15, the moves, a brush of "!",
    // the pen down, the painting moves, quit.
    const std::string keys = "x70\r15\r" + moves + ".z" + paints + "q";
    std::deque<terminal::Key> queue;
    for (char c : keys) queue.push_back(keyOf(c));
    CapturingTerminal capture(queue);
    {
      testing_support::ProgramRun run;  // a temporary drive C:, the streams kept
      run.install();
      process::current().terminal = &capture;
      runProgram();
      process::current().terminal = nullptr;
    }

    Session out;
    out.frames = capture.frames;
    // Key k (from 1) is keys[k - 1]; its frames are frames[k].
    out.steps.push_back({"cursor move", {}});
    for (std::size_t i = 0; i < moves.size(); ++i) out.steps.back().keys.push_back(static_cast<int>(8 + i));
    out.steps.push_back({"painting a cell", {}});
    for (std::size_t i = 0; i < paints.size(); ++i)
      out.steps.back().keys.push_back(static_cast<int>(8 + moves.size() + 2 + i));
    out.steps.push_back({"width prompt screen (after the greeting's key)", {1}});
    out.steps.push_back({"height prompt screen (Enter after the width)", {4}});
    out.steps.push_back({"first editor frame of a new 70x15 art", {7}});
    out.steps.push_back({"a digit typed at a prompt", {2}});
    return out;
  }();
  return s;
}

// -------------------------------------------------------- the terminal

// libvterm, fed with bytes, and every byte it was fed.
class Shown {
 public:
  using Seen = testing_support::LibvtermScreen::Seen;

  void feed(const std::string& bytes) {
    screen_.feed(bytes);
    history_ += bytes;
  }
  // A second terminal that has seen the same bytes.
  std::unique_ptr<Shown> copy() const {
    auto c = std::make_unique<Shown>();
    c->feed(history_);
    return c;
  }
  Seen at(int row, int column) const { return screen_.at(row, column); }
  void cursor(int& row, int& column) const { screen_.cursor(row, column); }
  // The pen as an index (fore * 16 + back * 2 + blink), -1 when default.
  int pen() const {
    const Seen p = screen_.pen();
    if (p.fore < 0 || p.back < 0 || p.back > 7) return -1;
    return p.fore * 16 + p.back * 2 + (p.blink ? 1 : 0);
  }
  // Cursor visibility and style as the stream last set them.
  bool cursorVisible() const {
    const auto hide = history_.rfind("\x1b[?25l");
    const auto show = history_.rfind("\x1b[?25h");
    return show != std::string::npos && (hide == std::string::npos || show > hide);
  }
  int style() const {
    const auto at = history_.rfind(" q");
    if (at == std::string::npos || at < 3) return 0;
    return history_[at - 1] - '0';
  }

 private:
  testing_support::LibvtermScreen screen_{ScreenRows, ScreenColumns};
  std::string history_;
};

bool isBlank(std::uint8_t code) { return pc::cp437ShownCharacter(code) == U' '; }

// The rule of the search: same glyph and colours; a blank by its background.
bool showsRight(const Shown::Seen& seen, const ScreenCell& want) {
  const char32_t glyph = pc::cp437ShownCharacter(want.ch);
  const bool blankSeen = seen.glyph == U' ' || seen.glyph == U'\u00A0';
  if (isBlank(want.ch)) return blankSeen && seen.back == (want.back & 7);
  return seen.glyph == glyph && seen.fore == (want.fore & 15) && seen.back == (want.back & 7) &&
         seen.blink == want.blink;
}

int wrongCells(const Shown& shown, const ScreenCells& cells) {
  int wrong = 0;
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < ScreenColumns; ++c) wrong += showsRight(shown.at(r, c), cells[r][c]) ? 0 : 1;
  return wrong;
}

// ------------------------------------------------------------ the search

constexpr int Pens = 256;  // fore * 16 + back * 2 + blink
constexpr int UnknownPen = Pens;
constexpr int Infinite = std::numeric_limits<int>::max() / 4;

pc::SgrColours coloursOf(int pen) { return pc::SgrColours{pen / 16, (pen / 2) % 8, (pen & 1) != 0}; }

int penOf(const ScreenCell& c) { return (c.fore & 15) * 16 + (c.back & 7) * 2 + (c.blink ? 1 : 0); }

void appendPenChange(int from, int to, std::string& out) {
  const pc::SgrColours f = from == UnknownPen ? pc::SgrColours{} : coloursOf(from);
  pc::appendColourChange(out, from == UnknownPen ? nullptr : &f, coloursOf(to), false);
}

const std::vector<std::vector<int>>& penChangeLength() {
  static const std::vector<std::vector<int>> table = [] {
    std::vector<std::vector<int>> t(Pens + 1, std::vector<int>(Pens));
    for (int from = 0; from <= Pens; ++from) {
      for (int to = 0; to < Pens; ++to) {
        std::string s;
        appendPenChange(from, to, s);
        t[from][to] = static_cast<int>(s.size());
      }
    }
    return t;
  }();
  return table;
}

// The pens that show a cell right.
std::vector<int> pensFor(const ScreenCell& c) {
  if (!isBlank(c.ch)) return {penOf(c)};
  std::vector<int> pens;
  for (int pen = 0; pen < Pens; ++pen)
    if ((pen / 2) % 8 == (c.back & 7)) pens.push_back(pen);
  return pens;
}

// Where the cursor stands: column -1 after a glyph in the last column,
// where only a carriage return or an absolute position is sure.
struct Head {
  int row = 0;
  int column = 0;
};

// Every move the vocabulary has from one place to another: an absolute
// position; or (after an optional CR) a vertical part (LFs, CUD, CUU) and
// a horizontal part (CUF, CUB, BSs). The cheapest, with its bytes.
std::string cheapestMove(Head from, int row, int column) {
  std::string best;
  terminal::appendCursorPosition(row, column, best);
  for (bool carriageReturn : {false, true}) {
    if (!carriageReturn && from.column < 0) continue;
    const int start = carriageReturn ? 0 : from.column;
    const int down = row - from.row;
    std::vector<std::string> verticals{""};
    if (down > 0) {
      verticals = {std::string(static_cast<std::size_t>(down), '\n'), ""};
      terminal::appendCursorStep(terminal::CursorStep::Down, down, verticals[1]);
    } else if (down < 0) {
      terminal::appendCursorStep(terminal::CursorStep::Up, -down, verticals[0]);
    }
    const int across = column - start;
    std::vector<std::string> horizontals{""};
    if (across > 0) {
      terminal::appendCursorStep(terminal::CursorStep::Forward, across, horizontals[0]);
    } else if (across < 0) {
      horizontals = {std::string(static_cast<std::size_t>(-across), '\b'), ""};
      terminal::appendCursorStep(terminal::CursorStep::Back, -across, horizontals[1]);
    }
    for (const auto& v : verticals) {
      for (const auto& h : horizontals) {
        const std::string way = (carriageReturn ? "\r" : "") + v + h;
        if (way.size() < best.size()) best = way;
      }
    }
  }
  if (from.column == column && from.row == row) best.clear();
  return best;
}

int moveLength(Head from, int row, int column) {
  // Memoised on the 81 x 25 x 80 x 25 places.
  static std::vector<int> memo(static_cast<std::size_t>(26 * 81 * 25 * 80), -1);
  const std::size_t key =
      ((static_cast<std::size_t>(from.row) * 81 + static_cast<std::size_t>(from.column + 1)) * 25 +
       static_cast<std::size_t>(row)) * 80 + static_cast<std::size_t>(column);
  if (memo[key] < 0) memo[key] = static_cast<int>(cheapestMove(from, row, column).size());
  return memo[key];
}

Head after(int row, int column) { return Head{row, column + 1 >= ScreenColumns ? -1 : column + 1}; }

struct Problem {
  const ScreenCells* want = nullptr;
  std::vector<std::vector<bool>> right;  // [row][column] shows right already
  Head head;
  int pen = UnknownPen;
  bool headKnown = true;
};

// What a plan writes: cells, each with a pen, in order.
struct Write {
  int row, column, pen;
};

struct Plan {
  int cost = Infinite;
  std::string bytes;
  bool moved = false;  // anything but glyphs written where the cursor stood
};

std::string glyphBytes(const ScreenCells& want, int row, int column) {
  return std::string(pc::cp437Glyph(want[row][column].ch));
}

// Bytes of a list of writes from the problem's start.
Plan emit(const Problem& p, const std::vector<Write>& writes) {
  Plan plan;
  plan.cost = 0;
  Head head = p.head;
  bool known = p.headKnown;
  int pen = p.pen;
  for (const Write& w : writes) {
    if (!known || head.row != w.row || head.column != w.column) {
      std::string move;
      if (known) {
        move = cheapestMove(head, w.row, w.column);
      } else {
        terminal::appendCursorPosition(w.row, w.column, move);
      }
      plan.bytes += move;
      plan.moved = true;
      known = true;
    }
    if (w.pen != pen) appendPenChange(pen, w.pen, plan.bytes);
    pen = w.pen;
    plan.bytes += glyphBytes(*p.want, w.row, w.column);
    head = after(w.row, w.column);
  }
  plan.cost = static_cast<int>(plan.bytes.size());
  return plan;
}

// Row by row, left to right: the best of every way to reach each cell that
// must change (a move to it, or a move to a few cells before it and those
// written again) and every choice of pen, by dynamic programming over the
// changed cells and the pen after each.
std::vector<Write> searchInRowOrder(const Problem& p, int endRow, int endColumn, bool placeCursor) {
  const auto& change = penChangeLength();
  const ScreenCells& want = *p.want;
  struct Target {
    int row, column;
  };
  std::vector<Target> targets;
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < ScreenColumns; ++c)
      if (!p.right[r][c]) targets.push_back({r, c});
  // The cursor's place at the end is a last target that writes nothing.
  if (placeCursor) targets.push_back({endRow, endColumn});
  const std::size_t n = targets.size();
  if (n == 0) return {};
  constexpr int MaxRewrite = 4;  // a glyph is a byte at least: more never beats a CUF

  // best[i][pen]: cheapest bytes with targets 0..i written, pen after.
  struct Back {
    int previousPen = -1;
    int landing = 0;  // cells written again before target i
    std::vector<int> pens;  // pens of those cells and of target i
  };
  std::vector<std::array<int, Pens + 1>> best(n);
  std::vector<std::array<Back, Pens + 1>> back(n);
  for (auto& b : best) b.fill(Infinite);

  for (std::size_t i = 0; i < n; ++i) {
    const Target t = targets[i];
    const bool writesTarget = !(placeCursor && i + 1 == n);
    std::vector<std::pair<int, int>> from;  // (pen, cost) before the jump
    Head head = p.head;
    bool known = p.headKnown;
    if (i == 0) {
      from.push_back({p.pen, 0});
    } else {
      const Target prev = targets[i - 1];
      head = after(prev.row, prev.column);
      known = true;
      for (int pen = 0; pen <= Pens; ++pen)
        if (best[i - 1][pen] < Infinite) from.push_back({pen, best[i - 1][pen]});
    }
    for (int landing = 0; landing <= std::min(MaxRewrite, t.column); ++landing) {
      const int landColumn = t.column - landing;
      int move = 0;
      if (!known) {
        move = terminal::cursorPositionLength(t.row, landColumn);
      } else if (head.row != t.row || head.column != landColumn) {
        move = moveLength(head, t.row, landColumn);
      }
      // Pens through the cells written again, then the target.
      struct State {
        int pen, cost, startPen;
        std::vector<int> path;
      };
      std::vector<State> layer;
      for (const auto& [startPen, startCost] : from) layer.push_back({startPen, startCost + move, startPen, {}});
      for (int k = 0; k <= landing; ++k) {
        if (k == landing && !writesTarget) break;
        const ScreenCell& cell = want[t.row][landColumn + k];
        const int glyph = static_cast<int>(pc::cp437Glyph(cell.ch).size());
        std::vector<State> next;
        for (int pen : pensFor(cell)) {
          const State* bestFrom = nullptr;
          int bestCost = Infinite;
          for (const State& st : layer) {
            const int cost = st.cost + (st.pen == pen ? 0 : change[st.pen][pen]) + glyph;
            if (cost < bestCost) {
              bestCost = cost;
              bestFrom = &st;
            }
          }
          State n{pen, bestCost, bestFrom->startPen, bestFrom->path};
          n.path.push_back(pen);
          next.push_back(std::move(n));
        }
        layer = std::move(next);
      }
      for (State& st : layer) {
        if (st.cost < best[i][st.pen]) {
          best[i][st.pen] = st.cost;
          back[i][st.pen] = Back{st.startPen, landing, std::move(st.path)};
        }
      }
    }
  }
  // Walk back from the cheapest end.
  int pen = 0;
  for (int q = 0; q <= Pens; ++q)
    if (best[n - 1][q] < best[n - 1][pen]) pen = q;
  std::vector<Write> writes;
  for (std::size_t i = n; i-- > 0;) {
    const Back& b = back[i][pen];
    const Target t = targets[i];
    std::vector<Write> part;
    for (std::size_t k = 0; k < b.pens.size(); ++k)
      part.push_back({t.row, t.column - b.landing + static_cast<int>(k), b.pens[k]});
    writes.insert(writes.begin(), part.begin(), part.end());
    pen = b.previousPen;
  }
  return writes;
}

// Every order of the runs of cells that must change (each run written from
// its left end), for steps of few runs: Held and Karp's dynamic programming
// over the runs written so far and the last one.
std::vector<Write> searchEveryOrder(const Problem& p, int endRow, int endColumn, bool placeCursor) {
  const auto& change = penChangeLength();
  const ScreenCells& want = *p.want;
  struct Run {
    int row, from, to;  // to: one past the end
  };
  std::vector<Run> runs;
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenColumns; ++c) {
      if (p.right[r][c]) continue;
      if (!runs.empty() && runs.back().row == r && runs.back().to == c) {
        ++runs.back().to;
      } else {
        runs.push_back({r, c, c + 1});
      }
    }
  }
  const int n = static_cast<int>(runs.size());
  if (n == 0 || n > 12) return {};
  // Each run in the target's own pens; its cost from an entry pen.
  auto runCost = [&](const Run& run, int pen) {
    int cost = 0;
    for (int c = run.from; c < run.to; ++c) {
      const int next = penOf(want[run.row][c]);
      if (next != pen) cost += change[pen][next];
      pen = next;
      cost += static_cast<int>(pc::cp437Glyph(want[run.row][c].ch).size());
    }
    return cost;
  };
  auto exitPen = [&](const Run& run) { return penOf(want[run.row][run.to - 1]); };
  const std::size_t states = std::size_t{1} << n;
  std::vector<std::vector<int>> cost(states, std::vector<int>(static_cast<std::size_t>(n), Infinite));
  std::vector<std::vector<int>> parent(states, std::vector<int>(static_cast<std::size_t>(n), -1));
  for (int j = 0; j < n; ++j) {
    const Run& r = runs[static_cast<std::size_t>(j)];
    const int move = p.headKnown ? moveLength(p.head, r.row, r.from) : terminal::cursorPositionLength(r.row, r.from);
    cost[std::size_t{1} << j][static_cast<std::size_t>(j)] = move + runCost(r, p.pen);
  }
  for (std::size_t mask = 1; mask < states; ++mask) {
    for (int last = 0; last < n; ++last) {
      const int here = cost[mask][static_cast<std::size_t>(last)];
      if (here >= Infinite) continue;
      const Run& a = runs[static_cast<std::size_t>(last)];
      for (int j = 0; j < n; ++j) {
        if (mask & (std::size_t{1} << j)) continue;
        const Run& b = runs[static_cast<std::size_t>(j)];
        const int total = here + moveLength(after(a.row, a.to - 1), b.row, b.from) + runCost(b, exitPen(a));
        const std::size_t next = mask | (std::size_t{1} << j);
        if (total < cost[next][static_cast<std::size_t>(j)]) {
          cost[next][static_cast<std::size_t>(j)] = total;
          parent[next][static_cast<std::size_t>(j)] = last;
        }
      }
    }
  }
  const std::size_t all = states - 1;
  int bestLast = -1;
  int bestCost = Infinite;
  for (int last = 0; last < n; ++last) {
    const Run& a = runs[static_cast<std::size_t>(last)];
    const int end = placeCursor ? moveLength(after(a.row, a.to - 1), endRow, endColumn) : 0;
    if (cost[all][static_cast<std::size_t>(last)] + end < bestCost) {
      bestCost = cost[all][static_cast<std::size_t>(last)] + end;
      bestLast = last;
    }
  }
  std::vector<int> order;
  for (std::size_t mask = all; bestLast >= 0;) {
    order.insert(order.begin(), bestLast);
    const int previous = parent[mask][static_cast<std::size_t>(bestLast)];
    mask &= ~(std::size_t{1} << bestLast);
    bestLast = previous;
  }
  std::vector<Write> writes;
  for (int j : order) {
    const Run& r = runs[static_cast<std::size_t>(j)];
    for (int c = r.from; c < r.to; ++c) writes.push_back({r.row, c, penOf(want[r.row][c])});
  }
  return writes;
}

struct Found {
  std::string bytes;
  int wrong = 0;
};

// The fewest bytes for one frame from the terminal as `before` shows it.
Found fewest(const Shown& before, const CapturedFrame& f, bool eraseFillsColour) {
  const bool showCursor = f.cursorShape != CursorShape::Hidden;
  const int endRow = std::clamp(f.cursorRow, 1, ScreenRows) - 1;
  const int endColumn = std::clamp(f.cursorColumn, 1, ScreenColumns) - 1;
  const bool wasVisible = before.cursorVisible();
  const int style = f.cursorShape == CursorShape::Underline ? 4 : 2;

  Problem base;
  base.want = &f.cells;
  before.cursor(base.head.row, base.head.column);
  if (base.head.column >= ScreenColumns - 1) base.head.column = -1;
  const int pen = before.pen();
  base.pen = pen < 0 ? UnknownPen : pen;
  base.right.assign(ScreenRows, std::vector<bool>(ScreenColumns));
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < ScreenColumns; ++c) base.right[r][c] = showsRight(before.at(r, c), f.cells[r][c]);

  std::string bestBytes;
  bool haveBest = false;
  auto consider = [&](const Problem& p, const std::string& prefix) {
    for (const auto& writes : {searchInRowOrder(p, endRow, endColumn, showCursor),
                               searchEveryOrder(p, endRow, endColumn, showCursor)}) {
      bool any = false;
      for (int r = 0; r < ScreenRows && !any; ++r)
        for (int c = 0; c < ScreenColumns && !any; ++c) any = !p.right[r][c];
      if (any && writes.empty()) continue;
      Plan plan = emit(p, writes);
      std::string bytes = prefix + plan.bytes;
      bool moved = plan.moved || !prefix.empty();
      const bool drew = !prefix.empty() || !writes.empty();
      if (showCursor) {
        if (before.style() != style) {
          // The DECSCUSR the renderer sends.
          bytes += "\x1b[" + std::to_string(style) + " q";
        }
        Head head = writes.empty() ? p.head : after(writes.back().row, writes.back().column);
        const bool known = !writes.empty() || p.headKnown;
        if (!known || head.row != endRow || head.column != endColumn) {
          std::string move;
          if (known) {
            move = cheapestMove(head, endRow, endColumn);
          } else {
            terminal::appendCursorPosition(endRow, endColumn, move);
          }
          bytes += move;
          moved = true;
        }
        if (drew && moved && wasVisible) bytes = "\x1b[?25l" + bytes;
        if (!wasVisible || (drew && moved)) bytes += "\x1b[?25h";
      } else if (wasVisible) {
        bytes = "\x1b[?25l" + bytes;
      }
      bytes.append(static_cast<std::size_t>(f.bells), '\a');
      if (!haveBest || bytes.size() < bestBytes.size()) {
        bestBytes = bytes;
        haveBest = true;
      }
    }
  };
  consider(base, "");
  // After a clear, the renderer's erase may start the frame: in each
  // background, from the pen it leaves.
  if (f.cleared && eraseFillsColour) {
    for (int backColour = 0; backColour < 8; ++backColour) {
      Problem erased = base;
      const int erasePen = (f.clearedTo.fore & 15) * 16 + backColour * 2;
      std::string prefix;
      appendPenChange(base.pen, erasePen, prefix);
      if (erasePen == base.pen) prefix.clear();
      prefix += "\x1b[2J";
      erased.pen = erasePen;
      for (int r = 0; r < ScreenRows; ++r)
        for (int c = 0; c < ScreenColumns; ++c)
          erased.right[r][c] = showsRight(Shown::Seen{U' ', f.clearedTo.fore & 15, backColour, false}, f.cells[r][c]);
      consider(erased, prefix);
    }
  }
  Found found;
  found.bytes = bestBytes;
  auto replay = before.copy();
  replay->feed(bestBytes);
  found.wrong = wrongCells(*replay, f.cells);
  int row = 0, column = 0;
  replay->cursor(row, column);
  if (showCursor && (row != endRow || column != endColumn)) ++found.wrong;
  return found;
}

// ------------------------------------------------------------- the table

struct Kind {
  const char* term;
  terminal::VtOptions options;
};

std::vector<Kind> kinds() {
  const terminal::VtOptions xterm = terminal::termOptions("xterm-256color");
  terminal::VtOptions truecolor = xterm;
  truecolor.trueColor = true;
  const terminal::VtOptions linux = terminal::termOptions("linux");
  const terminal::VtOptions screen = terminal::termOptions("screen-256color");
  return {{"xterm-256color", xterm}, {"xterm-256color, COLORTERM=truecolor", truecolor}, {"linux", linux},
          {"screen-256color", screen}};
}

struct StepFigures {
  double sent = 0;
  double fewest = 0;
  int wrongSent = 0;
  int wrongFewest = 0;
};

// Renders the whole session for one terminal kind; with search, also finds
// the fewest bytes of every frame of the steps.
std::vector<StepFigures> measure(const Kind& kind, bool search) {
  const Session& s = session();
  std::vector<int> stepOfKey(s.frames.size(), -1);
  for (std::size_t i = 0; i < s.steps.size(); ++i)
    for (int k : s.steps[i].keys) stepOfKey[static_cast<std::size_t>(k)] = static_cast<int>(i);
  std::vector<StepFigures> figures(s.steps.size());
  terminal::VtRenderer renderer(kind.options);
  Shown shown;
  std::string out;
  renderer.start(out);
  shown.feed(out);
  for (std::size_t k = 0; k < s.frames.size(); ++k) {
    const int step = stepOfKey[k];
    if (s.frames[k].empty()) continue;
    // The search goes from the terminal as it was before the key to the
    // key's last frame, with the clears and bells of all its frames.
    CapturedFrame target = s.frames[k].back();
    // Each frame that rang sends one bell.
    target.bells = 0;
    for (const CapturedFrame& f : s.frames[k]) {
      target.cleared = target.cleared || f.cleared;
      if (f.cleared) target.clearedTo = f.clearedTo;
      if (f.bells > 0) ++target.bells;
    }
    std::string fewestBytes;
    if (step >= 0 && search) {
      const Found found = fewest(shown, target, kind.options.eraseFillsColour);
      figures[static_cast<std::size_t>(step)].fewest += static_cast<double>(found.bytes.size());
      figures[static_cast<std::size_t>(step)].wrongFewest += found.wrong;
      fewestBytes = found.bytes;
    }
    std::string sent;
    for (const CapturedFrame& f : s.frames[k]) {
      out.clear();
      renderer.render(f.frame(), out);
      sent += out;
    }
    // The key poll or line entry then waits for the next key.
    out.clear();
    renderer.beforeWait(out);
    sent += out;
    shown.feed(sent);
    if (step >= 0) {
      figures[static_cast<std::size_t>(step)].sent += static_cast<double>(sent.size());
      if (!kind.options.trueColor) figures[static_cast<std::size_t>(step)].wrongSent += wrongCells(shown, target.cells);
      if (search && std::getenv("IRCPAINT_SHOW_STEP") && std::atoi(std::getenv("IRCPAINT_SHOW_STEP")) == step)
        std::fprintf(stderr, "SENT %s\nFEWEST %s\n", sent.c_str(), fewestBytes.c_str());
    }
  }
  for (std::size_t i = 0; i < s.steps.size(); ++i) {
    const double keys = static_cast<double>(s.steps[i].keys.size());
    figures[i].sent /= keys;
    figures[i].fewest /= keys;
  }
  return figures;
}

void BM_FewestBytes(benchmark::State& state) {
  const Session& s = session();
  const auto list = kinds();
  std::vector<std::vector<StepFigures>> all;
  for (auto _ : state) {
    all.clear();
    for (std::size_t i = 0; i < list.size(); ++i) all.push_back(measure(list[i], i == 0));
  }
  std::printf("\n%-48s %8s %8s %6s", "step (xterm-256color)", "sent", "fewest", "ratio");
  for (std::size_t i = 1; i < list.size(); ++i) std::printf(" | %s", list[i].term);
  std::printf("\n");
  int wrong = 0;
  for (std::size_t step = 0; step < s.steps.size(); ++step) {
    const StepFigures& x = all[0][step];
    std::printf("%-48s %8.1f %8.1f %6.2f", s.steps[step].name.c_str(), x.sent, x.fewest, x.sent / x.fewest);
    for (std::size_t i = 1; i < list.size(); ++i) std::printf(" | %.1f", all[i][step].sent);
    std::printf("\n");
    for (const auto& kind : all) wrong += kind[step].wrongSent;
    wrong += x.wrongFewest;
    state.counters["ratio " + std::to_string(step)] = x.sent / x.fewest;
  }
  std::printf("cells shown wrong after a frame (sent and fewest, every kind): %d\n", wrong);
  state.counters["wrong"] = wrong;
}
BENCHMARK(BM_FewestBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
