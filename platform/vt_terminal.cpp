// The controlling terminal in raw mode. Signal handlers only set flags and
// wake the poll through a pipe; the terminal acts on them at its next call.
// Fatal signals restore the terminal from a prebuilt string.
#include "platform/vt_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>

#include "platform/charset.h"
#include "platform/key_decoder.h"
#include "platform/vt_render.h"

namespace platform {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers need lock-free atomics");

constexpr std::size_t RestoreCapacity = 128;

// What the signal handlers share with the open terminal (one at a time).
struct Shared {
  std::atomic<int> interrupts{0};
  std::atomic<bool> terminate{false};
  std::atomic<bool> hangup{false};
  std::atomic<bool> resized{false};
  std::atomic<bool> continued{false};
  // Raw mode is in force on a live terminal: a fatal signal must restore it.
  std::atomic<bool> rawActive{false};
  int ttyFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  termios saved{};
  // Two buffers so that a handler never reads one being rebuilt.
  char restore[2][RestoreCapacity]{};
  std::atomic<int> restoreLength[2]{0, 0};
  std::atomic<int> restoreSlot{0};
};

Shared shared;
bool terminalOpen = false;

void writeAllRaw(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void wake() {
  if (shared.wakeWrite < 0) return;
  const char byte = 0;
  if (::write(shared.wakeWrite, &byte, 1) < 0) {
    // A full pipe already wakes the poll.
  }
}

// Async-signal-safe: writes the prebuilt restore string and the saved modes.
void restoreFromHandler() {
  if (!shared.rawActive.exchange(false)) return;
  const int slot = shared.restoreSlot.load();
  const int length = shared.restoreLength[slot].load();
  writeAllRaw(shared.ttyFd, shared.restore[slot], static_cast<std::size_t>(length));
  ::tcsetattr(shared.ttyFd, TCSANOW, &shared.saved);
}

extern "C" void onFlagSignal(int signo) {
  const int savedErrno = errno;
  switch (signo) {
    case SIGINT: shared.interrupts.fetch_add(1); break;
    case SIGTERM: shared.terminate.store(true); break;
    case SIGHUP: shared.hangup.store(true); break;
    case SIGWINCH: shared.resized.store(true); break;
    case SIGCONT: shared.continued.store(true); break;
    default: break;
  }
  wake();
  errno = savedErrno;
}

// A stop request: give the terminal back while stopped; SIGCONT brings the
// raw mode and the picture back at the next terminal call.
extern "C" void onStopSignal(int) {
  const int savedErrno = errno;
  restoreFromHandler();
  ::kill(::getpid(), SIGSTOP);
  errno = savedErrno;
}

constexpr std::array<int, 5> flagSignals{SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT};
constexpr std::array<int, 16> fatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT,
                                           SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGPIPE, SIGALRM,
                                           SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

struct SavedAction {
  int signo = 0;
  struct sigaction action {};
  bool installed = false;
};
std::array<SavedAction, flagSignals.size() + fatalSignals.size() + 1> savedActions;

const struct sigaction* previousAction(int signo) {
  for (const auto& s : savedActions) {
    if (s.installed && s.signo == signo) return &s.action;
  }
  return nullptr;
}

// Restores the terminal, then lets the signal do what it did before: the
// default action, or a handler someone else had installed.
extern "C" void onFatalSignal(int signo, siginfo_t* info, void*) {
  restoreFromHandler();
  if (const struct sigaction* before = previousAction(signo)) {
    ::sigaction(signo, before, nullptr);
  } else {
    ::signal(signo, SIG_DFL);
  }
  // A fault raised by the processor repeats when the handler returns; a
  // signal sent by someone is sent again.
  const bool fault = (signo == SIGSEGV || signo == SIGBUS || signo == SIGFPE || signo == SIGILL) &&
                     info != nullptr && info->si_code > 0;
  if (!fault) ::raise(signo);
}

void installSignals() {
  std::size_t next = 0;
  auto install = [&next](int signo, struct sigaction& action, bool keepIgnored) {
    SavedAction& slot = savedActions[next++];
    slot.signo = signo;
    if (::sigaction(signo, nullptr, &slot.action) != 0) return;
    if (keepIgnored && slot.action.sa_handler == SIG_IGN && !(slot.action.sa_flags & SA_SIGINFO)) return;
    if (::sigaction(signo, &action, nullptr) == 0) slot.installed = true;
  };
  struct sigaction flag {};
  flag.sa_handler = onFlagSignal;
  sigemptyset(&flag.sa_mask);
  // Restarting keeps the file code's system calls from failing with EINTR;
  // poll and nanosleep return early all the same.
  flag.sa_flags = SA_RESTART;
  for (int signo : flagSignals) install(signo, flag, signo == SIGINT || signo == SIGHUP);

  struct sigaction fatal {};
  fatal.sa_sigaction = onFatalSignal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_SIGINFO;
  for (int signo : fatalSignals) install(signo, fatal, true);

  struct sigaction stop {};
  stop.sa_handler = onStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  install(SIGTSTP, stop, true);
}

void uninstallSignals() {
  for (auto& s : savedActions) {
    if (s.installed) ::sigaction(s.signo, &s.action, nullptr);
    s = SavedAction{};
  }
}

// Terminals known to erase in the current background colour; GNU screen
// (TERM=screen*) and the old hardware terminals do not.
bool eraseFillsColour() {
  const char* term = std::getenv("TERM");
  if (!term) return false;
  const std::string_view t = term;
  for (std::string_view kind : {"xterm", "linux", "tmux", "rxvt", "vte", "alacritty", "kitty", "foot",
                                "st-", "konsole", "gnome", "wezterm", "putty", "iterm"}) {
    if (t.substr(0, kind.size()) == kind) return true;
  }
  return false;
}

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

// Milliseconds to poll until a deadline, at least 0 and at most `limit`
// (-1: no limit).
int pollTimeout(std::optional<KeyDecoder::Time> deadline, int limit) {
  if (!deadline) return limit;
  const auto left = (*deadline - now()).count();
  const int wait = static_cast<int>(std::clamp<long long>(left, 0, 1000));
  return limit < 0 ? wait : std::min(wait, limit);
}

// Longest the main loop's key poll idles when no key comes.
constexpr int IdleMilliseconds = 10;

class VtTerminal final : public Terminal {
 public:
  VtTerminal(int fd, VtOptions options, int rows, int columns)
      : fd_(fd), raw_(rawModes(shared.saved)), renderer_(options, rows, columns), decoder_(options.charset) {
    out_.reserve(1 << 16);
  }

  // Raw mode on, handlers in, the terminal set up for drawing.
  bool open(std::string& whyNot) {
    installSignals();
    if (::tcsetattr(fd_, TCSADRAIN, &raw_) != 0) {
      whyNot = std::string("cannot put the terminal into raw mode: ") + std::strerror(errno);
      uninstallSignals();
      finished_ = true;
      return false;
    }
    publishRestore();
    shared.rawActive.store(true);
    out_.clear();
    renderer_.start(out_);
    if (!writeQuietly(out_)) {
      whyNot = "cannot write to the terminal";
      shared.rawActive.store(false);
      ::tcsetattr(fd_, TCSANOW, &shared.saved);
      uninstallSignals();
      finished_ = true;
      return false;
    }
    return true;
  }

  ~VtTerminal() override {
    if (!finished_) {
      if (state_ == State::Running && !shared.hangup.load()) {
        out_.clear();
        renderer_.restore(lastRow_, lastColumn_, out_);
        shared.rawActive.store(false);
        writeQuietly(out_);
        ::tcsetattr(fd_, TCSADRAIN, &shared.saved);
      }
      shared.rawActive.store(false);
      uninstallSignals();
    }
    // The handlers are out: nothing writes to the pipe any more.
    ::close(shared.wakeRead);
    ::close(shared.wakeWrite);
    shared.wakeRead = shared.wakeWrite = shared.ttyFd = -1;
    ::close(fd_);
    terminalOpen = false;
  }

  void present(const Frame& frame) override {
    if (gone_) return;
    checkSignals(false);
    out_.clear();
    renderer_.render(frame, out_);
    presented_ = true;
    noteCursor(frame);
    if (!out_.empty()) write(out_);
  }

  std::optional<Key> takeKey(bool wait) override {
    if (gone_) throw TerminalGone{state_ == State::Restored};
    checkSignals(true);
    if (!keys_.empty()) return popKey();
    if (!wait) {
      readInput(pollTimeout(decoder_.deadline(), IdleMilliseconds));
      settle();
      if (keys_.empty()) return std::nullopt;
      return popKey();
    }
    for (;;) {
      readInput(pollTimeout(decoder_.deadline(), -1));
      settle();
      if (!keys_.empty()) return popKey();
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
    timespec left{};
    left.tv_sec = static_cast<time_t>(length.count() / 1000);
    left.tv_nsec = static_cast<long>(length.count() % 1000) * 1000000L;
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
      if (shared.hangup.load() || shared.terminate.load()) checkSignals(false);
    }
  }

  void finish(const Frame& frame) override {
    if (finished_) return;
    finished_ = true;
    if (!gone_ && state_ == State::Running) {
      if (shared.hangup.load()) {
        state_ = State::Dead;
      } else {
        if (shared.resized.exchange(false)) {
          int rows = 0;
          int columns = 0;
          readSize(fd_, rows, columns);
          renderer_.resize(rows, columns);
        }
        out_.clear();
        renderer_.render(frame, out_);
        renderer_.restore(frame.cursorRow, frame.cursorColumn, out_);
        shared.rawActive.store(false);
        const bool written = writeQuietly(out_);
        ::tcsetattr(fd_, written ? TCSADRAIN : TCSANOW, &shared.saved);
        state_ = written ? State::Restored : State::Dead;
      }
    }
    shared.rawActive.store(false);
    uninstallSignals();
  }

 private:
  enum class State { Running, Restored, Dead };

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

  // Hang-up, end of input or an I/O error: nothing more is written, ever.
  [[noreturn]] void goneDead() {
    state_ = State::Dead;
    gone_ = true;
    shared.rawActive.store(false);
    ::tcsetattr(fd_, TCSANOW, &shared.saved);
    throw TerminalGone{false};
  }

  void checkSignals(bool repaintNow) {
    if (shared.hangup.load()) goneDead();
    if (shared.terminate.load()) {
      out_.clear();
      renderer_.restore(lastRow_, lastColumn_, out_);
      shared.rawActive.store(false);
      const bool written = writeQuietly(out_);
      ::tcsetattr(fd_, written ? TCSADRAIN : TCSANOW, &shared.saved);
      state_ = written ? State::Restored : State::Dead;
      gone_ = true;
      throw TerminalGone{written};
    }
    if (const int breaks = shared.interrupts.exchange(0); breaks > 0) {
      takeDecoded();
      for (int i = 0; i < breaks; ++i) keys_.push_back(Key{0, 0});
    }
    bool repaint = false;
    if (shared.continued.exchange(false)) {
      // Back from a stop: the shell may have changed the modes meanwhile.
      ::tcsetattr(fd_, TCSADRAIN, &raw_);
      shared.rawActive.store(true);
      renderer_.invalidate();
      out_.clear();
      renderer_.start(out_);
      write(out_);
      repaint = true;
    }
    if (shared.resized.exchange(false)) {
      int rows = 0;
      int columns = 0;
      readSize(fd_, rows, columns);
      renderer_.resize(rows, columns);
      publishRestore();
      repaint = true;
    }
    if (repaint && repaintNow && presented_) {
      out_.clear();
      renderer_.repaint(out_);
      write(out_);
    }
  }

  // Waits up to timeout ms (-1: no limit) for input; returns whether bytes
  // came from the terminal.
  bool readInput(int timeout) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {shared.wakeRead, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) return false;
      goneDead();
    }
    if (ready == 0) return false;
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (::read(shared.wakeRead, drain, sizeof drain) > 0) {
      }
    }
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
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          pollfd out{fd_, POLLOUT, 0};
          ::poll(&out, 1, 100);
          continue;
        }
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Keeps the fatal-signal restore string in step with the cursor.
  void noteCursor(const Frame& frame) {
    if (frame.cursorRow == lastRow_ && frame.cursorColumn == lastColumn_ && frame.cursorShape == lastShape_) return;
    lastRow_ = frame.cursorRow;
    lastColumn_ = frame.cursorColumn;
    lastShape_ = frame.cursorShape;
    publishRestore();
  }

  // Rebuilds the string a fatal signal writes to hand the terminal back.
  void publishRestore() {
    restoreText_.clear();
    renderer_.restoreBytes(lastRow_, lastColumn_, restoreText_);
    const int slot = 1 - shared.restoreSlot.load();
    const std::size_t length = std::min(restoreText_.size(), RestoreCapacity);
    std::memcpy(shared.restore[slot], restoreText_.data(), length);
    shared.restoreLength[slot].store(static_cast<int>(length));
    shared.restoreSlot.store(slot);
  }

  int fd_;
  termios raw_;
  VtRenderer renderer_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::string out_;
  std::string restoreText_;
  State state_ = State::Running;
  bool gone_ = false;
  bool finished_ = false;
  bool presented_ = false;
  int lastRow_ = 1;
  int lastColumn_ = 1;
  CursorShape lastShape_ = CursorShape::Hidden;
};

}  // namespace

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
  int wake[2];
  if (::pipe(wake) != 0) {
    whyNot = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  for (int end : wake) {
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
  }

  shared.interrupts.store(0);
  shared.terminate.store(false);
  shared.hangup.store(false);
  shared.resized.store(false);
  shared.continued.store(false);
  shared.rawActive.store(false);
  shared.ttyFd = fd;
  shared.wakeRead = wake[0];
  shared.wakeWrite = wake[1];
  shared.saved = saved;

  VtOptions options;
  options.trueColor = environmentSays("COLORTERM", {"truecolor", "24bit"});
  options.linuxConsole = environmentSays("TERM", {"linux"});
  options.eraseFillsColour = eraseFillsColour();
  options.charset = localeCharset();
  int rows = 0;
  int columns = 0;
  readSize(fd, rows, columns);

  auto terminal = std::make_unique<VtTerminal>(fd, options, rows, columns);
  if (!terminal->open(whyNot)) return nullptr;
  terminalOpen = true;
  return terminal;
}

}  // namespace platform
