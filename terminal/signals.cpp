#include "terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace ircpaint::terminal::signals {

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

}  // namespace

bool prepare(int ttyFd, const termios& saved) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return false;
  for (int end : pipeEnds) {
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  shared.interrupts.store(0);
  shared.terminate.store(false);
  shared.hangup.store(false);
  shared.resized.store(false);
  shared.continued.store(false);
  shared.rawActive.store(false);
  shared.ttyFd = ttyFd;
  shared.wakeRead = pipeEnds[0];
  shared.wakeWrite = pipeEnds[1];
  shared.saved = saved;
  return true;
}

void install() {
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

void uninstall() {
  shared.rawActive.store(false);
  for (auto& s : savedActions) {
    if (s.installed) ::sigaction(s.signo, &s.action, nullptr);
    s = SavedAction{};
  }
}

void close() {
  ::close(shared.wakeRead);
  ::close(shared.wakeWrite);
  shared.wakeRead = shared.wakeWrite = shared.ttyFd = -1;
}

int wakeFd() { return shared.wakeRead; }

void drainWake() {
  char drain[64];
  while (::read(shared.wakeRead, drain, sizeof drain) > 0) {
  }
}

const termios& savedModes() { return shared.saved; }

void setRawActive(bool active) { shared.rawActive.store(active); }

void publishRestore(std::string_view bytes) {
  const int slot = 1 - shared.restoreSlot.load();
  const std::size_t length = std::min(bytes.size(), RestoreCapacity);
  std::memcpy(shared.restore[slot], bytes.data(), length);
  shared.restoreLength[slot].store(static_cast<int>(length));
  shared.restoreSlot.store(slot);
}

bool hangupCame() { return shared.hangup.load(); }
bool terminateCame() { return shared.terminate.load(); }
int takeInterrupts() { return shared.interrupts.exchange(0); }
bool takeResize() { return shared.resized.exchange(false); }
bool takeContinue() { return shared.continued.exchange(false); }

}  // namespace ircpaint::terminal::signals
