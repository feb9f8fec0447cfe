// What the program gets from the process it runs in, besides the terminal.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/terminal.h"

namespace ircpaint::process {

struct Process {
  terminal::Terminal* terminal = nullptr;
  // Host folder that stands for drive C:.
  std::filesystem::path driveRoot;
  // Host folder for art that the drive cannot keep; empty for none.
  std::filesystem::path rescueFallback;
  // Whether standard input and standard output are the terminal.
  bool stdinIsTerminal = true;
  bool stdoutIsTerminal = true;
  // iCE colours (the command line's --ice): backgrounds 8..15 show bright,
  // and the export writes ircOfPcTable, so the channel shows the screen.
  bool iceColours = false;
  // The DOS path of the art the command line names, loaded as @ loads it
  // in place of the greeting and the size prompts; empty for none.
  std::string artAtStart;
  // Standard output and standard error, as bytes.
  std::function<void(std::string_view)> writeStdout;
  std::function<void(std::string_view)> writeStderr;
};

// The process the program runs in; set once before the program starts.
Process& current();
void install(const Process& p);

// The host folder that stands for drive C: $IRCPAINT_DRIVE_C, else
// ircpaint/drive_c in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share), else ./ircpaint/drive_c. The editor and the converter
// both go by it.
std::filesystem::path driveFolderOfEnvironment();
// Where art goes that the drive cannot keep: ircpaint in the user's state
// folder ($XDG_STATE_HOME, else ~/.local/state); empty without either.
std::filesystem::path rescueFolderOfEnvironment();

}  // namespace ircpaint::process
