// Runs the whole program in the test process: an in-memory terminal, a
// temporary drive C:, and standard output and error kept as strings.
#pragma once

#include <filesystem>
#include <string>

#include "support/memory_terminal.h"

namespace ircpaint::testing_support {

// A temporary folder standing for drive C:, with its mirc folder; removed
// with everything in it at the end of the test.
class TempDrive {
 public:
  TempDrive();
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path mirc() const { return root_ / "mirc"; }
  // Whole files in the mirc folder.
  std::string read(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path root_;
};

class ProgramRun {
 public:
  TempDrive drive;
  MemoryTerminal terminal;
  std::string stdoutBytes;
  std::string stderrBytes;
  bool stdinIsTerminal = true;
  bool stdoutIsTerminal = true;
  // The editor's --ice.
  bool iceColours = false;
  // Where art goes that the drive cannot keep; none unless a test sets it.
  std::filesystem::path rescueFallback;

  // Installs this run's process (terminal, drive, standard streams) without
  // starting the program, for tests that call single operations.
  void install();
  // Installs the process and runs the program to its end; returns the exit
  // status.
  int run();
};

}  // namespace ircpaint::testing_support
