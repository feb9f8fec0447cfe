// Bytes the renderer sends for the steps of a session, against the fewest
// bytes a terminal needs for the same step, found by search, and against
// ncurses drawing the same frames.
//
// The session is the real program (the greeting, width 70, height 15,
// cursor moves, painting, each prompt and the editor after it, a message),
// run on a terminal that keeps every frame; at its end the terminal grows
// to 100x30 and the editor is drawn again. Each frame is rendered as the
// editor renders it, for each kind of terminal; the byte stream goes into
// libvterm. For every key the search then looks for the shortest bytes
// that take the terminal, as that stream left it before the key, to the
// key's last frame, with the sequences the TERM declares: absolute
// positions (parameters of 1 left out), relative moves (CUU, CUD, CUF,
// CUB), CR, LF and BS, writing cells again that already show what they
// must, every choice of colour change, an erase of the screen (ED) in any
// background, and where the terminal erases in the current background the
// erase of the rest of the row (EL); where declared, the row or column
// alone (VPA, CHA), the erase of n characters (ECH) and the repeat of the
// last glyph when it is ASCII (REP); for steps of few changed runs every order of those
// runs. A cell counts as right when its glyph and colours are those of the
// frame (a blank by its background only). The cursor rule is the
// renderer's: hidden while a frame draws away from where it stands, shown
// at the end when the frame shows it. After the resize nothing the
// terminal shows is taken as known, and the space around the screen must
// be blank in the default colours. Each result is replayed on a copy of the
// terminal (the same stream, then the result) and checked cell by cell.
//
// BM_FewestBytes prints the table of bench/README.md; its counters give the
// ratio of each step for xterm-256color. IRCPAINT_SHOW_STEP=n (the row of
// the table, from 0) also prints the bytes of each key of that step (sent,
// fewest, ncurses) on standard error, for xterm-256color or the kind of
// terminal IRCPAINT_SHOW_KIND=n names (the column, from 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <memory>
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
#ifdef IRCPAINT_BENCH_CURSES
#include "curses_renderer.h"
#endif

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

// The terminal grows after the key of this index; the step of that name is
// the editor drawn again.
constexpr int GrownRows = 30;
constexpr int GrownColumns = 100;
const char* const ResizeStep = "the editor after a resize to 100x30";

struct Session {
  std::vector<std::vector<CapturedFrame>> frames;  // by key
  std::vector<Step> steps;
  int resizeAfter = -1;
};

terminal::Key keyOf(char c) {
  if (c == '\r') return terminal::Key{13, pc::scan::Enter};
  return terminal::Key{static_cast<std::uint8_t>(c), 0};
}

const Session& session() {
  static const Session s = [] {
    Session out;
    std::string keys;
    // Key k (from 1) is keys[k - 1]; its frames are frames[k].
    auto type = [&](const std::string& text, const std::string& step = "") {
      for (char c : text) {
        keys.push_back(c);
        if (step.empty()) continue;
        auto it = std::find_if(out.steps.begin(), out.steps.end(), [&](const Step& st) { return st.name == step; });
        if (it == out.steps.end()) it = out.steps.insert(out.steps.end(), Step{step, {}});
        it->keys.push_back(static_cast<int>(keys.size()));
      }
    };
    out.steps.push_back({"greeting", {0}});
    type("x", "width prompt screen (the greeting's key)");
    type("7", "a digit typed at a prompt");
    type("0", "a digit typed at a prompt");
    type("\r", "height prompt screen (Enter after the width)");
    type("1", "a digit typed at a prompt");
    type("5", "a digit typed at a prompt");
    type("\r", "first editor frame of a new 70x15 art");
    type("6623487912", "cursor move");
    type(".z");
    type("66624426", "painting a cell");
    type("?", "brush prompt screen (?)");
    type("A");
    type("\r", "the editor after the brush prompt (?)");
    type("!", "file name prompt screen (!)");
    type("ART");
    type("\r", "the editor after saving (!)");
    type("@", "file name prompt screen (@)");
    type("ART");
    type("\r", "the editor after loading (@)");
    type("#", "file name prompt screen (#)");
    type("ART");
    type("\r", "message screen (after the export, #)");
    type("x", "the editor after the export's message (#)");
    type("@NOPE");
    type("\r", "message screen (a file that does not exist)");
    type("x", "the editor after the message");
    out.resizeAfter = static_cast<int>(keys.size());
    out.steps.push_back({ResizeStep, {}});
    type("q");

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
    out.frames = capture.frames;
    return out;
  }();
  return s;
}

