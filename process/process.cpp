/*
 * Keeps the one installed Process and derives the drive and rescue folders from environment
 * variables, without creating or checking them.
 */
#include "process/process.h"

#include <cstdlib>

namespace ircpaint::process {

namespace {
Process running;

// A folder of the user's desktop: $XDG_variable, else ~/.local/<under home>;
// empty without either.
std::filesystem::path userFolder(const char* variable, const char* underHome) {
  // A variable set to an empty string counts as unset.
  if (const char* xdg = std::getenv(variable); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / underHome;
  }
  return {};
}
}  // namespace

Process& current() { return running; }

void install(const Process& p) { running = p; }

std::filesystem::path driveFolderOfEnvironment() {
  if (const char* drive = std::getenv("IRCPAINT_DRIVE_C"); drive && *drive) return drive;
  std::filesystem::path data = userFolder("XDG_DATA_HOME", "share");
  // The fallback is relative, so the drive then depends on the working directory.
  if (data.empty()) data = ".";
  return data / "ircpaint" / "drive_c";
}

std::filesystem::path rescueFolderOfEnvironment() {
  const std::filesystem::path state = userFolder("XDG_STATE_HOME", "state");
  // Empty must stay empty: appending would yield the relative path "ircpaint", which no longer
  // means none.
  return state.empty() ? state : state / "ircpaint";
}

}  // namespace ircpaint::process
