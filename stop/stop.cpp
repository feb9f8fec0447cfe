// The error stop: the report on the console, the close of the open file, the
// rescue of unsaved art, the key prompt, and the end of the program.
#include "stop/stop.h"

#include <chrono>
#include <optional>
#include <string_view>

#include "errors/errors.h"
#include "files/channel.h"
#include "files/rescue.h"
#include "process/process.h"
#include "screen/console.h"

namespace ircpaint {

namespace {

enum class StopPhase { Running, Reporting, Closing, Ending };

StopPhase phase = StopPhase::Running;
bool rescueDone = false;
std::optional<std::string> rescuedPath;

// Thrown by a stop that begins while the stop closes the file.
struct CloseFailure {};

// The stop's text goes to standard output: onto the console at its cursor
// when that is the terminal, else into whatever standard output is.
void writeOut(std::string_view bytes) {
  auto& p = process::current();
  if (p.stdoutIsTerminal) {
    teletypeWrite(bytes);
  } else if (p.writeStdout) {
    p.writeStdout(bytes);
  }
}

// Text in colours that show the same colour as their background cannot be
// read; the stop then writes light grey on black.
void makeReportVisible() {
  if (!process::current().stdoutIsTerminal) return;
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
  auto& p = process::current();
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

[[noreturn]] void stopForError(ErrorCode code, const SourceSite& site) {
  if (phase == StopPhase::Ending) throw ProgramEnd{0};
  const bool whileClosing = phase == StopPhase::Closing;
  phase = StopPhase::Reporting;
  makeReportVisible();
  writeOut("\r\n" + reportLine(code, site) + "\r\n");
  if (whileClosing) throw CloseFailure{};
  finishStop();
}

[[noreturn]] void stopForBreak() {
  if (phase == StopPhase::Ending) throw ProgramEnd{0};
  phase = StopPhase::Reporting;
  discardTypedKeys();
  makeReportVisible();
  writeOut("*Break*");
  finishStop();
}

// The hook that stopWithError and stopOnBreak call.
void runStop(const StopRequest& request) {
  if (request.kind == StopRequest::Kind::Break) stopForBreak();
  stopForError(request.code, request.site);
}

}  // namespace

void endOnTerminalGone() {
  if (phase == StopPhase::Running || phase == StopPhase::Reporting) {
    auto& p = process::current();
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
  installStopHandler(runStop);
  phase = StopPhase::Running;
  rescueDone = false;
  rescuedPath.reset();
}

}  // namespace ircpaint
