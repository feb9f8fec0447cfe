// What the program gets from the process it runs in, besides the terminal.
#pragma once

#include <filesystem>
#include <functional>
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
  // Standard output and standard error, as bytes.
  std::function<void(std::string_view)> writeStdout;
  std::function<void(std::string_view)> writeStderr;
};

// The process the program runs in; set once before the program starts.
Process& current();
void install(const Process& p);

}  // namespace ircpaint::process
