/*
 * Runs a program on a pseudo-terminal and feeds what it writes to a libvterm screen, so that tests
 * can ask what a user would see. The constructor prepares libvterm and then start() forks the
 * program. The waits go through pump(), which polls the terminal and the process descriptor and
 * calls readMaster() for output and reap() for the exit status. readMaster() keeps the raw bytes,
 * updates the screen and lets scanModes() follow the mode switches. Output reaches the screen only
 * when something reads it, so a query shows the state as of the last read.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "pc/cp437.h"

extern char** environ;

namespace ircpaint::testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// ANSI has red in the lowest bit and blue in the highest, the PC the other way round, so bits 0
// and 2 swap: ANSI 1 (red) is PC 4, ANSI 3 (yellow) is PC 6.
constexpr std::array<int, 8> ansiToPc{0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int r, g, b;
};
// The index is the PC colour number. Entry 6 is brown, with half the green that a dark yellow
// would have.
constexpr std::array<Rgb, 16> vgaPalette{{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}


// Never negative, because poll takes a negative timeout as "wait for ever". Less than a
// millisecond left is cut to 0, and the caller's loop then polls without sleeping until the end
// has passed.
std::chrono::milliseconds remaining(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

const char hexDigits[] = "0123456789ABCDEF";

// How often a wait asks its question again when no output comes.
constexpr std::chrono::milliseconds PredicateRecheck{20};

}  // namespace

std::u32string decodeUtf8(std::string_view s) { return ircpaint::decodeUtf8(s, ircpaint::Utf8Rule::Lenient); }

// The upper eight are the lower eight plus 8: ANSI 9 gives ansiToPc[1] + 8 = 12. An index outside
// 0..15 gives -1.
int pcColourOfAnsi(int index) {
  if (index < 0 || index > 15) return -1;
  return ansiToPc[index % 8] + (index >= 8 ? 8 : 0);
}

// Takes the palette entry with the smallest squared distance; on a tie the lower index stays,
// since the comparison is strict. For example (205, 0, 0) is 1225 away from entry 4 and 16950 from
// entry 12, so it becomes 4.
int pcColourOfRgb(int red, int green, int blue) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = red - vgaPalette[i].r;
    const long dg = green - vgaPalette[i].g;
    const long db = blue - vgaPalette[i].b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// The libvterm callbacks, with access to the session.
struct PtyCallbacks {
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* s = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) s->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) s->cursorShape_ = value->number;
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<PtySession*>(user)->bells_;
    return 1;
  }
  // Answers the terminal gives (cursor reports and the like) go back to the
  // program, as a real terminal's would.
  static void output(const char* bytes, std::size_t length, void* user) {
    auto* s = static_cast<PtySession*>(user);
    // After closeMaster() there is no program to answer, but drawOver() can still feed libvterm,
    // so its answers are dropped here.
    if (s->master_ < 0) return;
    while (length > 0) {
      const ssize_t n = ::write(s->master_, bytes, length);
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      bytes += n;
      length -= static_cast<std::size_t>(n);
    }
  }
};

namespace {

const VTermScreenCallbacks screenCallbacks = {
    nullptr,                    // damage
    nullptr,                    // moverect
    nullptr,                    // movecursor
    PtyCallbacks::settermprop,  // settermprop
    PtyCallbacks::bell,         // bell
    nullptr,                    // resize
    nullptr,                    // sb_pushline
    nullptr,                    // sb_popline
};

// PC colour of a libvterm colour. Indexed colours 0..15 are the ANSI
// palette; libvterm's own RGB values for those count as the same index.
int pcColour(const VTermScreen* screen, VTermColor colour) {
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    if (colour.indexed.idx < 16) return pcColourOfAnsi(colour.indexed.idx);
    // Indexes from 16 up have no PC colour of the same number, so they are matched by their RGB
    // value.
    vterm_screen_convert_color_to_rgb(screen, &colour);
  }
  return pcColourOfRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// The fields of a termios that a program can change, as bytes to compare.
std::string termiosBytes(const termios& t) {
  // The fields are appended one by one, because padding bytes inside the struct could differ
  // between equal settings.
  std::string b;
  auto add = [&b](const auto& field) { b.append(reinterpret_cast<const char*>(&field), sizeof field); };
  add(t.c_iflag);
  add(t.c_oflag);
  add(t.c_cflag);
  add(t.c_lflag);
  add(t.c_cc);
  const speed_t in = ::cfgetispeed(&t);
  const speed_t out = ::cfgetospeed(&t);
  add(in);
  add(out);
  return b;
}

}  // namespace

PtySession::PtySession(PtyOptions options)
    : rows_(options.rows), columns_(options.columns), latin1_(options.latin1) {
  if (options.drive) {
    // A drive passed in is borrowed: it must outlive the session, and what the program wrote there
    // stays after the session ends.
    drive_ = options.drive;
  } else {
    ownDrive_ = std::make_unique<TempDrive>();
    drive_ = ownDrive_.get();
  }
  std::string pattern =
      (std::filesystem::temp_directory_path() / "ircpaint-pty-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  filesDir_ = pattern;
  stdoutPath_ = filesDir_ / "stdout";
  stderrPath_ = filesDir_ / "stderr";

  vt_ = vterm_new(rows_, columns_);
  // libvterm is fed UTF-8 in latin-1 sessions too; readMaster() converts the bytes first.
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, PtyCallbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm keeps this pointer, here and for the output callback, so the session must not move in
  // memory.
  vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
  // The reset comes after the callbacks are set, so the starting cursor properties are reported to
  // the session as well.
  vterm_screen_reset(screen_, 1);

  start(options);
}

PtySession::~PtySession() {
  // SIGKILL cannot be caught or ignored, so a program that hangs does not hang the test too. The
  // wait after it collects the process and leaves no zombie.
  if (running() && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) ::close(master_);
  if (pidfd_ >= 0) ::close(pidfd_);
  if (vt_) vterm_free(vt_);
  std::error_code ec;
  std::filesystem::remove_all(filesDir_, ec);
}

void PtySession::start(const PtyOptions& options) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> args = options.argv;
  // IRCPAINT_TEST_BINARY runs the tests against another build of the editor.
  if (args.empty()) {
    const char* other = std::getenv("IRCPAINT_TEST_BINARY");
    // An empty variable counts as unset.
    args.push_back(other && *other ? other : IRCPAINT_BINARY);
  }

  // A value of nullopt removes the variable. The test's own settings are applied last, so they can
  // replace or remove any of the defaults set here.
  std::map<std::string, std::optional<std::string>> changes;
  changes["TERM"] = options.term;
  changes["COLORTERM"] = options.colorTerm;
  changes["IRCPAINT_DRIVE_C"] = drive_->root().string();
  changes["XDG_DATA_HOME"] = (filesDir_ / "data").string();
  // Where art goes that the drive could not keep: never the user's own.
  changes["XDG_STATE_HOME"] = stateFolder().string();
  // Programs that honour these two would take them over the size of the pty, and the test runner's
  // own terminal would leak into the result.
  changes["LINES"] = std::nullopt;
  changes["COLUMNS"] = std::nullopt;
  for (const auto& [name, value] : options.environment) changes[name] = value;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    // An inherited entry that is about to be changed is left out, so no name from changes stands
    // twice in the list.
    if (!changes.contains(name)) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  // execve wants arrays of pointers that end with a null. They point into args and env, so neither
  // of those may change from here on.
  std::vector<char*> argvPointers;
  for (auto& a : args) argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);
  std::vector<char*> envPointers;
  for (auto& e : env) envPointers.push_back(e.data());
  envPointers.push_back(nullptr);

  // O_CLOEXEC closes this descriptor at exec, while the copy that dup2 makes in the child does not
  // carry the flag and stays open as standard error.
  const int errFd = ::open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int outFd = options.redirectStdout
                        ? ::open(stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                        : -1;
  if (errFd < 0 || (options.redirectStdout && outFd < 0)) {
    throw std::runtime_error("cannot create the output files");
  }

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  int slave = -1;
  // The size is given at creation, so the program finds the right one at its first query.
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Later sessions' children must not hold this terminal open.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  termios settings{};
  // Read before the fork, while the program cannot have changed anything yet. termiosAsAtStart()
  // and restoreProblems() compare with these values.
  if (::tcgetattr(slave, &settings) == 0) {
    haveStartTermios_ = true;
    startLflag_ = settings.c_lflag;
    startIflag_ = settings.c_iflag;
    startOflag_ = settings.c_oflag;
    startTermios_ = termiosBytes(settings);
  }

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(master_);
    // login_tty starts a new session, makes the slave its controlling terminal and puts it on
    // descriptors 0, 1 and 2. The two redirections must therefore come after it, or they would be
    // overwritten. Status 126 means this step failed, 127 below that execve did.
    if (::login_tty(slave) != 0) ::_exit(126);
    if (outFd >= 0) ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    // The signal mask survives exec, so a signal blocked in the test runner would stay blocked in
    // the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A test that ends the program with a fatal signal leaves no core file.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Ignored signals stay ignored across exec too, so these go back to their default action
    // whatever the test runner has set.
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTTIN, SIGTTOU, SIGCHLD}) {
      ::signal(sig, SIG_DFL);
    }
    ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
    ::_exit(127);
  }
  ::close(slave);
  ::close(errFd);
  // The parent keeps no slave descriptor either. Only so can a read on the master fail with EIO
  // once the last process on the terminal has closed it, which readMaster() takes as the end.
  if (outFd >= 0) ::close(outFd);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
  // This descriptor becomes readable when the program ends, so pump() can wait for output and for
  // the end in one poll. If the call fails, the value is -1 and pump() falls back to short polls.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
#endif
}

// A write may take only part of the bytes, so it loops until all are gone. After closeMaster() the
// keys are dropped without a test failure.
void PtySession::type(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Waiting without reading could lock both sides: a program stuck on a full output buffer
      // never gets to read its keys.
      if (errno == EAGAIN) {
        // The program is not reading yet: take its output meanwhile.
        pump(std::chrono::milliseconds(10));
        continue;
      }
      ADD_FAILURE() << "typing failed: " << std::strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads until nothing is left, which relies on the master being non-blocking: otherwise the read
// after the last chunk would hang.
void PtySession::readMaster() {
  if (master_ < 0 || masterDone_) return;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      // The bytes are kept as the program wrote them, before any latin-1 conversion.
      output_.append(buffer, static_cast<std::size_t>(n));
      if (latin1_) {
        // libvterm knows no latin-1 of its own: it gets the same characters in UTF-8.
        std::string text;
        // Latin-1 codes equal the first 256 Unicode code points: byte E9 becomes U+00E9, in UTF-8
        // the bytes C3 A9. The cast to unsigned keeps bytes from 80 up from turning negative.
        for (ssize_t i = 0; i < n; ++i) text += encodeUtf8(static_cast<unsigned char>(buffer[i]));
        vterm_input_write(vt_, text.data(), text.size());
      } else {
        vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    // EIO (or end of file): nothing holds the terminal open any more.
    masterDone_ = true;
    break;
  }
  vterm_screen_flush_damage(screen_);
  scanModes();
}

void PtySession::reap(bool block) {
  // A child can be collected only once, so nothing is asked again after its status is stored.
  if (exitStatus_ || pid_ <= 0) return;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == pid_) {
    // Death by a signal is stored the way shells report it: SIGKILL, number 9, gives 137.
    if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) exitStatus_ = 128 + WTERMSIG(status);
  }
}

// Does one round: waits at most the timeout for output or the program's end and handles what came.
// It may return early with nothing done, so callers loop and check their own condition.
void PtySession::pump(std::chrono::milliseconds timeout) {
  pollfd fds[2];
  int count = 0;
  int masterIndex = -1;
  int pidIndex = -1;
  // A terminal that has reached its end is left out, because poll would report it at once every
  // time and the callers' loops would spin.
  if (master_ >= 0 && !masterDone_) {
    masterIndex = count;
    fds[count++] = {master_, POLLIN, 0};
  }
  if (pidfd_ >= 0 && running()) {
    pidIndex = count;
    fds[count++] = {pidfd_, POLLIN, 0};
  }
  int wait = static_cast<int>(timeout.count());
  // Without a process descriptor the end of the program is polled for.
  if (pidfd_ < 0 && running() && wait > 20) wait = 20;
  // There is nothing to poll, so a short sleep keeps the caller's loop from spinning while the
  // program still runs.
  if (count == 0) {
    if (running()) ::poll(nullptr, 0, wait < 10 ? wait : 10);
    reap(false);
    return;
  }
  const int ready = ::poll(fds, static_cast<nfds_t>(count), wait);
  if (ready < 0) return;
  if (masterIndex >= 0 && fds[masterIndex].revents) readMaster();
  // The descriptor is readable only once the program has ended, so the blocking wait returns at
  // once. The second read takes output written between the first read and the end.
  if (pidIndex >= 0 && fds[pidIndex].revents) {
    reap(true);
    readMaster();
  }
  if (pidfd_ < 0) reap(false);
}

void PtySession::pumpWaiting() { pump(std::chrono::milliseconds(0)); }

// Needs both the end of the program and the end of its output, so that a wait does not give up
// while last bytes are still unread.
bool PtySession::finished() const { return !running() && (master_ < 0 || masterDone_); }

bool PtySession::waitFor(std::string_view what, const Predicate& predicate,
                         std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  pumpWaiting();
  for (;;) {
    // Asked before the deadline is checked, so a screen that came with the last pump still counts,
    // and a deadline of zero still gets one look.
    if (predicate(*this)) return true;
    if (finished() || Clock::now() >= end) break;
    // What the predicate asks may change without a byte of output (the
    // program stops, or sets the terminal's modes after its last write):
    // it is asked again at least this often.
    pump(std::min(remaining(end), PredicateRecheck));
  }
  ADD_FAILURE() << "waited " << deadline.count() << " ms for: " << what
                << (finished() ? " (the program has ended)" : "") << "\n"
                << dump();
  return false;
}

bool PtySession::waitForText(int row, int column, std::string_view utf8,
                             std::chrono::milliseconds deadline) {
  std::string what(1, '"');
  what.append(utf8).append("\" at row ").append(std::to_string(row));
  what.append(", column ").append(std::to_string(column));
  const std::string expected(utf8);
  return waitFor(
      what, [=](const PtySession& s) { return s.hasText(row, column, expected); }, deadline);
}

bool PtySession::waitForRowContaining(int row, std::string_view utf8,
                                      std::chrono::milliseconds deadline) {
  std::string what(1, '"');
  what.append(utf8).append("\" on row ").append(std::to_string(row));
  const std::string expected(utf8);
  return waitFor(
      what,
      [=](const PtySession& s) { return s.rowText(row).find(expected) != std::string::npos; },
      deadline);
}

// Keeps reading while it waits: a program whose output nobody takes can block on a full terminal
// and never end.
std::optional<int> PtySession::waitForExit(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  pumpWaiting();
  while (running() && Clock::now() < end) pump(remaining(end));
  // Take the last output too.
  if (!running()) readMaster();
  if (running()) {
    ADD_FAILURE() << "the program did not end within " << deadline.count() << " ms\n" << dump();
    return std::nullopt;
  }
  return exitStatus_;
}

// The same wait as waitForExit(), but running on is an ordinary answer here and no test failure.
// It also serves as a timed pause that keeps reading output.
bool PtySession::endsWithin(std::chrono::milliseconds time) {
  const auto end = Clock::now() + time;
  pumpWaiting();
  while (running() && Clock::now() < end) pump(remaining(end));
  if (!running()) readMaster();
  return !running();
}

// Repeats whole quiet periods until one brings no new output and finds the program asleep at its
// end. If the first period brings 40 bytes, a second one follows; if that brings none and the
// program sleeps, the result is true. A program that ends counts as quiet. The deadline is checked
// only between periods, so the call can overrun it by about one period, and a false result records
// no test failure.
bool PtySession::waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  std::size_t before = 0;
  bool busy = false;
  do {
    before = bytesWritten();
    if (endsWithin(quiet)) return true;
    // No output for the quiet time proves nothing on a loaded machine: a
    // program waiting for a processor has not finished its answer yet.
    busy = bytesWritten() == before && !asleep();
  } while ((busy || bytesWritten() != before) && Clock::now() < end);
  return bytesWritten() == before && !busy;
}

bool PtySession::asleep() const {
  // R runs or waits for a processor, D waits for a device.
  const char state = processState();
  // State 0, from a program that has ended or a state that could not be read, counts as asleep, so
  // waitForQuiet() does not wait on it.
  return state != 'R' && state != 'D';
}

void PtySession::sendSignal(int signal) {
  // The number of a collected process can be given to another one, so nothing is sent once the
  // program is known to have ended.
  if (running() && pid_ > 0) ::kill(pid_, signal);
}

void PtySession::resize(int rows, int columns) {
  if (master_ < 0) return;
  // Output already waiting was laid out for the old size, so it is drawn before the size changes.
  pumpWaiting();
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows_, columns_);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The kernel tells the program of the new size with SIGWINCH. libvterm is resized before that,
  // so the redraw meets a screen of the right size.
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) {
    ADD_FAILURE() << "resizing the terminal failed: " << std::strerror(errno);
  }
}

// Draws on the screen only: the program does not see these bytes, and they are neither kept in
// output_ nor scanned for modes.
void PtySession::drawOver(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

char PtySession::processState() const {
  if (!running() || pid_ <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(in, line);
  // The state follows the command name, which is in parentheses.
  const auto close = line.rfind(')');
  // The command name may contain a parenthesis itself, so the last one counts: in "42 (a) b) S 1"
  // the state is the S two places after it.
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

bool PtySession::stopped() const {
  const char state = processState();
  // T is a stop by a signal, t a stop by a tracer.
  return state == 'T' || state == 't';
}

bool PtySession::terminalRaw() const {
  termios now{};
  if (master_ < 0 || ::tcgetattr(master_, &now) != 0) return false;
  // Raw means that line editing, echo, signal keys, the change of CR to LF, flow control and
  // output processing are all off; one of them left on gives false.
  return (now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (now.c_iflag & (ICRNL | IXON)) == 0 &&
         (now.c_oflag & OPOST) == 0;
}

void PtySession::closeMaster() {
  if (master_ >= 0) {
    // Output not yet read would be lost with the descriptor, so it is taken first. The close then
    // hangs up the terminal, which sends SIGHUP to the program as leader of its session.
    readMaster();
    ::close(master_);
    master_ = -1;
  }
}

ShownCell PtySession::cell(int row, int column) const {
  ShownCell shown;
  // Rows and columns count from 1; a place off the screen gives a default ShownCell instead of a
  // failure.
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return shown;
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  // 0 is a cell nothing was written to, and -1 marks the right half of a wide character. Both read
  // as a space.
  shown.ch = (c.chars[0] == 0 || c.chars[0] == static_cast<uint32_t>(-1)) ? U' ' : c.chars[0];
  VTermColor fore = c.fg;
  VTermColor back = c.bg;
  if (c.attrs.reverse) std::swap(fore, back);
  // After the swap for reverse, the foreground can hold the default background and the other way
  // round, so both kinds are tested on each side.
  shown.defaultFore = VTERM_COLOR_IS_DEFAULT_FG(&fore) || VTERM_COLOR_IS_DEFAULT_BG(&fore);
  shown.defaultBack = VTERM_COLOR_IS_DEFAULT_FG(&back) || VTERM_COLOR_IS_DEFAULT_BG(&back);
  // Default colours: light grey on black, as a PC screen starts.
  shown.fore = shown.defaultFore ? (c.attrs.reverse ? 0 : 7) : pcColour(screen_, fore);
  // Reverse swaps the defaults too: a reversed cell with no colours of its own is 0 on 7, black on
  // light grey.
  shown.back = shown.defaultBack ? (c.attrs.reverse ? 7 : 0) : pcColour(screen_, back);
  shown.blink = c.attrs.blink;
  shown.bold = c.attrs.bold;
  return shown;
}

std::optional<std::uint8_t> PtySession::cp437At(int row, int column) const {
  return pc::unicodeToCp437(cell(row, column).ch);
}

std::string PtySession::rowText(int row, int from, int to) const {
  // An end of 0 or less, or past the edge, means the last column. The result is UTF-8, so a byte
  // offset in it need not match a column.
  if (to <= 0 || to > columns_) to = columns_;
  std::string text;
  for (int column = from; column <= to; ++column) text += encodeUtf8(cell(row, column).ch);
  return text;
}

std::string PtySession::cp437Row(int row, int from, int to) const {
  if (to <= 0 || to > columns_) to = columns_;
  std::string text;
  for (int column = from; column <= to; ++column) {
    const auto code = cp437At(row, column);
    // Each column gives exactly one byte, so offset 0 is column from. A character without a CP437
    // code shows as '?', the same as a real question mark.
    text.push_back(code ? static_cast<char>(*code) : '?');
  }
  return text;
}

bool PtySession::hasText(int row, int column, std::string_view utf8) const {
  const std::u32string expected = decodeUtf8(utf8);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int at = column + static_cast<int>(i);
    // Compares one code point per cell. Text that would run past the right edge does not match, as
    // it is not followed onto the next row.
    if (at > columns_ || cell(row, at).ch != expected[i]) return false;
  }
  return true;
}

bool PtySession::hasColours(int row, int column, int count, int fore, int back) const {
  for (int i = 0; i < count; ++i) {
    const ShownCell c = cell(row, column + i);
    // These are the colours after reverse, with defaults filled in, so a cell without colours of
    // its own matches 7 on 0.
    if (c.fore != fore || c.back != back) return false;
  }
  return true;
}

int PtySession::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  // libvterm counts from 0, the session from 1.
  return pos.row + 1;
}

int PtySession::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int PtySession::lastRowInUse() const {
  for (int row = rows_; row > 0; --row) {
    for (int column = 1; column <= columns_; ++column) {
      const ShownCell c = cell(row, column);
      // A space still counts as in use when it has an explicit background other than black. An
      // empty screen gives 0.
      if (c.ch != U' ' || (!c.defaultBack && c.back != 0)) return row;
    }
  }
  return 0;
}

// Checks that a shell prompt would land on a free line after the program's end; an empty result
// means no problem. With row 20 the last in use on a screen of 25, the cursor must stand at 21,1;
// on an empty screen at 1,1.
std::string PtySession::promptBelowProblems() {
  if (running()) return "the program still runs";
  const int last = lastRowInUse();
  const int row = std::min(last + 1, rows_);
  std::string problems;
  if (cursorRow() != row || cursorColumn() != 1) {
    problems += "the cursor stands at " + std::to_string(cursorRow()) + "," + std::to_string(cursorColumn()) +
                ", not at " + std::to_string(row) + ",1 below the last row in use\n";
  }
  // Plays the shell's part. It changes the screen and the cursor, so the expected row and the
  // cursor check have to come before it.
  drawOver("$ ");
  if (!hasText(row, 1, "$ ")) problems += "the prompt is not on row " + std::to_string(row) + "\n";
  if (!problems.empty()) problems += dump();
  return problems;
}

std::string PtySession::dump() const {
  std::ostringstream out;
  out << "-- terminal " << columns_ << "x" << rows_ << ", cursor at row " << cursorRow()
      << ", column " << cursorColumn() << (cursorVisible_ ? " (shown)" : " (hidden)") << ", "
      << bytesWritten() << " bytes written, " << bells_ << " bells, ";
  if (exitStatus_) out << "exit status " << *exitStatus_;
  else out << "still running";
  out << "\n-- characters | foreground | background (hex PC colours; '.' default, "
         "lower case blinks)\n";
  for (int row = 1; row <= rows_; ++row) {
    std::string fore;
    std::string back;
    for (int column = 1; column <= columns_; ++column) {
      const ShownCell c = cell(row, column);
      char f = c.defaultFore ? '.' : hexDigits[c.fore & 15];
      // Colour 12 prints as C, or as c when it blinks. Digits and the default dot have no lower
      // case, so they become '*' when they blink.
      if (c.blink && f >= 'A') f = static_cast<char>(f - 'A' + 'a');
      else if (c.blink) f = '*';
      fore.push_back(f);
      back.push_back(c.defaultBack ? '.' : hexDigits[c.back & 15]);
    }
    char number[16];
    std::snprintf(number, sizeof number, "%2d", row);
    out << number << "|" << rowText(row) << "|" << fore << "|" << back << "|\n";
  }
  const std::string err = stderrBytes();
  // Cut to 2000 bytes so that a long error output does not bury the screen picture.
  if (!err.empty()) out << "-- standard error:\n" << err.substr(0, 2000) << "\n";
  return out.str();
}

std::string PtySession::stdoutBytes() const { return readFile(stdoutPath_); }
std::string PtySession::stderrBytes() const { return readFile(stderrPath_); }

// Follows the private modes (CSI ? n h / l) and the keypad mode in the
// output, so the end state can be checked.
void PtySession::scanModes() {
  // Goes on where the last call stopped. An incomplete sequence leaves the position at its ESC, so
  // it is read again in full when more output comes: if one read ends in ESC [ ? 2 and the next
  // starts with 5 l, mode 25 is still seen going off.
  std::size_t i = scanned_;
  const std::size_t n = output_.size();
  while (i < n) {
    if (output_[i] != '\x1b') {
      ++i;
      continue;
    }
    if (i + 1 >= n) break;  // the sequence is not complete yet
    const char kind = output_[i + 1];
    if (kind == '=' || kind == '>') {
      keypadApplication_ = kind == '=';
      i += 2;
      continue;
    }
    if (kind != '[') {
      i += 2;
      continue;
    }
    std::size_t j = i + 2;
    // Parameter and intermediate bytes lie in 20..3F; the first byte outside that range is the
    // final one, which names the command.
    while (j < n && static_cast<unsigned char>(output_[j]) >= 0x20 &&
           static_cast<unsigned char>(output_[j]) < 0x40) {
      ++j;
    }
    if (j >= n) break;
    const char final = output_[j];
    const std::string params = output_.substr(i + 2, j - i - 2);
    // The cursor style command has a space before its q, which tells it from other sequences
    // ending in q. atoi stops at that space, so "4 " gives 4.
    if (final == 'q' && !params.empty() && params.back() == ' ') {
      cursorStyle_ = std::atoi(params.c_str());
    }
    // One sequence can switch several modes: ?7;25h sets both 7 and 25 on. The map keeps the last
    // state of each mode the program has touched.
    if (!params.empty() && params[0] == '?' && (final == 'h' || final == 'l')) {
      std::istringstream list(params.substr(1));
      std::string item;
      while (std::getline(list, item, ';')) {
        if (!item.empty()) privateModes_[std::atoi(item.c_str())] = final == 'h';
      }
    }
    i = j + 1;
  }
  scanned_ = i;
}

bool PtySession::termiosAsAtStart() const {
  termios now{};
  if (!haveStartTermios_ || master_ < 0 || ::tcgetattr(master_, &now) != 0) return false;
  // Compares control characters and line speeds as well, which restoreProblems() leaves out. It is
  // false too when the master is closed or the starting settings could not be read.
  return termiosBytes(now) == startTermios_;
}

// Collects what the program left changed on the terminal, joined by "; "; an empty result means
// nothing was found.
std::string PtySession::restoreProblems() const {
  std::string problems;
  auto add = [&](const std::string& p) {
    if (!problems.empty()) problems += "; ";
    problems += p;
  };
  if (!cursorVisible_) add("the cursor is left hidden");
  for (const auto& [mode, on] : privateModes_) {
    // Line wrap (7) and the visible cursor (25) are normally on, so off is the problem there.
    // Other modes should end off, except cursor blinking (12), which passes either way.
    if (mode == 7 || mode == 25) {
      if (!on) add("mode ?" + std::to_string(mode) + " left off");
    } else if (on && mode != 12) {
      add("mode ?" + std::to_string(mode) + " left on");
    }
  }
  if (keypadApplication_) add("the keypad is left in application mode");
  VTermState* state = vterm_obtain_state(vt_);
  VTermValue value{};
  // The pen holds the attributes the next character would get, so this shows the colours a shell
  // prompt would inherit.
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  const bool foreDefault = VTERM_COLOR_IS_DEFAULT_FG(&value.color);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  const bool backDefault = VTERM_COLOR_IS_DEFAULT_BG(&value.color);
  VTermValue blink{};
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  if (!foreDefault || !backDefault || blink.boolean) add("the colours are not reset");
  if (haveStartTermios_ && master_ >= 0) {
    termios now{};
    if (::tcgetattr(master_, &now) == 0) {
      const unsigned lflags = ICANON | ECHO | ISIG | IEXTEN;
      const unsigned iflags = ICRNL | IXON;
      // The masks limit the check to the bits named in the message; a change in another flag is
      // not reported here.
      if ((now.c_lflag & lflags) != (startLflag_ & lflags) ||
          (now.c_iflag & iflags) != (startIflag_ & iflags) ||
          (now.c_oflag & OPOST) != (startOflag_ & OPOST)) {
        add("the terminal settings (line editing, echo, signals) are not restored");
      }
    }
  }
  return problems;
}

}  // namespace ircpaint::testing_support
