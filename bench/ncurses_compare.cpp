// Bytes sent to the terminal for the common steps of the editor, through our
// renderer and through ncurses, for the very same screens: the editor is
// drawn by the real console code (a 70 x 15 art of all-different cells), each
// frame it presents is captured, then rendered both ways and counted.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#ifdef IRCPAINT_COMPARE_CHECK
#include <vterm.h>
#endif

#include "bench_editor.h"
#include "curses_renderer.h"
#include "canvas/canvas.h"
#include "core/editor.h"
#include "errors/errors.h"
#include "files/files.h"
#include "pc/cp437.h"
#include "process/process.h"
#include "terminal/vt_render.h"
#include "screen/console.h"
#include "screen/editor_screen.h"
#include "screen/message.h"

namespace {

using namespace ircpaint;
using ircpaint::terminal::ScreenCell;
using ircpaint::terminal::ScreenCells;

using bench_support::CapturedFrame;

// One step can hold several frames, since a key is followed by a second pass and both present
// under the same name; the byte counts in main are summed over all of them.
struct Step {
  std::string name;
  std::vector<CapturedFrame> frames;
};

// Keeps every frame the console presents, filed under the step being made;
// hands out the keys it was given.
class CapturingTerminal : public terminal::Terminal {
 public:
  // Files the frame under the newest step, so begin() must have run before anything is presented:
  // back() on an empty vector is undefined.
  void present(const terminal::Frame& frame) override { steps.back().frames.push_back(CapturedFrame::of(frame)); }
  // Ignores its argument and never waits: an empty queue gives nullopt at once, so a key has to be
  // queued before the code that asks for it runs.
  std::optional<terminal::Key> takeKey(bool) override {
    if (keys.empty()) return std::nullopt;
    const terminal::Key k = keys.front();
    keys.pop_front();
    return k;
  }
  bool keyWaiting() override { return !keys.empty(); }
  void discardKeys() override { keys.clear(); }
  void pause(std::chrono::milliseconds) override {}
  void finish(const terminal::Frame&) override {}

  void begin(const std::string& name) { steps.push_back(Step{name, {}}); }

