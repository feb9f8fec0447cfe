/*
 * Runs the program inside the test process against a throwaway drive folder. install() hands over
 * a process whose terminal pointer and write callbacks refer to members of the ProgramRun, so that
 * object must outlive every use of the installed process. run() installs first, and gives the
 * terminal the console's last frame once the program has returned.
 */
#include "support/program_run.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/editor.h"
#include "screen/console.h"
#include "process/process.h"

namespace ircpaint::testing_support {

TempDrive::TempDrive() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ircpaint-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  std::filesystem::create_directories(root_ / "mirc");
}

TempDrive::~TempDrive() {
  // Errors are collected here and dropped, because a destructor must not throw.
  std::error_code ec;
  // Make everything removable again (tests may leave read-only files).
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(root_, ec);
}

std::string TempDrive::read(const std::string& name) const {
  // A file that cannot be opened reads as an empty string; exists() tells the two cases apart.
  std::ifstream in(mirc() / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void TempDrive::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(mirc() / name, std::ios::binary);
  out << bytes;
}

bool TempDrive::exists(const std::string& name) const {
  return std::filesystem::exists(mirc() / name);
}

void ProgramRun::install() {
  process::Process p;
  p.terminal = &terminal;
  p.driveRoot = drive.root();
  p.rescueFallback = rescueFallback;
  p.stdinIsTerminal = stdinIsTerminal;
  p.stdoutIsTerminal = stdoutIsTerminal;
  p.iceColours = iceColours;
  p.writeStdout = [this](std::string_view b) { stdoutBytes.append(b); };
  p.writeStderr = [this](std::string_view b) { stderrBytes.append(b); };
  process::install(p);
}

int ProgramRun::run() {
  install();
  const int status = ircpaint::runProgram();
  terminal.finish(ircpaint::consoleFrame());
  return status;
}

}  // namespace ircpaint::testing_support
