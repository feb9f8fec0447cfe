#include "errors/errors.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace ircpaint {

namespace {

constexpr std::string_view ModuleName = "IRCPAINT";

StopHandler stopHandler = nullptr;

[[noreturn]] void requestStop(const StopRequest& request) {
  if (stopHandler) stopHandler(request);
  // A handler that returns, or none at all, leaves nothing to go back to.
  std::abort();
}

// The first group of the address names the subsystem of the failing site.
struct SiteArea {
  std::string_view folder;
  unsigned code;
};
// The host layers (the PC tables, host files, terminal, process, drive) share
// the one code that stood for the platform.
constexpr std::array<SiteArea, 11> siteAreas{{
    {"/core/", 1},
    {"/canvas/", 2},
    {"/screen/", 3},
    {"/prompts/", 4},
    {"/files/", 5},
    {"/errors/", 6},
    {"/pc/", 7},
    {"/hostfs/", 7},
    {"/terminal/", 7},
    {"/process/", 7},
    {"/drive/", 7},
}};

}  // namespace

std::string reportLine(ErrorCode code, const SourceSite& site) {
  unsigned area = 0;
  const std::string_view file = site.file;
  std::size_t best = std::string_view::npos;
  for (const auto& a : siteAreas) {
    const std::size_t at = file.rfind(a.folder);
    if (at != std::string_view::npos && (best == std::string_view::npos || at > best)) {
      best = at;
      area = a.code;
    }
  }
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", area & 0xFFFFu, site.line & 0xFFFFu);
  std::string line(errorText(code));
  line += " in ";
  line += "module ";
  std::string module(ModuleName);
  module.resize(8, ' ');
  line += module;
  line += " at address ";
  line += address;
  return line;
}

void stopWithError(ErrorCode code, SourceSite site) {
  requestStop({StopRequest::Kind::Error, code, site});
}

void stopOnBreak() { requestStop({StopRequest::Kind::Break, ErrorCode::IllegalFunctionCall, {}}); }

void installStopHandler(StopHandler handler) { stopHandler = handler; }

}  // namespace ircpaint
