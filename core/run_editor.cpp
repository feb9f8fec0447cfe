// The program's flow: greeting, new art, the unpaced main loop, the end.
#include <cmath>
#include <new>

#include "canvas/canvas.h"
#include "core/editor.h"
#include "errors/errors.h"
#include "files/channel.h"
#include "files/files.h"
#include "files/rescue.h"
#include "drive/drive.h"
#include "process/process.h"
#include "prompts/prompts.h"
#include "screen/editor_screen.h"
#include "screen/message.h"
#include "stop/stop.h"

namespace ircpaint {

float quitRequested;

namespace {

bool lostTerminal = false;

// Round half to even, as the size prompts' numbers are turned into sizes.
std::int16_t roundHalfEven(float value) {
  return static_cast<std::int16_t>(std::nearbyint(value));
}

}  // namespace

void NewArt() {
  ResetScreen();
  artWidth = roundHalfEven(AskArtWidth());
  artHeight = roundHalfEven(AskArtHeight());
  BuildFrame();
  FillIrcColorMap();
  setNewArtBrush();
  ClearArt();
  takeArtSnapshot();
}

bool OpenArtAtStart(const Text& path) {
  FillIrcColorMap();
  setNewArtBrush();
  LoadArt(path);
  return artWidth > 0;
}

void PaintAtBrush() {
  if (brushDown != 1) return;
  ApplyBrush();
  DrawCell();
}

void RunEditor() {
  // An art named on the command line stands for the greeting and the size
  // prompts; one that did not load leaves the start as it always is.
  const Text& named = process::current().artAtStart;
  if (named.empty() || !OpenArtAtStart(named)) {
    ShowMessage("Please be sure NumLock is on!");
    NewArt();
  }
  ResetScreen();
  while (quitRequested != 1) {
    BuildFrame();
    DrawFrame();
    DrawCanvas();
    DrawStatus();
    const Text keyText = pollKey();
    HandleKey(keyText);
    if (keyText == "q") quitRequested = 1;
    PaintAtBrush();
  }
}

// Every owner's state as at program start, so that each run begins as the
// first one did.
void resetProgramState() {
  resetCanvas();
  resetIrcColorMap();
  resetRescue();
  abandonFile();
  hostfs::hostFaults().reset();
  resetStop();  // and installs it as the stop every layer below reaches
  quitRequested = 0;
  lostTerminal = false;
  startConsole();
}

int runProgram() {
  resetProgramState();
  try {
    try {
      RunEditor();
    } catch (const std::bad_alloc&) {
      // Memory for texts ran out somewhere: the stop reports it as the
      // program always has, once the stack that held the texts is gone.
      stopWithError(ErrorCode::OutOfStringSpace);
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const terminal::TerminalGone& gone) {
    lostTerminal = !gone.terminalAlive;
    endOnTerminalGone();
    return 0;
  }
  // The normal end closes an open file as the stop does.
  closeFile();
  return 0;
}

bool terminalLost() { return lostTerminal; }

}  // namespace ircpaint
