// The editor in a tmux pane whose TERM says xterm-256color (tmux's
// `default-terminal xterm-256color`, a common setting): tmux repeats
// nothing after a glyph of several bytes, so the art and its frame must
// show there as stored, read back with tmux's own capture-pane. Skipped
// where tmux is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pc/cp437.h"
#include "support/program_run.h"

namespace ircpaint::testing_support {
namespace {

bool tmuxInstalled() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A tmux server of its own (its socket in the test's folder, no
// configuration read), ended with the test.
class TmuxServer {
 public:
  explicit TmuxServer(const std::filesystem::path& socket)
      : tmux_("tmux -u -S " + quoted(socket.string()) + " -f /dev/null ") {}
  ~TmuxServer() { run("kill-server"); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  bool run(const std::string& command) const { return std::system((tmux_ + command + " >/dev/null 2>&1").c_str()) == 0; }

  // The pane's text, one string a row.
  std::vector<std::string> capture() const {
    std::vector<std::string> rows;
    FILE* pipe = ::popen((tmux_ + "capture-pane -p -t ircpaint 2>/dev/null").c_str(), "r");
    if (!pipe) return rows;
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    ::pclose(pipe);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      rows.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return rows;
  }

 private:
  std::string tmux_;
};

// Each row of the art one glyph across: shades, blocks, lines, and ASCII,
// which the renderer does repeat.
constexpr int Width = 70;
constexpr int Height = 12;
constexpr std::uint8_t Glyphs[Height] = {176, 177, 178, 219, 220, 223, 205, 196, 186, 1, '#', 'x'};

std::string artFile() {
  std::string text = std::to_string(Width) + "," + std::to_string(Height) + "\r\n";
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) text += std::to_string(y % 15 + 1) + ",0," + std::to_string(Glyphs[y]) + "\r\n";
  }
  return text;
}

std::string times(std::string_view glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

// The frame's top and bottom and every art row as they must read.
std::vector<std::string> expectedRows() {
  std::vector<std::string> rows{"╔" + times("═", Width) + "╗"};
  for (std::uint8_t g : Glyphs) rows.push_back("║" + times(pc::cp437Glyph(g), Width) + "║");
  rows.push_back("╚" + times("═", Width) + "╝");
  return rows;
}

bool shows(const std::vector<std::string>& pane, const std::vector<std::string>& want) {
  if (pane.size() < want.size()) return false;
  for (std::size_t r = 0; r < want.size(); ++r) {
    if (pane[r].compare(0, want[r].size(), want[r]) != 0) return false;
  }
  return true;
}

TEST(Tmux, EqualGlyphsShowAsStoredUnderXtermTerm) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDrive drive;
  drive.write("Shades.mrc", artFile());
  const TmuxServer tmux(drive.root() / "tmux.sock");
  const std::string command = "exec env TERM=xterm-256color LC_ALL=C.UTF-8 IRCPAINT_DRIVE_C=" +
                              quoted(drive.root().string()) + " " + quoted(IRCPAINT_BINARY) + " Shades";
  ASSERT_TRUE(tmux.run("new-session -d -s ircpaint -x 80 -y 25 " + quoted(command)));
  const std::vector<std::string> want = expectedRows();
  std::vector<std::string> pane;
  std::string shown;
  // The status panel comes up too once the whole frame went out; tmux may
  // be caught halfway through it, so both are waited for.
  const auto panelShown = [&] {
    shown.clear();
    for (const std::string& row : pane) shown += row + "\n";
    return shown.find("Brush Location") != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(shows(pane = tmux.capture(), want) && panelShown()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  panelShown();
  EXPECT_TRUE(shows(pane, want)) << shown;
  EXPECT_NE(shown.find("Brush Location"), std::string::npos) << shown;
}

}  // namespace
}  // namespace ircpaint::testing_support
