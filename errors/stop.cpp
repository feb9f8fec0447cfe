// The error stop: the report line, the close of the open file, the rescue of
// unsaved art, the key prompt, and the end of the program.
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

#include "errors/errors.h"
#include "files/channel.h"
#include "files/rescue.h"
#include "platform/process.h"
#include "screen/console.h"

namespace ircpaint {

namespace {

struct ErrorText {
  std::int16_t code;
  const char* message;
};

constexpr std::array<ErrorText, 19> errorTable{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {25, "Device fault"},
    {53, "File not found"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

constexpr std::string_view ModuleName = "IRCPAINT";

// The first group of the address names the subsystem of the failing site.
struct SiteArea {
  std::string_view folder;
  unsigned code;
};
constexpr std::array<SiteArea, 7> siteAreas{{
    {"/core/", 1},
    {"/canvas/", 2},
    {"/screen/", 3},
    {"/prompts/", 4},
    {"/files/", 5},
    {"/errors/", 6},
    {"/platform/", 7},
}};

enum class StopPhase { Running, Reporting, Closing, Ending };

StopPhase phase = StopPhase::Running;
bool rescueDone = false;
std::optional<std::string> rescuedPath;

// Thrown by a stop that begins while the stop closes the file.
struct CloseFailure {};

// The stop's text goes to standard output: onto the console at its cursor
// when that is the terminal, else into whatever standard output is.
void writeOut(std::string_view bytes) {
  auto& p = platform::process();
  if (p.stdoutIsTerminal) {
    teletypeWrite(bytes);
  } else if (p.writeStdout) {
    p.writeStdout(bytes);
  }
}

// Text in colours that show the same colour as their background cannot be
// read; the stop then writes light grey on black.
void makeReportVisible() {
  if (!platform::process().stdoutIsTerminal) return;
  if (currentForeground() % 16 == currentBackground() % 8) setColors(7, 0);
}

void rescueOnce() {
  if (rescueDone) return;
  rescueDone = true;
  rescuedPath = rescueArt();
}

void closeOpenFile() {
  phase = StopPhase::Closing;
  try {
    closeForStop();
  } catch (const CloseFailure&) {
    abandonFile();
  }
}

// Steps shared by the error and the break: close, rescue, prompt, end.
[[noreturn]] void finishStop() {
  closeOpenFile();
  phase = StopPhase::Ending;
  rescueOnce();
  auto& p = platform::process();
  if (p.stdinIsTerminal && p.stdoutIsTerminal) {
    writeOut("\r\nHit any key to return to system");
    presentConsole();
    p.terminal->pause(std::chrono::milliseconds(200));
    discardTypedKeys();
    waitKey();
    writeOut("\r\n");
  }
  presentConsole();
  throw ProgramEnd{0};
}

}  // namespace

std::string errorMessage(int code) {
  for (const auto& e : errorTable) {
    if (e.code == code) return e.message;
  }
  return "Unprintable error";
}

std::string reportLine(ErrorCode code, const std::source_location& site) {
  unsigned area = 0;
  const std::string_view file = site.file_name();
  std::size_t best = std::string_view::npos;
  for (const auto& a : siteAreas) {
    const std::size_t at = file.rfind(a.folder);
    if (at != std::string_view::npos && (best == std::string_view::npos || at > best)) {
      best = at;
      area = a.code;
    }
  }
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", area & 0xFFFFu, site.line() & 0xFFFFu);
  std::string line = errorMessage(static_cast<int>(code));
  line += " in ";
  line += "module ";
  std::string module(ModuleName);
  module.resize(8, ' ');
  line += module;
  line += " at address ";
  line += address;
  return line;
}

void stopWithError(ErrorCode code, std::source_location site) {
  if (phase == StopPhase::Ending) throw ProgramEnd{0};
  const bool whileClosing = phase == StopPhase::Closing;
  phase = StopPhase::Reporting;
  makeReportVisible();
  writeOut("\r\n" + reportLine(code, site) + "\r\n");
  if (whileClosing) throw CloseFailure{};
  finishStop();
}

void stopOnBreak() {
  if (phase == StopPhase::Ending) throw ProgramEnd{0};
  phase = StopPhase::Reporting;
  discardTypedKeys();
  makeReportVisible();
  writeOut("*Break*");
  finishStop();
}

void endOnTerminalGone() {
  if (phase == StopPhase::Running || phase == StopPhase::Reporting) {
    auto& p = platform::process();
    const bool toTerminal = p.stdoutIsTerminal;
    // Nothing more may reach a terminal that is gone.
    p.stdoutIsTerminal = false;
    p.writeStdout = nullptr;
    closeOpenFile();
    p.stdoutIsTerminal = toTerminal;
  }
  phase = StopPhase::Ending;
  rescueOnce();
}

const std::optional<std::string>& rescuedArtPath() { return rescuedPath; }

void resetStop() {
  phase = StopPhase::Running;
  rescueDone = false;
  rescuedPath.reset();
}

}  // namespace ircpaint
