// Starts the editor on the controlling terminal.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/write_all.h"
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
  std::size_t stored = 0;
  ircpaint::writeAllBytes(fd, bytes.data(), bytes.size(), stored);
}

constexpr std::string_view Usage =
    "Usage: ircpaint [--ice] [NAME]\n"
    "       ircpaint -h | --help | -V | --version\n"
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
    "$XDG_DATA_HOME/ircpaint/drive_c (~/.local/share/ircpaint/drive_c).\n"
    "\n"
    "  NAME   open that art at once, as @ loads it, without the greeting and\n"
    "         the size prompts: logo, logo.mrc or C:\\mirc\\logo.mrc. One the\n"
    "         drive cannot open is named on standard error, with status 1.\n"
    "  --ice  iCE colours: backgrounds 8..15 show bright, as a channel shows\n"
    "         them, and # writes each colour as the IRC colour that looks like\n"
    "         it (the table ircpaint-convert sends art files by). Without it the\n"
    "         screen shows backgrounds 8..15 as 0..7, as the PC did, and #\n"
    "         writes the editor's own IRC map (light grey as 14, dark grey as\n"
    "         15, red as 4, brown as 5, light red as 13).\n";

bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }
bool isVersion(std::string_view arg) { return arg == "--version" || arg == "-V"; }

// Why an argument is refused.
std::string refusalOf(std::string_view arg, bool optionsEnded) {
  if (!optionsEnded && (isHelp(arg) || isVersion(arg))) return "option '" + std::string(arg) + "' goes alone";
  const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-';
  return (option ? "unknown option '" : "unexpected argument '") + std::string(arg) + "'";
}

// What the command line asks for: help or version alone, else the options
// of a run.
struct Arguments {
  bool help = false;
  bool version = false;
  bool iceColours = false;
  // The art to open at start, as typed; empty for none.
  std::string artName;
  // Why the line is refused; empty when it is not.
  std::string refusal;
};

Arguments parseArguments(int argc, char** argv) {
  Arguments a;
  bool optionsEnd = false;
  for (int i = 1; i < argc && a.refusal.empty(); ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && arg == "--ice") {
      a.iceColours = true;
    } else if (i == 1 && isHelp(arg)) {
      a.help = true;
    } else if (i == 1 && isVersion(arg)) {
      a.version = true;
    } else if (a.artName.empty() && !arg.empty() && (optionsEnd || arg[0] != '-')) {
      a.artName = arg;
    } else {
      // "--help extra" names the argument that may not stand beside it.
      a.refusal = refusalOf(arg, optionsEnd);
    }
  }
  if (a.refusal.empty() && (a.help || a.version) && argc > 2) a.refusal = refusalOf(argv[1], false);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version answer alone, without touching the terminal; any other
  // argument beside them is a usage error.
  const Arguments arguments = parseArguments(argc, argv);
  if (!arguments.refusal.empty()) {
    writeAll(STDERR_FILENO, "ircpaint: " + arguments.refusal + "\nTry 'ircpaint --help' for more information.\n");
    return 2;
  }
  if (arguments.help) {
    writeAll(STDOUT_FILENO, Usage);
    return 0;
  }
  if (arguments.version) {
    writeAll(STDOUT_FILENO, "ircpaint " IRCPAINT_VERSION "\n");
    return 0;
  }
  // A terminal that cannot show the screen is refused before anything is
  // sent to it.
  if (const std::string refusal = ircpaint::terminal::refusalOfTerm(); !refusal.empty()) {
    writeAll(STDERR_FILENO, refusal + "\n");
    return 1;
  }
  // A closed pipe on standard output must not kill the program: the stop's
  // report is then simply lost, and the exit status stays 0.
  ::signal(SIGPIPE, SIG_IGN);

  const std::filesystem::path drive = ircpaint::process::driveFolderOfEnvironment();
  ircpaint::process::Process process;
  process.driveRoot = drive;
  // An art the drive cannot open is named before the terminal is taken.
  if (!arguments.artName.empty()) {
    ircpaint::process::install(process);
    const std::optional<ircpaint::Text> path = ircpaint::artPathOfName(arguments.artName);
    const std::optional<ircpaint::Text> problem = path ? ircpaint::artOpenProblem(*path) : ircpaint::MissingArtMessage;
    if (problem) {
      writeAll(STDERR_FILENO, "ircpaint: " + arguments.artName + ": " + *problem + "\n");
      return 1;
    }
    process.artAtStart = *path;
  }

  // Without a terminal nothing of the user's is made, not even the drive.
  std::string whyNot;
  auto terminal = ircpaint::terminal::openVtTerminal(whyNot);
  if (!terminal) {
    std::cerr << "ircpaint: " << whyNot << "\n";
    return 1;
  }

  // Without its art folder the program still runs, as with a folder that
  // went missing: saves and loads then say what is wrong.
  std::error_code ec;
  std::filesystem::create_directories(drive / "mirc", ec);
  const std::string folderProblem =
      ec ? "ircpaint: " + ircpaint::artDirectory + " (" + (drive / "mirc").string() + ") could not be made: " + ec.message() + "\n"
         : "";

  // What an earlier run that ended without its own say left behind: its
  // whole rescues get their names, the rest goes.
  const std::string earlierRescues =
      ircpaint::keepRescuesOfEarlierRuns(drive / "mirc", ircpaint::process::rescueFolderOfEnvironment());
  ircpaint::hostfs::removeStalePrivateFiles(drive / "mirc");
  ircpaint::hostfs::removeStalePrivateFiles(ircpaint::process::rescueFolderOfEnvironment());

  process.terminal = terminal.get();
  process.rescueFallback = ircpaint::process::rescueFolderOfEnvironment();
  process.stdinIsTerminal = ::isatty(STDIN_FILENO) == 1;
  process.stdoutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  process.iceColours = arguments.iceColours;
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
    writeAll(STDERR_FILENO, earlierRescues);
    if (const std::string notice = ircpaint::rescueNotice(); !notice.empty()) writeAll(STDERR_FILENO, notice + "\n");
  }
  return status;
}
