// Starts the editor on the controlling terminal.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "core/editor.h"
#include "errors/errors.h"
#include "files/files.h"
#include "files/rescue.h"
#include "hostfs/host_file.h"
#include "process/process.h"
#include "terminal/vt_terminal.h"
#include "screen/console.h"
#include "stop/stop.h"

namespace {

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A folder of the user's desktop: $XDG_variable, else ~/.local/<under home>;
// empty without either.
std::filesystem::path userFolder(const char* variable, const char* underHome) {
  if (const char* xdg = std::getenv(variable); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / underHome;
  }
  return {};
}

// Drive C: is a host folder: IRCPAINT_DRIVE_C, else the data folder of the
// user's desktop ($XDG_DATA_HOME, or ~/.local/share) under ircpaint/drive_c.
std::filesystem::path driveFolder() {
  if (const char* drive = std::getenv("IRCPAINT_DRIVE_C"); drive && *drive) return drive;
  std::filesystem::path data = userFolder("XDG_DATA_HOME", "share");
  if (data.empty()) data = ".";
  return data / "ircpaint" / "drive_c";
}

// Art the drive cannot keep goes to the user's state folder:
// $XDG_STATE_HOME/ircpaint, else ~/.local/state/ircpaint; none without either.
std::filesystem::path rescueFallbackFolder() {
  const std::filesystem::path state = userFolder("XDG_STATE_HOME", "state");
  return state.empty() ? state : state / "ircpaint";
}

constexpr std::string_view Usage =
    "Usage: ircpaint [-h | --help | -V | --version]\n"
    "\n"
    "A full-screen editor for colour character art for IRC. It asks for the\n"
    "art's size (up to 70 x 15), then you paint with the numeric keypad:\n"
    "\n"
    "  7 8 9 4 6 1 2 3  move the brush (NumLock on)   z  pen down / up\n"
    "  + -  foreground colour    * /  background colour\n"
    "  . ,  character (0..127)   ?  type a brush character\n"
    "  a    paint mode (Normal, Color Only, Char. Only)\n"
    "  !  save (.mrc)   @  load   #  export for IRC /play (.txt)   q  quit\n"
    "\n"
    "Files live in C:\\mirc\\. Drive C: is the folder $IRCPAINT_DRIVE_C, else\n"
    "$XDG_DATA_HOME/ircpaint/drive_c (~/.local/share/ircpaint/drive_c).\n";

}  // namespace

int main(int argc, char** argv) {
  // The editor takes no file or other argument; help and version answer
  // without touching the terminal, anything else is a usage error.
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnd && (arg == "--help" || arg == "-h")) {
      writeAll(STDOUT_FILENO, Usage);
      return 0;
    }
    if (!optionsEnd && (arg == "--version" || arg == "-V")) {
      writeAll(STDOUT_FILENO, "ircpaint " IRCPAINT_VERSION "\n");
      return 0;
    }
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
      continue;
    }
    const bool option = !optionsEnd && arg.size() > 1 && arg[0] == '-';
    writeAll(STDERR_FILENO, std::string("ircpaint: ") + (option ? "unknown option '" : "unexpected argument '") +
                                std::string(arg) + "'\nTry 'ircpaint --help' for more information.\n");
    return 2;
  }
  // A closed pipe on standard output must not kill the program: the stop's
  // report is then simply lost, and the exit status stays 0.
  ::signal(SIGPIPE, SIG_IGN);

  // Without its art folder the program still runs, as with a folder that
  // went missing: saves and loads then say what is wrong.
  const std::filesystem::path drive = driveFolder();
  std::error_code ec;
  std::filesystem::create_directories(drive / "mirc", ec);
  const std::string folderProblem =
      ec ? "ircpaint: " + ircpaint::artDirectory + " (" + (drive / "mirc").string() + ") could not be made: " + ec.message() + "\n"
         : "";

  // What an earlier run that ended without its own say left behind.
  ircpaint::hostfs::removeStalePrivateFiles(drive / "mirc");
  ircpaint::hostfs::removeStalePrivateFiles(rescueFallbackFolder());

  std::string whyNot;
  auto terminal = ircpaint::terminal::openVtTerminal(whyNot);
  if (!terminal) {
    std::cerr << "ircpaint: " << whyNot << "\n";
    return 1;
  }

  ircpaint::process::Process process;
  process.terminal = terminal.get();
  process.driveRoot = drive;
  process.rescueFallback = rescueFallbackFolder();
  process.stdinIsTerminal = ::isatty(STDIN_FILENO) == 1;
  process.stdoutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  process.writeStdout = [](std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); };
  process.writeStderr = [](std::string_view bytes) { writeAll(STDERR_FILENO, bytes); };
  ircpaint::process::install(process);

  const int status = ircpaint::runProgram();
  terminal->finish(ircpaint::consoleFrame());
  terminal.reset();

  // After a hang-up standard error may be the terminal that is gone.
  const bool stderrGone = ircpaint::terminalLost() && ::isatty(STDERR_FILENO) == 1;
  if (!stderrGone) {
    writeAll(STDERR_FILENO, folderProblem);
    if (const std::string notice = ircpaint::rescueNotice(); !notice.empty()) writeAll(STDERR_FILENO, notice + "\n");
  }
  return status;
}
