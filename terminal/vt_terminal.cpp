// The controlling terminal in raw mode. It acts on the signals (see
// signals.h) at its next call, and sleeps in poll while nothing can change
// on the screen.
#include "terminal/vt_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>

#include "base/write_all.h"
#include "terminal/charset.h"
#include "terminal/key_decoder.h"
#include "terminal/signals.h"
#include "terminal/vt_render.h"

namespace ircpaint::terminal {

namespace {

bool terminalOpen = false;

void readSize(int fd, int& rows, int& columns) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    columns = ws.ws_col;
  } else {
    rows = ScreenRows;
    columns = ScreenColumns;
  }
}

termios rawModes(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool environmentSays(const char* name, std::initializer_list<std::string_view> values) {
  const char* v = std::getenv(name);
  if (!v) return false;
  const std::string_view text = v;
  return std::find(values.begin(), values.end(), text) != values.end();
}

KeyDecoder::Time now() {
  return std::chrono::duration_cast<KeyDecoder::Time>(std::chrono::steady_clock::now().time_since_epoch());
}

// Milliseconds to poll until a deadline, at least 0; -1 (no limit) without
// one.
int pollTimeout(std::optional<KeyDecoder::Time> deadline) {
  if (!deadline) return -1;
  const auto left = (*deadline - now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

class VtTerminal final : public Terminal {
 public:
  VtTerminal(int fd, VtOptions options, int rows, int columns)
      : fd_(fd), raw_(rawModes(signals::savedModes())), renderer_(options, rows, columns), decoder_(options.charset) {
    out_.reserve(1 << 16);
  }

  // Raw mode on, handlers in, the terminal set up for drawing.
  bool open(std::string& whyNot) {
    signals::install();
    if (::tcsetattr(fd_, TCSADRAIN, &raw_) != 0) {
      whyNot = std::string("cannot put the terminal into raw mode: ") + std::strerror(errno);
      signals::uninstall();
      finished_ = true;
      return false;
    }
    publishRestore();
    signals::setRawActive(true);
    out_.clear();
    renderer_.start(out_);
    if (!writeQuietly(out_)) {
      whyNot = "cannot write to the terminal";
      signals::setRawActive(false);
      ::tcsetattr(fd_, TCSANOW, &signals::savedModes());
      signals::uninstall();
      finished_ = true;
      return false;
    }
    return true;
  }

  ~VtTerminal() override {
    if (!finished_) {
      if (state_ == State::Running) {
        out_.clear();
        handBack();
      }
      signals::uninstall();
    }
    // The handlers are out: nothing writes to the pipe any more.
    signals::close();
    ::close(fd_);
    terminalOpen = false;
  }

  void present(const Frame& frame) override {
    if (gone_) return;
    checkSignals(false);
    out_.clear();
    renderer_.render(frame, out_);
    presented_ = true;
    if (!out_.empty()) {
      write(out_);
      publishRestore();
    }
  }

  std::optional<Key> takeKey(bool wait) override {
    if (gone_) throw TerminalGone{state_ == State::Restored};
    checkSignals(true);
    if (!keys_.empty()) return popKey();
    sendOwed();
    // The frame just presented already shows the last key's work, and
    // without a key every later pass draws it again: nothing can change
    // until a byte, a signal or the end of a lone ESC comes, so sleep until
    // then. Without wait one wake-up is answer enough.
    for (;;) {
      readInput(pollTimeout(decoder_.deadline()));
      settle();
      if (!keys_.empty()) return popKey();
      if (!wait) return std::nullopt;
    }
  }

  bool keyWaiting() override {
    if (gone_) return false;
    checkSignals(true);
    readAvailable();
    settle();
    return !keys_.empty();
  }

  void discardKeys() override {
    if (gone_) return;
    checkSignals(false);
    ::tcflush(fd_, TCIFLUSH);
    readAvailable();
    keys_.clear();
    decoder_.clear();
  }

  void pause(std::chrono::milliseconds length) override {
    if (gone_) return;
    checkSignals(false);
    sendOwed();
    timespec left{};
    left.tv_sec = static_cast<time_t>(length.count() / 1000);
    left.tv_nsec = static_cast<long>(length.count() % 1000) * 1000000L;
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
      if (signals::hangupCame() || signals::terminateCame()) checkSignals(false);
    }
  }

  void finish(const Frame& frame) override {
    if (finished_) return;
    finished_ = true;
    if (!gone_ && state_ == State::Running) {
      resizeStep();
      out_.clear();
      renderer_.render(frame, out_);
      handBack();
    }
    signals::uninstall();
  }

 private:
  enum class State { Running, Restored, Dead };

  // Before a sleep: what the frames put off.
  void sendOwed() {
    out_.clear();
    renderer_.beforeWait(out_);
    if (!out_.empty()) write(out_);
  }

  Key popKey() {
    const Key k = keys_.front();
    keys_.pop_front();
    return k;
  }

  void takeDecoded() {
    while (auto k = decoder_.take()) keys_.push_back(*k);
  }

  // After a poll: resolve what timed out and act on the signals that came.
  void settle() {
    decoder_.advance(now());
    takeDecoded();
    checkSignals(true);
  }

  // Gives the terminal back as it was found, the last frame left on it:
  // whatever out_ already holds, then default colours, the cursor on the
  // line below the picture and the saved modes. False when the terminal
  // could not be written to.
  bool handBack() {
    renderer_.restore(out_);
    signals::setRawActive(false);
    const bool written = writeQuietly(out_);
    ::tcsetattr(fd_, written ? TCSADRAIN : TCSANOW, &signals::savedModes());
    state_ = written ? State::Restored : State::Dead;
    return written;
  }

  // The terminal's size changed: the next frame draws everything afresh.
  bool resizeStep() {
    if (!signals::takeResize()) return false;
    int rows = 0;
    int columns = 0;
    readSize(fd_, rows, columns);
    renderer_.resize(rows, columns);
    publishRestore();
    return true;
  }

  // Hang-up, end of input or an I/O error: nothing more is written, ever.
  [[noreturn]] void goneDead() {
    state_ = State::Dead;
    gone_ = true;
    signals::setRawActive(false);
    ::tcsetattr(fd_, TCSANOW, &signals::savedModes());
    throw TerminalGone{false};
  }

  void checkSignals(bool repaintNow) {
    // A hang-up signal may come while the terminal still answers (sent from
    // another shell): it is handed back then, as for SIGTERM; a terminal
    // that is really gone refuses the write and is left alone.
    if (signals::hangupCame() || signals::terminateCame()) {
      out_.clear();
      const bool written = handBack();
      gone_ = true;
      throw TerminalGone{written};
    }
    if (const int breaks = signals::takeInterrupts(); breaks > 0) {
      takeDecoded();
      for (int i = 0; i < breaks; ++i) keys_.push_back(Key{0, 0});
    }
    bool repaint = false;
    if (signals::takeContinue()) {
      // Back from a stop: the shell may have changed the modes meanwhile.
      ::tcsetattr(fd_, TCSADRAIN, &raw_);
      signals::setRawActive(true);
      renderer_.invalidate();
      out_.clear();
      renderer_.start(out_);
      write(out_);
      repaint = true;
    }
    if (resizeStep()) repaint = true;
    if (repaint && repaintNow && presented_) {
      out_.clear();
      renderer_.repaint(out_);
      write(out_);
    }
  }

  // Waits up to timeout ms (-1: no limit) for input; returns whether bytes
  // came from the terminal.
  bool readInput(int timeout) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) return false;
      goneDead();
    }
    if (ready == 0) return false;
    if (fds[1].revents & POLLIN) signals::drainWake();
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return false;
    char bytes[4096];
    const ssize_t got = ::read(fd_, bytes, sizeof bytes);
    if (got > 0) {
      decoder_.push(std::string_view(bytes, static_cast<std::size_t>(got)), now());
      takeDecoded();
      return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    goneDead();
  }

  // Everything the terminal has sent so far, without waiting.
  void readAvailable() {
    for (int reads = 0; reads < 256 && readInput(0); ++reads) {
    }
  }

  void write(std::string_view bytes) {
    if (!writeQuietly(bytes)) goneDead();
  }

  bool writeQuietly(std::string_view bytes) {
    if (state_ != State::Running) return false;
    std::size_t stored = 0;
    return writeAllBytes(fd_, bytes.data(), bytes.size(), stored) == 0 && stored == bytes.size();
  }

  // Rebuilds the string a fatal signal or a stop writes to hand the
  // terminal back, which follows the rows in use and the cursor's shape.
  void publishRestore() {
    restoreNext_.clear();
    renderer_.restoreBytes(restoreNext_);
    if (restoreNext_ == restoreText_) return;
    restoreText_.swap(restoreNext_);
    signals::publishRestore(restoreText_);
  }

  int fd_;
  termios raw_;
  VtRenderer renderer_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::string out_;
  std::string restoreText_;
  std::string restoreNext_;
  State state_ = State::Running;
  bool gone_ = false;
  bool finished_ = false;
  bool presented_ = false;
};

}  // namespace

std::string refusalOfTerm() {
  if (!environmentSays("TERM", {"dumb"})) return {};
  return "ircpaint needs a terminal with cursor movement and colours; TERM=dumb has neither";
}

std::unique_ptr<Terminal> openVtTerminal(std::string& whyNot) {
  if (terminalOpen) {
    whyNot = "the terminal is already open";
    return nullptr;
  }
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    whyNot = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
    return nullptr;
  }
  termios saved{};
  if (!::isatty(fd) || ::tcgetattr(fd, &saved) != 0) {
    whyNot = "/dev/tty is not a terminal";
    ::close(fd);
    return nullptr;
  }
  if (!signals::prepare(fd, saved)) {
    whyNot = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }

  const char* term = std::getenv("TERM");
  VtOptions options = termOptions(term ? term : "");
  options.trueColor = environmentSays("COLORTERM", {"truecolor", "24bit"});
  options.charset = localeCharset();
  int rows = 0;
  int columns = 0;
  readSize(fd, rows, columns);

  auto terminal = std::make_unique<VtTerminal>(fd, options, rows, columns);
  if (!terminal->open(whyNot)) return nullptr;
  terminalOpen = true;
  return terminal;
}

}  // namespace ircpaint::terminal