// -------------------------------------------------------- the terminal

// libvterm, fed with bytes, and every byte it was fed.
class Shown {
 public:
  using Seen = testing_support::LibvtermScreen::Seen;

  Shown(int rows = ScreenRows, int columns = ScreenColumns) : screen_(rows, columns) {}

  void feed(const std::string& bytes) {
    screen_.feed(bytes);
    history_ += bytes;
  }
  // A second terminal that has seen the same bytes.
  std::unique_ptr<Shown> copy() const {
    auto c = std::make_unique<Shown>(rows(), columns());
    c->feed(history_);
    return c;
  }
  // The same bytes on a terminal of another size.
  std::unique_ptr<Shown> resized(int rows, int columns) const {
    auto c = std::make_unique<Shown>(rows, columns);
    c->feed(history_);
    return c;
  }
  Seen at(int row, int column) const { return screen_.at(row, column); }
  void cursor(int& row, int& column) const { screen_.cursor(row, column); }
  int rows() const { return screen_.rows(); }
  int columns() const { return screen_.columns(); }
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
  // The DECSCUSR number last set, from the Linux console's own sequence
  // too (its 2 is an underline, 4 the lower half).
  int style() const {
    std::size_t last = history_.rfind(" q");
    int style = last == std::string::npos || last < 3 ? 0 : history_[last - 1] - '0';
    for (const auto& [own, shape] : {std::pair{"\x1b[?0c", 0}, {"\x1b[?2c", 4}, {"\x1b[?4c", 2}}) {
      const std::size_t at = history_.rfind(own);
      if (at != std::string::npos && (last == std::string::npos || at > last)) {
        last = at;
        style = shape;
      }
    }
    return style;
  }

