// Converted art through a real IRC server to a real client: ngircd on a
// loopback port, irssi in a pseudo-terminal sending the art with
// "/exec -o cat FILE" or straight from the editor's drive with
// "/exec -o ircpaint-convert 'C:\mirc\NAME.mrc'", and a socket client of the
// test's own in the channel that reads the messages back into cells.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "convert/convert_support.h"
#include "outside_program.h"
#include "pc/cp437.h"
#include "support/program_run.h"
#include "support/pty_session.h"

namespace ircpaint {
namespace {

using convert::Art;
using namespace convert_test;
using Clock = std::chrono::steady_clock;

// Machines are shared and slow at times: every wait has a long deadline.
constexpr std::chrono::seconds Deadline{60};

// One IRC connection, read a line at a time.
class IrcClient {
 public:
  explicit IrcClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~IrcClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  IrcClient(const IrcClient&) = delete;
  IrcClient& operator=(const IrcClient&) = delete;

  bool connected() const { return connected_; }
  void send(const std::string& line) {
    const std::string bytes = line + "\r\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // The next line from the server without its line end, answering PINGs on
  // the way; nullopt when nothing comes within the wait.
  std::optional<std::string> line(std::chrono::milliseconds wait) {
    const auto end = Clock::now() + wait;
    for (;;) {
      const std::size_t at = buffer_.find("\r\n");
      if (at != std::string::npos) {
        std::string l = buffer_.substr(0, at);
        buffer_.erase(0, at + 2);
        if (l.rfind("PING ", 0) == 0) {
          send("PONG " + l.substr(5));
          continue;
        }
        return l;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Reads lines until one holds the text; the other lines go to `seen`.
  bool waitFor(const std::string& text, std::chrono::seconds deadline, std::vector<std::string>* seen = nullptr,
               const std::function<void()>& meanwhile = {}) {
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
      if (meanwhile) meanwhile();
      const auto l = line(std::chrono::milliseconds(50));
      if (!l) continue;
      if (seen) seen->push_back(*l);
      if (l->find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

// Art of many colours and many kinds of characters: letters, digits and
// commas right after colour codes, ♥ and ☼ (codes 3 and 15), blocks, shades
// and frame lines, blinking fores, a background of every colour.
Art colourfulArt(int width, int height, std::uint32_t seed) {
  static const int pool[] = {'A', 'z', '7', '0', ',', ' ', '_', 3, 15, 219, 220, 223, 176, 177, 178, 201, 205, 186, 196, 179, 255, 1, 2, 22};
  Art art;
  art.width = static_cast<std::int16_t>(width);
  art.height = static_cast<std::int16_t>(height);
  std::uint32_t state = seed;
  auto next = [&state](std::uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  int fore = 0, back = 0;
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      if ((x - 1) % 3 == 0) {
        fore = static_cast<int>(next(32));
        back = static_cast<int>(next(16));
      }
      art.cells.fore(x, y) = static_cast<std::int16_t>(fore);
      art.cells.back(x, y) = static_cast<std::int16_t>(back);
      art.cells.chr(x, y) = static_cast<std::int16_t>(pool[next(std::size(pool))]);
    }
  }
  return art;
}

// IRC art as channels hold it, wider than a line of IRC takes: colours
// 0..98 every few cells, bold, blocks, digits and commas after codes.
std::string wideIrcArt(int width, int height) {
  std::uint32_t state = 120;
  auto next = [&state](std::uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  const char* glyphs[] = {"\u2588", "\u2580", "\u2591", "a", "7", ",", " ", "\u00e9", "#"};
  std::string text;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (x % 2 == 0) text += "\x03" + std::to_string(next(99)) + "," + std::to_string(10 + next(89));
      if (next(10) == 0) text += "\x02";
      text += glyphs[next(std::size(glyphs))];
    }
    text += "\r\n";
  }
  return text;
}

Art smallArt() {
  Art art;
  art.width = 5;
  art.height = 2;
  const char* rows[] = {"Hi, 7", "\xDB\xB0\xCD\xBA\x03"};
  for (int y = 1; y <= 2; ++y) {
    for (int x = 1; x <= 5; ++x) {
      art.cells.fore(x, y) = static_cast<std::int16_t>(x + y * 3);
      art.cells.back(x, y) = static_cast<std::int16_t>(x * 2);
      art.cells.chr(x, y) = static_cast<std::uint8_t>(rows[y - 1][x - 1]);
    }
  }
  return art;
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ConvertRealChannel : public FilesTest {
 protected:
  // The art as an artist makes it: saved by the editor, then converted by
  // the command.
  std::string convertedArt(const Art& art, const std::string& name) {
    artWidth = art.width;
    artHeight = art.height;
    for (int y = 1; y <= art.height; ++y) {
      for (int x = 1; x <= art.width; ++x) {
        Art a = art;
        canvas.fore(x, y) = a.cells.fore(x, y);
        canvas.back(x, y) = a.cells.back(x, y);
        canvas.chr(x, y) = a.cells.chr(x, y);
      }
    }
    SaveArt(path(name + ".mrc"));
    const Converted irc = runConvert({"--to", "irc", (run.drive.mirc() / (name + ".mrc")).string()});
    EXPECT_EQ(irc.status, 0) << irc.err;
    return irc.out;
  }

  // Whether the programs are there; a missing one fails the test on CI.
  bool installed(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (!findProgram(name)) {
        if (programsRequired()) ADD_FAILURE() << name << " is not installed; tools/test-all installs it";
        return false;
      }
    }
    return true;
  }

  std::filesystem::path dir() const { return run.drive.root(); }

  // The server: loopback only, in the foreground, its files in the test's
  // folder; no PAM, ident or DNS lookups, and no penalty for the art's burst
  // of lines. Then the test's own client, in the channel.
  void startServerAndWatcher() {
    port_ = freeLoopbackPort();
    {
      std::ofstream conf(dir() / "ngircd.conf");
      conf << "[Global]\nName = irc.test\nInfo = ircpaint test server\nListen = 127.0.0.1\nPorts = " << port_
           << "\nMotdPhrase = \"test\"\nPidFile = " << (dir() / "ngircd.pid").string()
           << "\nHelpFile = " << (dir() / "help.txt").string()
           << "\n[Limits]\nMaxPenaltyTime = 0\nMaxConnectionsIP = 0\n[Options]\nPAM = no\nIdent = no\nDNS = no\n";
    }
    std::ofstream(dir() / "help.txt") << "no help\n";
    server_ = std::make_unique<Child>(
        std::vector<std::string>{findProgram("ngircd")->string(), "--nodaemon", "--config", (dir() / "ngircd.conf").string()},
        std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + dir().string()}, dir() / "ngircd.log");
    for (const auto end = Clock::now() + Deadline; Clock::now() < end && server_->running();) {
      watcher_ = std::make_unique<IrcClient>(port_);
      if (watcher_->connected()) break;
      watcher_.reset();
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, 50);  // the server is still starting: try again soon
    }
    ASSERT_TRUE(watcher_) << "ngircd does not listen:\n" << readFile(dir() / "ngircd.log");
    watcher_->send("NICK watcher");
    watcher_->send("USER watcher 0 * :watcher");
    ASSERT_TRUE(watcher_->waitFor(" 001 ", Deadline)) << readFile(dir() / "ngircd.log");
    watcher_->send("JOIN #art");
    ASSERT_TRUE(watcher_->waitFor(" 366 ", Deadline));
  }

  void TearDown() override {
    watcher_.reset();
    server_.reset();  // kills the server
    FilesTest::TearDown();
  }

  // What goes out as one file, and the cells each of its messages must show.
  struct Sent {
    std::string name;
    std::string irc;
    std::vector<std::vector<IrcCell>> want;
    bool editorArt = false;
  };

  // An editor's art, saved and converted by the command.
  Sent editorArt(const std::string& name, const Art& art) {
    Sent sent{name, convertedArt(art, name), {}, true};
    for (int y = 1; y <= art.height; ++y) {
      std::vector<IrcCell> row;
      Art a = art;
      for (int x = 1; x <= art.width; ++x) {
        row.push_back({ircOfFore(a.cells.fore(x, y)), ircOfBack(a.cells.back(x, y)),
                       pc::cp437ToUnicode(static_cast<std::uint8_t>(a.cells.chr(x, y) & 255))});
      }
      sent.want.push_back(row);
    }
    return sent;
  }

  // IRC art converted by the command; each row it warns about as over the
  // line budget is sent in parts, split where the warning says its cells
  // pass the budget, each part encoded on its own.
  static Sent ircArt(const std::string& name, const std::string& text) {
    Sent sent{name, "", {}, false};
    const std::size_t budget = 400;
    const Converted whole = runConvert({"--from", "irc", "-"}, text);
    EXPECT_EQ(whole.status, 0) << whole.err;
    for (auto row : readCells(text)) {
      std::vector<IrcCell> want;
      for (const convert::Cell& c : row) want.push_back(parsedCell(c));
      std::size_t from = 0;
      while (from < row.size()) {
        // The cells from `from` on, and how many of them lie past the budget.
        std::string line;
        std::size_t past = 0;
        auto writer = convert::ircWriter(line, budget, [&](std::size_t, const convert::IrcRowSize& size) {
          past = size.bytes > budget ? size.cellsPastBudget : 0;
        });
        const std::span<const convert::Cell> rest(row.data() + from, row.size() - from);
        writer->cells(rest);
        writer->endRow();
        const std::size_t take = rest.size() - past;
        if (past > 0) {
          line.clear();
          auto part = convert::ircWriter(line, budget);
          part->cells(rest.first(take));
          part->endRow();
        }
        sent.irc += line;
        sent.want.emplace_back(want.begin() + static_cast<std::ptrdiff_t>(from),
                               want.begin() + static_cast<std::ptrdiff_t>(from + take));
        from += take;
      }
    }
    return sent;
  }

  // Each file, converted, goes out through `send` (given the file and the
  // art's name; an editor's art is in the drive as NAME.mrc) and must come to
  // the watcher from `nick`, one message a line, cell for cell. IRC text
  // cases are only sent as their files.
  using Send = std::function<void(const std::filesystem::path& converted, const std::string& name)>;
  void expectArtArrives(const std::string& nick, const Send& send, const std::function<void()>& meanwhile,
                        const std::function<std::string()>& screen, bool withIrcText = true) {
    const std::vector<Sent> cases = {
        editorArt("small", smallArt()),
        editorArt("wide", colourfulArt(70, 15, 15)),
        ircArt("blanks", "\x03" "4,5AB   \r\n\x03" "0,12x\x03" "3,3    \r\n\x02" "b\x02\x03" "1,8  \r\n"),
        ircArt("hundred-twenty", wideIrcArt(120, 4)),
    };
    // The rows of 120 cells are over the budget: each comes in parts.
    EXPECT_GT(cases[3].want.size(), 4u);
    for (const Sent& c : cases) {
      if (!withIrcText && !c.editorArt) continue;
      SCOPED_TRACE(c.name);
      const std::filesystem::path file = dir() / (c.name + ".irc");
      std::ofstream(file, std::ios::binary) << c.irc;
      send(file, c.name);
      std::vector<std::string> rows;
      const std::string from = ":" + nick + "!";
      const std::string prefix = "PRIVMSG #art :";
      for (const auto end = Clock::now() + Deadline; rows.size() < c.want.size() && Clock::now() < end;) {
        meanwhile();
        const auto l = watcher_->line(std::chrono::milliseconds(50));
        const std::size_t at = l ? l->find(prefix) : std::string::npos;
        if (at != std::string::npos && l->rfind(from, 0) == 0) rows.push_back(l->substr(at + prefix.size()));
      }
      ASSERT_EQ(rows.size(), c.want.size()) << screen();
      for (std::size_t y = 0; y < c.want.size(); ++y) {
        const auto lines = parseIrc(rows[y]);
        ASSERT_EQ(lines.size(), 1u);
        const auto& got = lines[0];
        ASSERT_EQ(got.size(), c.want[y].size()) << "message " << y + 1 << ": " << ::testing::PrintToString(rows[y]);
        for (std::size_t x = 0; x < got.size(); ++x) {
          EXPECT_TRUE(showsAs(got[x], c.want[y][x]))
              << "message " << y + 1 << " cell " << x + 1 << ": " << shown(got[x]) << " for " << shown(c.want[y][x]);
        }
      }
    }
  }

  std::unique_ptr<testing_support::PtySession> startIrssi();
  struct Weechat startWeechat();
  void expectTheBudgetWithinTheClientsLimit(const std::string& nick, const std::function<void(const std::string&)>& type,
                                            const std::function<void()>& meanwhile);
  void expectOnlyTheArtArrives(const std::string& nick, const std::function<void(const std::string&)>& type,
                               const std::function<void()>& meanwhile, const std::function<std::string()>& screen);
  void expectArtFromIrssi(const std::function<std::string(const std::filesystem::path&, const std::string&)>& command,
                          bool withIrcText = true);

  int port_ = 0;
  std::unique_ptr<Child> server_;
  std::unique_ptr<IrcClient> watcher_;
};

#define SKIP_WITHOUT(...)                                                                  \
  if (!installed({__VA_ARGS__})) {                                                         \
    if (HasFailure()) return;                                                              \
    GTEST_SKIP() << "a program of the test is not installed (tools/test-all installs it)"; \
  }

// irssi with a home of its own and no queue for its lines, in the channel;
// its commands find ircpaint-convert on PATH and the test's drive as drive
// C:, as a user's would.
std::unique_ptr<testing_support::PtySession> ConvertRealChannel::startIrssi() {
  std::filesystem::create_directories(dir() / "irssi");
  std::ofstream(dir() / "irssi" / "config")
      << "settings = {\n  core = { real_name = \"sender\"; user_name = \"sender\"; nick = \"sender\"; };\n"
         "  \"irc/core\" = { cmd_queue_speed = \"0\"; cmds_max_at_once = \"1000\"; };\n"
         "  \"fe-common/core\" = { autolog = \"no\"; };\n};\n";
  testing_support::PtyOptions options;
  options.argv = {findProgram("irssi")->string(), "--home=" + (dir() / "irssi").string(), "--connect=127.0.0.1",
                  "--port=" + std::to_string(port_), "--nick=sender"};
  options.rows = 30;
  options.columns = 100;
  const char* pathVariable = std::getenv("PATH");
  const std::string converterFolder = std::filesystem::path(IRCPAINT_CONVERT_BINARY).parent_path().string();
  options.environment = {{"HOME", dir().string()},
                         {"LANG", "C.UTF-8"},
                         {"LC_ALL", "C.UTF-8"},
                         {"IRCPAINT_DRIVE_C", run.drive.root().string()},
                         {"PATH", converterFolder + ":" + (pathVariable ? pathVariable : "/usr/bin:/bin")}};
  auto client = std::make_unique<testing_support::PtySession>(options);
  // irssi takes commands for the server once the server has welcomed it.
  const bool welcomed = client->waitFor(
      "the server's welcome",
      [](const testing_support::PtySession& s) {
        for (int row = 1; row <= s.rows(); ++row) {
          if (s.rowText(row).find("Welcome to the Internet Relay Network") != std::string::npos) return true;
        }
        return false;
      },
      Deadline);
  if (!welcomed) return nullptr;
  client->type("/join #art\r");
  testing_support::PtySession& c = *client;
  if (!watcher_->waitFor(":sender!", Deadline, nullptr, [&c] { c.pumpWaiting(); })) {
    ADD_FAILURE() << "irssi did not join:\n" << c.dump();
    return nullptr;
  }
  return client;
}

// Each art goes out from irssi by the command typed for it (given the
// converted file and the art's name).
void ConvertRealChannel::expectArtFromIrssi(
    const std::function<std::string(const std::filesystem::path&, const std::string&)>& command, bool withIrcText) {
  ASSERT_NO_FATAL_FAILURE(startServerAndWatcher());
  const auto client = startIrssi();
  ASSERT_TRUE(client);
  expectArtArrives(
      "sender",
      [&](const std::filesystem::path& file, const std::string& name) { client->type(command(file, name) + "\r"); },
      [&client] { client->pumpWaiting(); }, [&client] { return client->dump(); }, withIrcText);
}

TEST_F(ConvertRealChannel, ArtSentFromIrssiArrivesCellForCell) {
  SKIP_WITHOUT("ngircd", "irssi");
  expectArtFromIrssi([](const std::filesystem::path& file, const std::string&) { return "/exec -o cat " + file.string(); });
}

// The way README gives: the converter run by the client on the editor's own
// name of the art, without a file of its own.
TEST_F(ConvertRealChannel, ArtSentFromIrssiStraightFromTheDrive) {
  SKIP_WITHOUT("ngircd", "irssi");
  expectArtFromIrssi(
      [](const std::filesystem::path&, const std::string& name) {
        return "/exec -o ircpaint-convert 'C:\\mirc\\" + name + ".mrc'";
      },
      false);
}

// WeeChat without a terminal, its home in the test's folder, no scripts
// and no anti-flood delay, joining the channel on its own; ircpaint-convert
// on its PATH. Lines go to it through its FIFO, as to #art's input line.
struct Weechat {
  std::unique_ptr<Child> child;
  std::filesystem::path home, fifo;
  std::string log() const { return readFile(home / "weechat.log"); }
  // Without waiting: a WeeChat that has gone fails the test instead of
  // hanging it.
  void type(const std::string& line) const {
    const std::string command = "irc.test.#art *" + line + "\n";
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
      ADD_FAILURE() << "WeeChat does not read its FIFO:\n" << log();
      return;
    }
    EXPECT_EQ(::write(fd, command.data(), command.size()), static_cast<ssize_t>(command.size()));
    ::close(fd);
  }
};

Weechat ConvertRealChannel::startWeechat() {
  Weechat w;
  w.home = dir() / "weechat";
  std::filesystem::create_directories(w.home);
  const std::string commands = "/server add test 127.0.0.1/" + std::to_string(port_) +
                               "; /set irc.server.test.nicks weesender; /set irc.server.test.autojoin #art"
                               "; /set irc.server_default.anti_flood_prio_high 0"
                               "; /set irc.server_default.anti_flood_prio_low 0; /connect test";
  const char* pathVariable = std::getenv("PATH");
  const std::string converterFolder = std::filesystem::path(IRCPAINT_CONVERT_BINARY).parent_path().string();
  w.child = std::make_unique<Child>(
      std::vector<std::string>{findProgram("weechat-headless")->string(), "--dir", w.home.string(), "--no-script", "-r",
                               commands},
      std::vector<std::string>{"PATH=" + converterFolder + ":" + std::string(pathVariable ? pathVariable : "/usr/bin:/bin"),
                               "HOME=" + dir().string(), "LANG=C.UTF-8", "IRCPAINT_DRIVE_C=" + run.drive.root().string()},
      dir() / "weechat.out");
  if (!watcher_->waitFor(":weesender!", Deadline)) {
    ADD_FAILURE() << "WeeChat did not join:\n" << w.log();
    return w;
  }
  for (const auto& entry : std::filesystem::directory_iterator(w.home)) {
    if (entry.path().filename().string().rfind("weechat_fifo_", 0) == 0) w.fifo = entry.path();
  }
  if (w.fifo.empty()) ADD_FAILURE() << "WeeChat made no FIFO:\n" << w.log();
  return w;
}

TEST_F(ConvertRealChannel, ArtSentFromWeechatArrivesCellForCell) {
  SKIP_WITHOUT("ngircd", "weechat-headless");
  ASSERT_NO_FATAL_FAILURE(startServerAndWatcher());
  const Weechat weechat = startWeechat();
  ASSERT_FALSE(HasFailure());
  expectArtArrives(
      "weesender",
      [&](const std::filesystem::path& file, const std::string&) { weechat.type("/exec -o cat " + file.string()); },
      [] {}, [&] { return weechat.log(); });
}

// IRC art the converter reads and sends itself, run by the client with -q:
// rows just within the line budget, reverse, a guessed code page, control
// codes that would warn. Each message must show the cells of the input's
// row, and nothing but the rows may come: a line typed after each art
// closes what the converter sent.
void ConvertRealChannel::expectOnlyTheArtArrives(const std::string& nick, const std::function<void(const std::string&)>& type,
                                                  const std::function<void()>& meanwhile,
                                                  const std::function<std::string()>& screen) {
  std::string reversed;
  for (int y = 0; y < 8; ++y) {
    reversed += "\x03" + std::to_string(2 + y) + "," + std::to_string(9 - y) + "ab\x16" "cd 7,\x03" "4\u2588\u2584 e";
    reversed += "\x16\x03" "11,12 f\x16\x03" "13gh\x16" " \x03" "5,6\u2591 \n";
  }
  const struct {
    const char* name;
    std::string text;
    bool warns;  // without -q
  } cases[] = {
      {"limit.irc", "\x03" "4,5" + std::string(336, 'x') + "\n\x16\x03" "4,5" + std::string(335, 'y') + "\n\x03" "3" +
                        [] {
                          std::string s;
                          for (int i = 0; i < 112; ++i) s += "\u2591";
                          return s;
                        }() + "z\n", false},
      {"reversed.irc", reversed, false},
      {"latin.txt", "\x03" "4caf\xE9 \xAB\xBB \x03" "2,8HAUST\xDCR\r\n\xA0(\xAF`\xB7.\xB8\xB8.\xB7\xB4\xAF)\r\n", true},
      {"noisy.irc", "A\x07" "B\x01\x03" "4,5C \x1b[31mD\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = run.drive.mirc() / c.name;
    std::ofstream(file, std::ios::binary) << c.text;
    const Converted loud = runConvert({file.string()});
    ASSERT_EQ(loud.status, 0) << loud.err;
    EXPECT_EQ(!loud.err.empty(), c.warns) << loud.err;
    if (std::string(c.name) == "limit.irc") {
      for (std::size_t at = 0; at < loud.out.size();) {
        const std::size_t end = loud.out.find('\n', at);
        EXPECT_GE(end - at, 335u) << "a row near the budget";
        EXPECT_LE(end - at, 340u) << "a row within the budget";
        at = end + 1;
      }
    }
    std::vector<std::vector<IrcCell>> want;
    for (const auto& row : readCells(c.text)) {
      std::vector<IrcCell> cells;
      for (const convert::Cell& cell : withoutBlankEnd(row)) cells.push_back(parsedCell(cell));
      want.push_back(cells);
    }
    type("/exec -o ircpaint-convert -q " + file.string());
    std::vector<std::string> rows;
    const std::string from = ":" + nick + "!";
    const std::string prefix = "PRIVMSG #art :";
    const std::string closing = std::string("the end of ") + c.name;
    bool typedClosing = false, closed = false;
    for (const auto end = Clock::now() + Deadline; !closed && Clock::now() < end;) {
      meanwhile();
      if (!typedClosing && rows.size() >= want.size()) {
        type(closing);
        typedClosing = true;
      }
      const auto l = watcher_->line(std::chrono::milliseconds(50));
      const std::size_t at = l ? l->find(prefix) : std::string::npos;
      if (at == std::string::npos || l->rfind(from, 0) != 0) continue;
      const std::string text = l->substr(at + prefix.size());
      if (text == closing) {
        closed = true;
      } else {
        rows.push_back(text);
      }
    }
    ASSERT_TRUE(closed) << screen();
    ASSERT_EQ(rows.size(), want.size()) << "only the art's rows: " << ::testing::PrintToString(rows);
    for (std::size_t y = 0; y < want.size(); ++y) {
      const auto lines = parseIrc(rows[y]);
      ASSERT_EQ(lines.size(), 1u);
      ASSERT_EQ(lines[0].size(), want[y].size()) << "message " << y + 1 << ": " << ::testing::PrintToString(rows[y]);
      for (std::size_t x = 0; x < want[y].size(); ++x) {
        EXPECT_TRUE(showsAs(lines[0][x], want[y][x]))
            << "message " << y + 1 << " cell " << x + 1 << ": " << shown(lines[0][x]) << " for " << shown(want[y][x]);
      }
    }
  }
}

// The client's limit, measured: rows of 380 to 479 bytes sent by the
// converter, the longest that arrives as one message. With the nick, the
// user and the channel of the test it is some 410 bytes; a nick of 30, a
// user of 10 and a channel of 40 characters take a byte each more, and
// the default line budget must still pass whole.
void ConvertRealChannel::expectTheBudgetWithinTheClientsLimit(const std::string& nick,
                                                             const std::function<void(const std::string&)>& type,
                                                             const std::function<void()>& meanwhile) {
  std::string rows;
  for (int length = 380; length < 480; ++length) {
    rows += std::to_string(length) + std::string(static_cast<std::size_t>(length - 3), 'x') + "\n";
  }
  const std::filesystem::path file = run.drive.mirc() / "lengths.irc";
  std::ofstream(file, std::ios::binary) << rows;
  type("/exec -o ircpaint-convert -q " + file.string());
  const std::string closing = "the end of the lengths";
  const std::string prefix = " PRIVMSG #art :";
  std::size_t longest = 0, userLength = 0;
  bool typedClosing = false;
  for (const auto end = Clock::now() + Deadline; Clock::now() < end;) {
    meanwhile();
    const auto l = watcher_->line(std::chrono::milliseconds(50));
    if (!l) continue;
    const std::size_t at = l->find(prefix);
    if (at == std::string::npos || l->rfind(":" + nick + "!", 0) != 0) continue;
    const std::string text = l->substr(at + prefix.size());
    if (text == closing) break;
    // The last row has begun to arrive (whole or split, its first message
    // starts with its length): the closing line comes after its last part.
    if (!typedClosing && text.rfind("479", 0) == 0) {
      type(closing);
      typedClosing = true;
    }
    userLength = l->find('@') - l->find('!') - 1;
    const std::size_t length = text.size() >= 3 ? std::strtoul(text.substr(0, 3).c_str(), nullptr, 10) : 0;
    if (length == text.size()) longest = std::max(longest, length);
  }
  ASSERT_GT(longest, 380u) << "no row arrived whole";
  EXPECT_LT(longest, 479u) << "the client split no row: its limit lies further";
  const std::size_t worst = longest - (30 - nick.size()) - (10 - userLength) - (40 - std::string("#art").size());
  EXPECT_GE(worst, 340u) << "the client sends " << longest << " bytes whole here";
}

TEST_F(ConvertRealChannel, TheDefaultBudgetIsWithinTheClientsLimit) {
  SKIP_WITHOUT("ngircd", "irssi", "weechat-headless");
  ASSERT_NO_FATAL_FAILURE(startServerAndWatcher());
  {
    const auto client = startIrssi();
    ASSERT_TRUE(client);
    expectTheBudgetWithinTheClientsLimit(
        "sender", [&](const std::string& line) { client->type(line + "\r"); }, [&client] { client->pumpWaiting(); });
  }
  const Weechat weechat = startWeechat();
  ASSERT_FALSE(HasFailure());
  expectTheBudgetWithinTheClientsLimit("weesender", [&](const std::string& line) { weechat.type(line); }, [] {});
}

TEST_F(ConvertRealChannel, OnlyTheArtArrivesFromIrssiWithQuiet) {
  SKIP_WITHOUT("ngircd", "irssi");
  ASSERT_NO_FATAL_FAILURE(startServerAndWatcher());
  const auto client = startIrssi();
  ASSERT_TRUE(client);
  expectOnlyTheArtArrives(
      "sender", [&](const std::string& line) { client->type(line + "\r"); }, [&client] { client->pumpWaiting(); },
      [&client] { return client->dump(); });
}

TEST_F(ConvertRealChannel, OnlyTheArtArrivesFromWeechatWithQuiet) {
  SKIP_WITHOUT("ngircd", "weechat-headless");
  ASSERT_NO_FATAL_FAILURE(startServerAndWatcher());
  const Weechat weechat = startWeechat();
  ASSERT_FALSE(HasFailure());
  expectOnlyTheArtArrives(
      "weesender", [&](const std::string& line) { weechat.type(line); }, [] {}, [&] { return weechat.log(); });
}

// The keys that paint everyPairArt('A') on a new art of its size: the
// brush character, then every cell in a snake, each arrived on with the pen
// down and then given its colours, so that a cell keeps the brush it is
// left with.
std::string pairPaintingKeys() {
  std::string keys;
  int fore = 0, back = 15;  // a new art's brush
  auto step = [&keys](int& value, int want, char up, char down) {
    const int d = (want - value + 16) % 16;
    keys += d <= 8 ? std::string(static_cast<std::size_t>(d), up) : std::string(static_cast<std::size_t>(16 - d), down);
    value = want;
  };
  for (int y = 1; y <= PairRows; ++y) {
    for (int i = 0; i < PairColumns; ++i) {
      const int x = y % 2 == 1 ? 1 + i : PairColumns - i;
      if (i > 0) keys += y % 2 == 1 ? '6' : '4';
      else if (y > 1) keys += '2';
      step(fore, pairFore(x, y), '+', '-');
      step(back, pairBack(x, y), '*', '/');
      if (y == 1 && i == 0) keys += 'z';
    }
  }
  return keys + 'z';
}

// The editor from its greeting to a new art of the size.
bool startNewArt(testing_support::PtySession& s, int width, int height) {
  if (!s.waitForText(12, 26, "Please be sure NumLock is on!")) return false;
  s.type("x");
  if (!s.waitForText(1, 1, "Input the width for your art:")) return false;
  s.type(std::to_string(width) + "\r");
  if (!s.waitForText(1, 1, "Input the height for your art:")) return false;
  s.type(std::to_string(height) + "\r");
  return s.waitForText(20, 1, "Brush Location");
}

// A file command of the editor: its key, its prompt, the name; the editor
// again (after the message, for an export).
bool fileCommand(testing_support::PtySession& s, std::string_view key, const std::string& name) {
  s.type(key);
  if (!s.waitForText(1, 1, "Enter File Name for")) return false;
  s.type(name + "\r");
  if (key == "#") {
    if (!s.waitForRowContaining(12, "to use art!")) return false;
    s.type("k");
  }
  return s.waitForText(20, 1, "Brush Location");
}

// The colours a pty shows for the art's cells, as PC numbers.
std::vector<std::vector<std::pair<int, int>>> shownPairs(const testing_support::PtySession& s) {
  std::vector<std::vector<std::pair<int, int>>> rows;
  for (int y = 1; y <= PairRows; ++y) {
    rows.emplace_back();
    for (int x = 1; x <= PairColumns; ++x) {
      const testing_support::ShownCell c = s.cell(y + 1, x + 1);
      rows.back().emplace_back(c.fore, c.back);
    }
  }
  return rows;
}

// The converter's IRC text of the art file, in the PC colours whose IRC
// colours its cells show, by the test's own table.
std::vector<std::vector<std::pair<int, int>>> convertedPairs(const std::vector<std::string>& args) {
  const Converted r = runConvert(args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::vector<std::pair<int, int>>> rows;
  auto pcOf = [](int irc) { return static_cast<int>(std::find(std::begin(IrcOfPc), std::end(IrcOfPc), irc) - std::begin(IrcOfPc)); };
  for (const auto& line : parseIrc(r.out)) {
    rows.emplace_back();
    for (const IrcCell& c : line) rows.back().emplace_back(pcOf(c.fore), pcOf(c.back));
  }
  return rows;
}

// Every fore on every back, painted with the editor's keys, saved, and sent
// into the channel three ways, as a user would: the art file through
// ircpaint-convert (the colours as painted), the export of ircpaint --ice
// (the same), and the export of plain ircpaint (its own map). The colours
// each cell must show are the test's own tables.
TEST_F(ConvertRealChannel, EveryPairPaintedInTheEditorArrivesInItsColours) {
  SKIP_WITHOUT("ngircd", "irssi");
  {
    testing_support::PtyOptions o;
    o.drive = &run.drive;
    testing_support::PtySession editor(o);
    ASSERT_TRUE(startNewArt(editor, PairColumns, PairRows));
    editor.type("?");
    ASSERT_TRUE(editor.waitForText(1, 1, "Enter new ASCII paintbrush:"));
    editor.type("A\r");
    ASSERT_TRUE(editor.waitForText(20, 1, "Brush Location"));
    editor.type(pairPaintingKeys());
    // The last cell is (1, 8), fore 14 on back 0, and the pen is up again.
    ASSERT_TRUE(editor.waitFor("the last cell painted", [](const testing_support::PtySession& s) {
      return s.hasText(21, 1, "X:  1 Y:  8") && s.hasText(23, 20, "Brush is Up") && s.hasColours(20, 26, 1, 14, 0);
    }));
    ASSERT_TRUE(fileCommand(editor, "!", "pairs"));
    // --colours screen is what this screen shows, cell for cell.
    const auto screen = convertedPairs({"--colours", "screen", (run.drive.mirc() / "pairs.mrc").string()});
    EXPECT_TRUE(editor.waitFor("the screen's colours", [&](const testing_support::PtySession& p) {
      return shownPairs(p) == screen;
    }));
    ASSERT_TRUE(fileCommand(editor, "#", "pairs"));
    editor.type("q");
    ASSERT_EQ(editor.waitForExit(), 0);
  }
  ASSERT_EQ(run.drive.read("pairs.mrc"), convert::toArtFile(everyPairArt('A'))) << "the keys painted another art";
  {
    testing_support::PtyOptions o;
    o.drive = &run.drive;
    o.argv = {IRCPAINT_BINARY, "--ice"};
    testing_support::PtySession editor(o);
    ASSERT_TRUE(startNewArt(editor, 1, 1));
    editor.type("@");
    ASSERT_TRUE(editor.waitForText(1, 1, "Enter File Name for"));
    editor.type("pairs\r");
    ASSERT_TRUE(editor.waitForText(1, PairColumns + 2, "\u2557"));
    // And the default is what the screen of --ice shows.
    const auto painted = convertedPairs({(run.drive.mirc() / "pairs.mrc").string()});
    EXPECT_TRUE(editor.waitFor("the colours as painted", [&](const testing_support::PtySession& p) {
      return shownPairs(p) == painted;
    }));
    ASSERT_TRUE(fileCommand(editor, "#", "icepairs"));
    editor.type("q");
    ASSERT_EQ(editor.waitForExit(), 0);
  }

  ASSERT_NO_FATAL_FAILURE(startServerAndWatcher());
  const auto client = startIrssi();
  ASSERT_TRUE(client);
  struct Way {
    const char* name;
    std::string command;
    const int* ircOf;
  };
  const Way ways[] = {
      {"ircpaint-convert", "/exec -o ircpaint-convert 'C:\\mirc\\pairs.mrc'", IrcOfPc},
      {"the export of ircpaint --ice", "/exec -o cat " + (run.drive.mirc() / "icepairs.txt").string(), IrcOfPc},
      {"the export of ircpaint", "/exec -o cat " + (run.drive.mirc() / "pairs.txt").string(), ExportIrcOfPc},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    client->type(way.command + "\r");
    std::vector<std::string> rows;
    for (const auto end = Clock::now() + Deadline; rows.size() < PairRows && Clock::now() < end;) {
      client->pumpWaiting();
      const auto l = watcher_->line(std::chrono::milliseconds(50));
      const std::string prefix = "PRIVMSG #art :";
      const std::size_t at = l ? l->find(prefix) : std::string::npos;
      if (at != std::string::npos && l->rfind(":sender!", 0) == 0) rows.push_back(l->substr(at + prefix.size()));
    }
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(PairRows)) << client->dump();
    for (int y = 1; y <= PairRows; ++y) {
      const auto lines = parseIrc(rows[static_cast<std::size_t>(y - 1)]);
      ASSERT_EQ(lines.size(), 1u);
      ASSERT_EQ(lines[0].size(), static_cast<std::size_t>(PairColumns)) << "message " << y;
      for (int x = 1; x <= PairColumns; ++x) {
        const IrcCell& got = lines[0][static_cast<std::size_t>(x - 1)];
        const IrcCell want{way.ircOf[pairFore(x, y)], way.ircOf[pairBack(x, y)], U'A'};
        EXPECT_EQ(got, want) << "cell " << x << "," << y << " (" << pairFore(x, y) << " on " << pairBack(x, y)
                             << "): " << shown(got) << " for " << shown(want);
      }
    }
  }
}

}  // namespace
}  // namespace ircpaint
