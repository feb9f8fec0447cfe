#include "terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/write_all.h"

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
  std::size_t stored = 0;
  writeAllBytes(shared.ttyFd, shared.restore[slot], static_cast<std::size_t>(length), stored);
  ::tcsetattr(shared.ttyFd, TCSANOW, &shared.saved);
}

// How the terminal answers a signal.
enum class Answer {
  // A flag of its own for the terminal's next call.
  Flag,
  // Ends the program as SIGTERM does, through the terminal's next call, so
  // that the art is kept and the terminal handed back.
  Ends,
  // A fault of the program itself, or the abort: the terminal handed back,
  // the fault rescue, then the end by the same signal (for the core dump and
  // the status the parent sees).
  Fault,
  // A stop request.
  Stop,
  // Ignored, so that the call it would interrupt fails instead.
  Ignore,
};

struct Handled {
  int signo;
  Answer answer;
  // One the process inherited as ignored stays ignored.
  bool keepIgnored;
};

// Every signal the terminal answers (the real-time ones end the program
// too). Each one whose default would end the program without a word is here.
constexpr Handled handledSignals[] = {
    {SIGINT, Answer::Flag, true},      {SIGHUP, Answer::Flag, true},     {SIGWINCH, Answer::Flag, false},
    {SIGCONT, Answer::Flag, false},
    // SIGTERM is answered even when the process inherited it as ignored.
    {SIGTERM, Answer::Ends, false},    {SIGQUIT, Answer::Ends, true},    {SIGUSR1, Answer::Ends, true},
    {SIGUSR2, Answer::Ends, true},     {SIGALRM, Answer::Ends, true},    {SIGXCPU, Answer::Ends, true},
    {SIGVTALRM, Answer::Ends, true},   {SIGPROF, Answer::Ends, true},    {SIGPIPE, Answer::Ends, true},
    {SIGPOLL, Answer::Ends, true},     {SIGPWR, Answer::Ends, true},
#ifdef SIGSTKFLT
    {SIGSTKFLT, Answer::Ends, true},
#endif
    // A write past the file size limit fails with EFBIG and is told as such.
    {SIGXFSZ, Answer::Ignore, false},
    {SIGSEGV, Answer::Fault, true},    {SIGBUS, Answer::Fault, true},    {SIGFPE, Answer::Fault, true},
    {SIGILL, Answer::Fault, true},     {SIGABRT, Answer::Fault, true},   {SIGSYS, Answer::Fault, true},
    {SIGTRAP, Answer::Fault, true},    {SIGTSTP, Answer::Stop, true},
};

bool endsTheProgram(int signo) {
  for (const Handled& h : handledSignals) {
    if (h.signo == signo) return h.answer == Answer::Ends;
  }
  return signo >= SIGRTMIN && signo <= SIGRTMAX;
}

extern "C" void onFlagSignal(int signo) {
  const int savedErrno = errno;
  switch (signo) {
    case SIGINT: shared.interrupts.fetch_add(1); break;
    case SIGHUP: shared.hangup.store(true); break;
    case SIGWINCH: shared.resized.store(true); break;
    case SIGCONT: shared.continued.store(true); break;
    default:
      if (endsTheProgram(signo)) shared.terminate.store(true);
      break;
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

// Room for every real-time signal too.
constexpr std::size_t MaxHandled = 128;

struct SavedAction {
  int signo = 0;
  struct sigaction action {};
  bool installed = false;
};
std::array<SavedAction, MaxHandled> savedActions;

const struct sigaction* previousAction(int signo) {
  for (const auto& s : savedActions) {
    if (s.installed && s.signo == signo) return &s.action;
  }
  return nullptr;
}

std::atomic<FaultRescue> faultRescue{nullptr};
static_assert(std::atomic<FaultRescue>::is_always_lock_free, "a handler reads the rescue");

// A stack of its own for the fault handler, so that even a stack overflow
// reaches it.
alignas(16) char faultStack[64 * 1024];

// Restores the terminal, keeps the art as it stands, then lets the signal
// do what it did before: the default action, or a handler someone else had
// installed (a sanitizer's).
extern "C" void onFatalSignal(int signo, siginfo_t* info, void*) {
  restoreFromHandler();
  if (const FaultRescue rescue = faultRescue.exchange(nullptr)) rescue();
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
    if (next == savedActions.size()) return;
    for (std::size_t i = 0; i < next; ++i) {
      if (savedActions[i].signo == signo) return;
    }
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

  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t own{};
    own.ss_sp = faultStack;
    own.ss_size = sizeof faultStack;
    ::sigaltstack(&own, nullptr);
  }
  struct sigaction fatal {};
  fatal.sa_sigaction = onFatalSignal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_SIGINFO | SA_ONSTACK;

  struct sigaction stop {};
  stop.sa_handler = onStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);

  for (const Handled& h : handledSignals) {
    struct sigaction* action = h.answer == Answer::Fault ? &fatal
                               : h.answer == Answer::Stop ? &stop
                               : h.answer == Answer::Ignore ? &ignore
                                                            : &flag;
    install(h.signo, *action, h.keepIgnored);
  }
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) install(signo, flag, true);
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

void setFaultRescue(FaultRescue rescue) { faultRescue.store(rescue); }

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