  std::vector<Step> steps;
  std::deque<terminal::Key> keys;
};

using bench_support::pass;

std::vector<Step> captureSteps() {
  // Static, so the object outlives this call for any code that still holds the reference passed to
  // the set-up.
  static CapturingTerminal terminal;
  terminal.begin("first editor screen");
  bench_support::setUpAllDifferentArt(terminal);
  pass();
  terminal.begin("unchanged pass");
  pass();
  terminal.begin("cursor move \"6\"");
  pass("6");
  // The pass that takes the key is followed by one without a key, so changes that show only a pass
  // later still count towards this step.
  pass();
  terminal.begin("colour step \"+\"");
  pass("+");
  pass();
  terminal.begin("message screen");
  // Queued ahead of the call because nothing can add a key while the message is up.
  terminal.keys.push_back(terminal::Key{'x', 45});
  ShowMessage("File doesn't exist!");
  terminal.begin("editor after the message");
  pass();
  return terminal.steps;
}

// The glyph the screen shows for a code, as one wide character.
wchar_t glyphOf(std::uint8_t code) { return static_cast<wchar_t>(pc::cp437ShownCharacter(code)); }

#ifdef IRCPAINT_COMPARE_CHECK
// A terminal that the bytes go into, to check that both renderings show the
// frame.
class ShownScreen {
 public:
  ShownScreen() {
    // The screen obtained below belongs to this VTerm, so the destructor frees only vt_.
    vt_ = vterm_new(terminal::ScreenRows, terminal::ScreenColumns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~ShownScreen() { vterm_free(vt_); }
  void feed(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }
  // Cells whose glyph, colours or blink differ from the frame's.
  int differences(const ScreenCells& cells) const {
    // ANSI numbers colours with red as 1 and blue as 4, the PC the other way round, so those two
    // bits swap. Index 9 (bright red) gives 9 & 7 = 1, then 4, plus 8 for the bright half: 12.
    static const int ansiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int count = 0;
    for (int r = 0; r < terminal::ScreenRows; ++r) {
      for (int c = 0; c < terminal::ScreenColumns; ++c) {
        VTermScreenCell shown{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &shown);
        const ScreenCell& want = cells[r][c];
        const wchar_t glyph = glyphOf(want.ch);
        // A cell that nothing was written to holds 0 and counts as a space.
        const auto ch = static_cast<wchar_t>(shown.chars[0] == 0 ? U' ' : shown.chars[0]);
        auto pc = [&](const VTermColor& colour, int fallback) {
          // A direct RGB colour or an index above 15 has no PC number; the -1 passed as fallback
          // then makes the comparison fail.
          if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return fallback;
          return ansiToPc[colour.indexed.idx & 7] + (colour.indexed.idx >= 8 ? 8 : 0);
        };
        // The terminal's default colours stand for light grey (7) on black (0).
        const int fore = VTERM_COLOR_IS_DEFAULT_FG(&shown.fg) ? 7 : pc(shown.fg, -1);
        const int back = VTERM_COLOR_IS_DEFAULT_BG(&shown.bg) ? 0 : pc(shown.bg, -1);
        const bool blank = glyph == L' ' || glyph == L'\u00A0';
        const bool sameGlyph = ch == glyph || (blank && (ch == L' ' || ch == L'\u00A0'));
        // A blank's foreground cannot be seen.
        if (!sameGlyph || back != want.back || (!blank && fore != want.fore) ||
            (!blank && (shown.attrs.blink != 0) != want.blink)) {
          ++count;
        }
      }
    }
    return count;
  }

 private:
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};
#endif

}  // namespace

int main() {
  // Must precede the ncurses set-up, because ncurses takes its character encoding from the locale.
  if (!std::setlocale(LC_ALL, "C.UTF-8") && !std::setlocale(LC_ALL, "")) {
    std::fprintf(stderr, "ncurses_compare: no UTF-8 locale\n");
    return 1;
  }
  const std::vector<Step> steps = captureSteps();

  // Both as on xterm-256color.
  terminal::VtRenderer ours(terminal::termOptions("xterm-256color"));
  bench_support::CursesRenderer theirs("xterm-256color", terminal::ScreenRows, terminal::ScreenColumns);
#ifdef IRCPAINT_COMPARE_CHECK
  ShownScreen oursShown;
  ShownScreen theirsShown;
#endif

  // The set-up bytes are reported on their own line and stay out of the step totals, but the
  // checking terminals need them before the first frame.
  std::string ourStart;
  ours.start(ourStart);
  const std::string theirStart = theirs.start();
#ifdef IRCPAINT_COMPARE_CHECK
  oursShown.feed(ourStart);
  theirsShown.feed(theirStart);
  int ourWrong = 0;
  int theirWrong = 0;
#endif

  std::printf("%-28s %8s %8s %s\n", "step", "ours", "ncurses", "");
  std::printf("%-28s %8zu %8zu %s\n", "terminal setup", ourStart.size(), theirStart.size(),
              "(not a step)");
  bool within = true;
  std::size_t ourTotal = 0;
  std::size_t theirTotal = 0;
  // Both renderers live through all steps, so frames must go in the order captured: what a frame
  // costs depends on what is already on the screen.
  for (const Step& step : steps) {
    std::size_t ourBytes = 0;
    std::size_t theirBytes = 0;
    for (const CapturedFrame& f : step.frames) {
      std::string out;
      ours.render(f.frame(), out);
      const std::string theirsOut = theirs.render(f);
      ourBytes += out.size();
      theirBytes += theirsOut.size();
#ifdef IRCPAINT_COMPARE_CHECK
      oursShown.feed(out);
      theirsShown.feed(theirsOut);
      // Checked after each frame, so a cell that stays wrong over three frames adds 3.
      ourWrong += oursShown.differences(f.cells);
      theirWrong += theirsShown.differences(f.cells);
#endif
    }
    ourTotal += ourBytes;
    theirTotal += theirBytes;
    // A tie passes, and each step is judged alone: 10 against 12 and then 9 against 8 misses the
    // target, although the totals are 19 against 20.
    const bool ok = ourBytes <= theirBytes;
    within = within && ok;
    std::printf("%-28s %8zu %8zu %s\n", step.name.c_str(), ourBytes, theirBytes, ok ? "" : "ours more");
  }
  std::printf("%-28s %8zu %8zu\n", "all steps", ourTotal, theirTotal);
#ifdef IRCPAINT_COMPARE_CHECK
  std::printf("cells shown wrong after a frame: ours %d, ncurses %d\n", ourWrong, theirWrong);
  // A wrong cell in either rendering fails the run, since byte counts compare fairly only when
  // both show the same screen.
  if (ourWrong != 0 || theirWrong != 0) within = false;
#endif
  std::printf("%s\n", within ? "ours at most ncurses' bytes in every step" : "TARGET MISSED");
  // Exit status 2 means the target was missed, apart from the 1 returned when no locale could be
  // set.
  return within ? 0 : 2;
}