 private:
  testing_support::LibvtermScreen screen_;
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

// Cells of the screen shown wrong, and on a larger terminal the cells
// around it that are not blank in the default colours.
int wrongCells(const Shown& shown, const ScreenCells& cells) {
  int wrong = 0;
  for (int r = 0; r < shown.rows(); ++r) {
    for (int c = 0; c < shown.columns(); ++c) {
      if (r < ScreenRows && c < ScreenColumns) {
        wrong += showsRight(shown.at(r, c), cells[r][c]) ? 0 : 1;
      } else {
        const Shown::Seen seen = shown.at(r, c);
        wrong += seen.glyph == U' ' && seen.back < 0 ? 0 : 1;
      }
    }
  }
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

int changeLength(int from, int to) { return from == to ? 0 : penChangeLength()[from][to]; }

// The pens that show a cell right.
std::vector<int> pensFor(const ScreenCell& c) {
  if (!isBlank(c.ch)) return {penOf(c)};
  std::vector<int> pens;
  for (int pen = 0; pen < Pens; ++pen)
    if ((pen / 2) % 8 == (c.back & 7)) pens.push_back(pen);
  return pens;
}

// What the terminal declares beyond the sequences every terminal has.
struct Ops {
  bool bce = false;       // erases fill with the current background
  bool eraseRow = false;  // EL may be used (bce, and no wider than the screen)
  bool ech = false;
  bool rep = false;
  bool absolute = false;  // VPA, CHA
};

Ops opsOf(const terminal::VtOptions& o, int columns) {
  return Ops{o.eraseFillsColour, o.eraseFillsColour && columns == ScreenColumns,
             o.eraseFillsColour && o.eraseCharacters,
             o.repeatGlyph, o.absoluteMoves};
}

// A sequence of one count that is left out when it is 1.
std::string counted(int count, char final) {
  std::string s = "\x1b[";
  if (count > 1) s += std::to_string(count);
  s.push_back(final);
  return s;
}

// Where the cursor stands: column -1 after a glyph in the last column,
// where only a carriage return or an absolute position is sure; row -1
// when not known at all.
struct Head {
  int row = 0;
  int column = 0;
  bool known() const { return row >= 0; }
};

// Every move the vocabulary has from one place to another: an absolute
// position; or (after an optional CR) a vertical part (LFs, CUD, CUU, VPA)
// and a horizontal part (CUF, CUB, BSs, CHA). The cheapest, with its bytes.
std::string cheapestMove(Head from, int row, int column, bool absolute) {
  std::string best;
  terminal::appendCursorPosition(row, column, best);
  if (!from.known()) return best;
  if (from.column == column && from.row == row) return "";
  const int down = row - from.row;
  std::vector<std::string> verticals{""};
  if (down > 0) {
    verticals = {std::string(static_cast<std::size_t>(down), '\n'), ""};
    terminal::appendCursorStep(terminal::CursorStep::Down, down, verticals[1]);
  } else if (down < 0) {
    verticals = {""};
    terminal::appendCursorStep(terminal::CursorStep::Up, -down, verticals[0]);
  }
  if (down != 0 && absolute) verticals.push_back(counted(row + 1, 'd'));
  // Across from a known column, from the first after a CR, or the column
  // alone.
  for (int start : {from.column, 0, -2}) {
    if (start == -1 || (start == -2 && !absolute)) continue;
    std::vector<std::string> horizontals{""};
    if (start == -2) {
      horizontals = {counted(column + 1, 'G')};
    } else {
      const int across = column - start;
      if (across > 0) {
        horizontals = {""};
        terminal::appendCursorStep(terminal::CursorStep::Forward, across, horizontals[0]);
      } else if (across < 0) {
        horizontals = {std::string(static_cast<std::size_t>(-across), '\b'), ""};
        terminal::appendCursorStep(terminal::CursorStep::Back, -across, horizontals[1]);
      }
    }
    const std::string prefix = start == 0 && from.column != 0 ? "\r" : "";
    for (const auto& v : verticals) {
      for (const auto& h : horizontals) {
        const std::string way = prefix + v + h;
        if (way.size() < best.size()) best = way;
      }
    }
  }
  return best;
}

int moveLength(Head from, int row, int column, bool absolute) {
  if (!from.known()) return terminal::cursorPositionLength(row, column);
  // Memoised on the 26 x 81 x 25 x 80 places, for each vocabulary.
  static std::array<std::vector<int>, 2> memo{std::vector<int>(static_cast<std::size_t>(26 * 81 * 25 * 80), -1),
                                              std::vector<int>(static_cast<std::size_t>(26 * 81 * 25 * 80), -1)};
  const std::size_t key =
      ((static_cast<std::size_t>(from.row) * 81 + static_cast<std::size_t>(from.column + 1)) * 25 +
       static_cast<std::size_t>(row)) * 80 + static_cast<std::size_t>(column);
  int& m = memo[absolute ? 1 : 0][key];
  if (m < 0) m = static_cast<int>(cheapestMove(from, row, column, absolute).size());
  return m;
}

Head after(int row, int column) { return Head{row, column + 1 >= ScreenColumns ? -1 : column + 1}; }

struct Problem {
  const ScreenCells* want = nullptr;
  std::vector<std::vector<bool>> right;  // [row][column] shows right already
  Head head;                             // row -1: not known
  int pen = UnknownPen;
  Ops ops;
};

// What a plan writes, in order: a cell, or from a cell a repeat of its
// glyph, an erase of so many characters or of the rest of the row.
struct Write {
  enum Kind { Glyph, Repeat, EraseCharacters, EraseRow };
  int row, column, pen;
  Kind kind = Glyph;
  int count = 0;  // the cells repeated after the first, or erased
};

struct Plan {
  std::string bytes;
  Head head;
  int pen = UnknownPen;
  bool moved = false;  // anything but glyphs written where the cursor stood
};

std::string glyphBytes(const ScreenCells& want, int row, int column) {
  return std::string(pc::cp437Glyph(want[row][column].ch));
}

// Bytes of a list of writes from the problem's start.
Plan emit(const Problem& p, const std::vector<Write>& writes) {
  Plan plan;
  Head head = p.head;
  int pen = p.pen;
  for (const Write& w : writes) {
    if (!head.known() || head.row != w.row || head.column != w.column) {
      plan.bytes += cheapestMove(head, w.row, w.column, p.ops.absolute);
      plan.moved = true;
    }
    if (w.pen != pen) appendPenChange(pen, w.pen, plan.bytes);
    pen = w.pen;
    switch (w.kind) {
      case Write::Glyph:
        plan.bytes += glyphBytes(*p.want, w.row, w.column);
        head = after(w.row, w.column);
        break;
      case Write::Repeat:
        plan.bytes += glyphBytes(*p.want, w.row, w.column) + counted(w.count, 'b');
        head = after(w.row, w.column + w.count);
        break;
      case Write::EraseCharacters:
        plan.bytes += counted(w.count, 'X');
        head = Head{w.row, w.column};
        plan.moved = true;
        break;
      case Write::EraseRow:
        plan.bytes += "\x1b[K";
        head = Head{w.row, w.column};
        plan.moved = true;
        break;
    }
  }
  plan.head = head;
  plan.pen = pen;
  return plan;
}

// Row by row, left to right, by dynamic programming over the cells that
// must change and the pen after each: each is reached by a move to it or
// to a few cells before it that are written again, and written on its own,
// as the first of a repeat, or as the first of an erase, in every pen that
// shows it right. Each state keeps the cheapest way's place of the cursor.
std::vector<Write> searchInRowOrder(const Problem& p, int endRow, int endColumn, bool placeCursor) {
  const ScreenCells& want = *p.want;
  struct Target {
    int row, column;
  };
  std::vector<Target> targets;
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < ScreenColumns; ++c)
      if (!p.right[r][c]) targets.push_back({r, c});
  const std::size_t cells = targets.size();
  // The cursor's place at the end is a last target that writes nothing.
  if (placeCursor) targets.push_back({endRow, endColumn});
  const std::size_t n = targets.size();
  if (n == 0) return {};
  constexpr int MaxRewrite = 4;  // a glyph is a byte at least: more never beats a CUF

  // What one step of the search writes: cells one by one from `column`
  // in `pens`, or one repeat or erase.
  struct Writes {
    Write::Kind kind = Write::Glyph;
    int row = 0, column = 0, count = 0;
    int pens = 0;
    std::array<int, MaxRewrite + 1> pen{};
  };
  struct State {
    int cost = Infinite;
    Head head;
    int previous = -1;  // the state before: index * (Pens + 1) + pen, or -1 for the start
    Writes writes;
  };
  const std::size_t width = Pens + 1;
  std::vector<State> states(n * width);
  State start;
  start.cost = 0;
  start.head = p.head;
  // The last target in the same row at or before a column.
  auto lastTargetUpTo = [&](std::size_t from, int row, int column) {
    std::size_t j = from;
    while (j + 1 < cells && targets[j + 1].row == row && targets[j + 1].column <= column) ++j;
    return j;
  };
  auto offer = [&](std::size_t index, int pen, int cost, Head head, int previous, const Writes& writes) {
    State& st = states[index * width + static_cast<std::size_t>(pen)];
    if (cost >= st.cost) return;
    st.cost = cost;
    st.head = head;
    st.previous = previous;
    st.writes = writes;
  };

  for (std::size_t i = 0; i < n; ++i) {
    const Target t = targets[i];
    const bool writesTarget = i < cells;
    // The states the step to target i starts from.
    std::vector<std::pair<const State*, int>> from;
    if (i == 0) {
      from.push_back({&start, -1});
    } else {
      for (int pen = 0; pen <= Pens; ++pen) {
        const State& st = states[(i - 1) * width + static_cast<std::size_t>(pen)];
        if (st.cost < Infinite) from.push_back({&st, static_cast<int>((i - 1) * width) + pen});
      }
    }
    auto penOfState = [&](int id) { return id < 0 ? p.pen : id % static_cast<int>(width); };
    if (!writesTarget) {
      for (const auto& [st, id] : from) {
        const int pen = penOfState(id);
        offer(i, pen, st->cost + moveLength(st->head, t.row, t.column, p.ops.absolute), Head{t.row, t.column}, id,
              Writes{});
      }
      continue;
    }
    // The cheapest entry to (t.row, column) in each pen, from every state.
    auto entries = [&](int column) {
      std::vector<std::pair<int, int>> best(width, {Infinite, -1});  // cost, state id; by pen
      for (const auto& [st, id] : from) {
        const int move = moveLength(st->head, t.row, column, p.ops.absolute);
        const int pen = penOfState(id);
        const int cost = st->cost + move;
        if (cost < best[static_cast<std::size_t>(pen)].first) best[static_cast<std::size_t>(pen)] = {cost, id};
      }
      return best;
    };
    // Written one by one, after up to MaxRewrite cells before it.
    for (int landing = 0; landing <= std::min(MaxRewrite, t.column); ++landing) {
      const int land = t.column - landing;
      const auto entry = entries(land);
      struct Path {
        int pen, cost, id;
        std::vector<int> pens;
      };
      std::vector<Path> layer;
      for (int pen = 0; pen <= Pens; ++pen) {
        const auto& [cost, id] = entry[static_cast<std::size_t>(pen)];
        if (cost < Infinite) layer.push_back({pen, cost, id, {}});
      }
      for (int k = 0; k <= landing; ++k) {
        const ScreenCell& cell = want[t.row][land + k];
        const int glyph = static_cast<int>(pc::cp437Glyph(cell.ch).size());
        std::vector<Path> next;
        for (int pen : pensFor(cell)) {
          const Path* bestFrom = nullptr;
          int bestCost = Infinite;
          for (const Path& path : layer) {
            const int cost = path.cost + changeLength(path.pen, pen) + glyph;
            if (cost < bestCost) {
              bestCost = cost;
              bestFrom = &path;
            }
          }
          Path n{pen, bestCost, bestFrom->id, bestFrom->pens};
          n.pens.push_back(pen);
          next.push_back(std::move(n));
        }
        layer = std::move(next);
      }
      for (const Path& path : layer) {
        Writes writes{Write::Glyph, t.row, land, 0, static_cast<int>(path.pens.size()), {}};
        std::copy(path.pens.begin(), path.pens.end(), writes.pen.begin());
        offer(i, path.pen, path.cost, after(t.row, t.column), path.id, writes);
      }
    }
    const ScreenCell& cell = want[t.row][t.column];
    const bool blank = isBlank(cell.ch);
    if (!p.ops.rep && !p.ops.ech && !p.ops.eraseRow) continue;
    const auto entry = entries(t.column);
    // The cells from the target that a repeat of its glyph in a pen, or an
    // erase in a background, leaves right.
    for (int pen : pensFor(cell)) {
      int cost = Infinite;
      int id = -1;
      for (int q = 0; q <= Pens; ++q) {
        const auto& e = entry[static_cast<std::size_t>(q)];
        if (e.first < Infinite && e.first + changeLength(q, pen) < cost) {
          cost = e.first + changeLength(q, pen);
          id = e.second;
        }
      }
      if (cost >= Infinite) continue;
      const int glyph = static_cast<int>(pc::cp437Glyph(cell.ch).size());
      // Only an ASCII glyph is repeated, as the renderer does: tmux
      // repeats nothing after a glyph of more bytes.
      if (p.ops.rep && glyph == 1) {
        for (int end = t.column + 1; end < ScreenColumns; ++end) {
          const ScreenCell& next = want[t.row][end];
          const bool same = blank ? isBlank(next.ch) && (next.back & 7) == (pen / 2) % 8
                                  : next.ch == cell.ch && penOf(next) == pen;
          if (!same) break;
          const int count = end - t.column;
          offer(lastTargetUpTo(i, t.row, end), pen, cost + glyph + static_cast<int>(counted(count, 'b').size()),
                after(t.row, end), id, Writes{Write::Repeat, t.row, t.column, count, 1, {pen}});
        }
      }
      if (!blank || (pen & 1) != 0) continue;
      int end = t.column;
      while (end + 1 < ScreenColumns && isBlank(want[t.row][end + 1].ch) &&
             (want[t.row][end + 1].back & 7) == (pen / 2) % 8)
        ++end;
      if (p.ops.ech) {
        for (int last = t.column; last <= end; ++last) {
          const int count = last - t.column + 1;
          offer(lastTargetUpTo(i, t.row, last), pen, cost + static_cast<int>(counted(count, 'X').size()),
                Head{t.row, t.column}, id, Writes{Write::EraseCharacters, t.row, t.column, count, 1, {pen}});
        }
      }
      if (p.ops.eraseRow && end == ScreenColumns - 1) {
        offer(lastTargetUpTo(i, t.row, end), pen, cost + 3, Head{t.row, t.column}, id,
              Writes{Write::EraseRow, t.row, t.column, 0, 1, {pen}});
      }
    }
  }
  // Walk back from the cheapest end.
  const auto endCost = [&](int pen) { return states[(n - 1) * width + static_cast<std::size_t>(pen)].cost; };
  int bestPen = 0;
  for (int q = 0; q <= Pens; ++q)
    if (endCost(q) < endCost(bestPen)) bestPen = q;
  std::vector<Write> writes;
  for (int id = static_cast<int>((n - 1) * width) + bestPen; id >= 0;) {
    const State& st = states[static_cast<std::size_t>(id)];
    const Writes& w = st.writes;
    std::vector<Write> part;
    if (w.kind == Write::Glyph) {
      for (int k = 0; k < w.pens; ++k) part.push_back({w.row, w.column + k, w.pen[static_cast<std::size_t>(k)]});
    } else {
      part.push_back({w.row, w.column, w.pen[0], w.kind, w.count});
    }
    writes.insert(writes.begin(), part.begin(), part.end());
    id = st.previous;
  }
  return writes;
}

// Every order of the runs of cells that must change (each run written from
// its left end), for steps of few runs: Held and Karp's dynamic programming
// over the runs written so far and the last one.
std::vector<Write> searchEveryOrder(const Problem& p, int endRow, int endColumn, bool placeCursor) {
  const ScreenCells& want = *p.want;
  const bool absolute = p.ops.absolute;
  struct Run {
    int row, from, to;  // to: one past the end
  };
  std::vector<Run> runs;
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenColumns; ++c) {
      if (p.right[r][c]) continue;
      // A few cells between two runs are written again rather than passed.
      if (!runs.empty() && runs.back().row == r && runs.back().to + 3 >= c) {
        runs.back().to = c + 1;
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
      cost += changeLength(pen, next);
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
    cost[std::size_t{1} << j][static_cast<std::size_t>(j)] =
        moveLength(p.head, r.row, r.from, absolute) + runCost(r, p.pen);
  }
  for (std::size_t mask = 1; mask < states; ++mask) {
    for (int last = 0; last < n; ++last) {
      const int here = cost[mask][static_cast<std::size_t>(last)];
      if (here >= Infinite) continue;
      const Run& a = runs[static_cast<std::size_t>(last)];
      for (int j = 0; j < n; ++j) {
        if (mask & (std::size_t{1} << j)) continue;
        const Run& b = runs[static_cast<std::size_t>(j)];
        const int total = here + moveLength(after(a.row, a.to - 1), b.row, b.from, absolute) + runCost(b, exitPen(a));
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
    const int end = placeCursor ? moveLength(after(a.row, a.to - 1), endRow, endColumn, absolute) : 0;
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

// The fewest bytes for one frame from the terminal as `before` shows it;
// with `unknown`, nothing it shows is taken as known.
Found fewest(const Shown& before, const CapturedFrame& f, const terminal::VtOptions& options, bool unknown) {
  const bool showCursor = f.cursorShape != CursorShape::Hidden;
  const int endRow = std::clamp(f.cursorRow, 1, ScreenRows) - 1;
  const int endColumn = std::clamp(f.cursorColumn, 1, ScreenColumns) - 1;
  const bool wasVisible = unknown || before.cursorVisible();
  const int style = f.cursorShape == CursorShape::Underline ? 4 : 2;
  const bool larger = before.rows() > ScreenRows || before.columns() > ScreenColumns;

  Problem base;
  base.want = &f.cells;
  base.ops = opsOf(options, before.columns());
  before.cursor(base.head.row, base.head.column);
  if (base.head.column >= ScreenColumns - 1) base.head.column = -1;
  const int pen = before.pen();
  base.pen = pen < 0 ? UnknownPen : pen;
  base.right.assign(ScreenRows, std::vector<bool>(ScreenColumns));
  int wrongBefore = 0;
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenColumns; ++c) {
      base.right[r][c] = !unknown && showsRight(before.at(r, c), f.cells[r][c]);
      wrongBefore += base.right[r][c] ? 0 : 1;
    }
  }
  if (unknown) {
    base.head = Head{-1, 0};
    base.pen = UnknownPen;
  }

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
        if (unknown || before.style() != style) {
          // The cursor's shape as the renderer sets it (of the same length
          // on the Linux console).
          bytes += "\x1b[" + std::to_string(style) + " q";
        }
        if (!plan.head.known() || plan.head.row != endRow || plan.head.column != endColumn) {
          std::string move = cheapestMove(plan.head, endRow, endColumn, p.ops.absolute);
          // Or the few cells up to the cursor's place written again.
          if (plan.head.known() && plan.head.row == endRow && plan.head.column >= 0 && plan.head.column < endColumn) {
            std::string rewrite;
            bool fits = plan.pen != UnknownPen;
            for (int c = plan.head.column; c < endColumn && fits; ++c) {
              const ScreenCell& cell = f.cells[endRow][c];
              fits = isBlank(cell.ch) ? (cell.back & 7) == (plan.pen / 2) % 8 : penOf(cell) == plan.pen;
              rewrite += glyphBytes(f.cells, endRow, c);
            }
            if (fits && rewrite.size() < move.size()) move = rewrite;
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
  if (!larger) consider(base, "");
  // The space around the screen, blanked in the default colours from the
  // top of the column after the screen, the cursor left below the screen.
  std::string outside = "\x1b[0m";
  if (before.columns() > ScreenColumns) {
    outside += "\x1b[;81H\x1b[K";
    for (int r = 1; r < ScreenRows; ++r) outside += "\n\x1b[K";
    outside += "\r";
  } else {
    outside += "\x1b[24H";
  }
  if (before.rows() > ScreenRows) outside += "\n\x1b[J";
  if (larger) {
    // An erase in the default colours, then every cell.
    Problem cleared = base;
    cleared.pen = UnknownPen;
    consider(cleared, "\x1b[0m\x1b[2J");
  }
  // An erase of the screen in a background may start the frame.
  if (options.eraseFillsColour && (f.cleared || wrongBefore >= 100)) {
    for (int backColour = 0; backColour < 8; ++backColour) {
      Problem erased = base;
      const int erasePen = (f.clearedTo.fore & 15) * 16 + backColour * 2;
      std::string prefix;
      appendPenChange(base.pen, erasePen, prefix);
      if (erasePen == base.pen) prefix.clear();
      prefix += "\x1b[2J";
      erased.pen = erasePen;
      if (larger) {
        prefix += outside;
        erased.pen = UnknownPen;
        erased.head = Head{ScreenRows, 0};
      }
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
  bool search;        // the fewest bytes are searched for
  const char* curses;  // the TERM ncurses draws for, or none
};

std::vector<Kind> kinds() {
  const terminal::VtOptions xterm = terminal::termOptions("xterm-256color");
  terminal::VtOptions truecolor = xterm;
  truecolor.trueColor = true;
  return {{"xterm-256color", xterm, true, "xterm-256color"},
          {"linux", terminal::termOptions("linux"), true, "linux"},
          {"screen-256color", terminal::termOptions("screen-256color"), true, "screen-256color"},
          {"COLORTERM=truecolor", truecolor, false, nullptr}};
}

struct StepFigures {
  double sent = 0;
  double fewest = 0;
  double curses = 0;
  int wrongSent = 0;
  int wrongFewest = 0;
};

// The search goes from the terminal as it was before the key to the key's
// last frame, with the clears and bells of all its frames.
CapturedFrame targetOf(const std::vector<CapturedFrame>& frames) {
  CapturedFrame target = frames.back();
  // Each frame that rang sends one bell.
  target.bells = 0;
  for (const CapturedFrame& f : frames) {
    target.cleared = target.cleared || f.cleared;
    if (f.cleared) target.clearedTo = f.clearedTo;
    if (f.bells > 0) ++target.bells;
  }
  return target;
}

// The bytes on one line, control bytes as ^ and a letter.
void show(int step, const char* what, const std::string& bytes) {
  const char* wanted = std::getenv("IRCPAINT_SHOW_STEP");
  if (!wanted || std::atoi(wanted) != step) return;
  std::string text;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x20) {
      text += '^';
      text.push_back(static_cast<char>(c + 64));
    } else {
      text.push_back(c);
    }
  }
  std::fprintf(stderr, "%s %s\n", what, text.c_str());
}

// Renders the whole session for one terminal kind, through ncurses too
// where it draws for the kind; with search, also finds the fewest bytes of
// every frame of the steps.
std::vector<StepFigures> measure(const Kind& kind, bool verbose) {
  const Session& s = session();
  std::vector<int> stepOfKey(s.frames.size(), -1);
  int resizeStep = -1;
  for (std::size_t i = 0; i < s.steps.size(); ++i) {
    for (int k : s.steps[i].keys) stepOfKey[static_cast<std::size_t>(k)] = static_cast<int>(i);
    if (s.steps[i].name == ResizeStep) resizeStep = static_cast<int>(i);
  }
  std::vector<StepFigures> figures(s.steps.size());
  terminal::VtRenderer renderer(kind.options);
  auto shown = std::make_unique<Shown>();
  std::string out;
  renderer.start(out);
  shown->feed(out);
#ifdef IRCPAINT_BENCH_CURSES
  std::unique_ptr<bench_support::CursesRenderer> curses;
  if (kind.curses) {
    curses = std::make_unique<bench_support::CursesRenderer>(kind.curses, ScreenRows, ScreenColumns);
    curses->start();
  }
#endif
  auto record = [&](int step, const CapturedFrame& target, const std::string& sent, const std::string& fewestBytes,
                    const std::string& cursesBytes) {
    StepFigures& figure = figures[static_cast<std::size_t>(step)];
    figure.sent += static_cast<double>(sent.size());
    figure.curses += static_cast<double>(cursesBytes.size());
    if (!kind.options.trueColor) figure.wrongSent += wrongCells(*shown, target.cells);
    if (verbose) {
      show(step, "SENT", sent);
      show(step, "FEWEST", fewestBytes);
      show(step, "NCURSES", cursesBytes);
    }
  };
  auto search = [&](int step, const CapturedFrame& target, bool unknown) {
    if (!kind.search) return std::string();
    const Found found = fewest(*shown, target, kind.options, unknown);
    figures[static_cast<std::size_t>(step)].fewest += static_cast<double>(found.bytes.size());
    figures[static_cast<std::size_t>(step)].wrongFewest += found.wrong;
    return found.bytes;
  };
  for (std::size_t k = 0; k < s.frames.size(); ++k) {
    const int step = stepOfKey[k];
    if (!s.frames[k].empty()) {
      const CapturedFrame target = targetOf(s.frames[k]);
      const std::string fewestBytes = step >= 0 ? search(step, target, false) : std::string();
      std::string sent;
      std::string cursesBytes;
      for (const CapturedFrame& f : s.frames[k]) {
        out.clear();
        renderer.render(f.frame(), out);
        sent += out;
#ifdef IRCPAINT_BENCH_CURSES
        if (curses) cursesBytes += curses->render(f);
#endif
      }
      // The key poll or line entry then waits for the next key.
      out.clear();
      renderer.beforeWait(out);
      sent += out;
      shown->feed(sent);
      if (step >= 0) record(step, target, sent, fewestBytes, cursesBytes);
    }
    if (static_cast<int>(k) == s.resizeAfter && resizeStep >= 0) {
      // The terminal grows and shows what it may; the editor draws again.
      CapturedFrame target = s.frames[k].back();
      target.bells = 0;
      target.cleared = false;
      shown = shown->resized(GrownRows, GrownColumns);
      const std::string fewestBytes = search(resizeStep, target, true);
      renderer.resize(GrownRows, GrownColumns);
      out.clear();
      renderer.repaint(out);
      std::string cursesBytes;
#ifdef IRCPAINT_BENCH_CURSES
      if (curses) {
        cursesBytes = curses->resize(GrownRows, GrownColumns);
        cursesBytes += curses->render(target);
      }
#endif
      shown->feed(out);
      record(resizeStep, target, out, fewestBytes, cursesBytes);
    }
  }
  for (std::size_t i = 0; i < s.steps.size(); ++i) {
    const double keys = static_cast<double>(std::max<std::size_t>(s.steps[i].keys.size(), 1));
    figures[i].sent /= keys;
    figures[i].fewest /= keys;
    figures[i].curses /= keys;
  }
  return figures;
}

void BM_FewestBytes(benchmark::State& state) {
  // ncurses writes the glyphs as UTF-8 only in a UTF-8 locale.
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "");
  const Session& s = session();
  const auto list = kinds();
  std::vector<std::vector<StepFigures>> all;
  for (auto _ : state) {
    all.clear();
    const char* shown = std::getenv("IRCPAINT_SHOW_KIND");
    const std::size_t verbose = shown ? static_cast<std::size_t>(std::atoi(shown)) : 0;
    for (std::size_t i = 0; i < list.size(); ++i) all.push_back(measure(list[i], i == verbose));
  }
  std::printf("\nBytes per step: ircpaint / fewest / ncurses");
#ifndef IRCPAINT_BENCH_CURSES
  std::printf(" (ncurses not built in: 0)");
#endif
  std::printf("\n%-46s", "step");
  for (const Kind& kind : list) std::printf(" | %-25s", kind.term);
  std::printf("\n");
  int wrong = 0;
  bool withinFewest = true;
  bool withinCurses = true;
  for (std::size_t step = 0; step < s.steps.size(); ++step) {
    std::printf("%-46s", s.steps[step].name.c_str());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const StepFigures& x = all[i][step];
      if (list[i].search) {
        std::printf(" | %6.1f %6.1f %4.2f %6.1f", x.sent, x.fewest, x.fewest > 0 ? x.sent / x.fewest : 1.0, x.curses);
      } else {
        std::printf(" | %6.1f %18s", x.sent, "");
      }
      wrong += x.wrongSent + x.wrongFewest;
    }
    std::printf("\n");
    const StepFigures& x = all[0][step];
    state.counters["ratio " + std::to_string(step)] = x.fewest > 0 ? x.sent / x.fewest : 1.0;
    withinFewest = withinFewest && x.sent <= 1.15 * x.fewest;
#ifdef IRCPAINT_BENCH_CURSES
    withinCurses = withinCurses && x.sent <= x.curses;
#endif
  }
  std::printf("cells shown wrong after a frame (sent and fewest, every kind): %d\n", wrong);
  std::printf("xterm-256color: every step at most 1.15 times the fewest: %s; never above ncurses: %s\n",
              withinFewest ? "yes" : "NO", withinCurses ? "yes" : "NO");
  state.counters["wrong"] = wrong;
}
BENCHMARK(BM_FewestBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
