// The program's process for the file fuzz targets: a temporary drive C:,
// standard output kept (the stop reports there and does not wait), and a
// terminal that answers every message at once.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "errors/errors.h"
#include "files/channel.h"
#include "files/files.h"
#include "drive/drive.h"
#include "screen/console.h"
#include "stop/stop.h"
#include "support/program_run.h"

namespace ircpaint::fuzzing {

inline void check(bool holds) {
  if (!holds) std::abort();
}

inline testing_support::ProgramRun& program() {
  static testing_support::ProgramRun* run = [] {
    auto* r = new testing_support::ProgramRun;
    r->stdoutIsTerminal = false;
    r->terminal.onIdle = [](testing_support::MemoryTerminal& t) { t.type("x"); };
    r->install();
    ircpaint::startConsole();
    return r;
  }();
  return *run;
}

// Removes every file of the mirc folder but the ones named.
inline void keepOnly(std::initializer_list<std::string_view> names) {
  for (const auto& entry : std::filesystem::directory_iterator(program().drive.mirc())) {
    bool keep = false;
    for (auto n : names) keep = keep || entry.path().filename() == n;
    if (!keep) std::filesystem::remove_all(entry.path());
  }
}

// Runs f; the message of the stop that ended it, or "" when it returned.
// Only the stop's ProgramEnd may leave f; anything else is a finding.
template <typename F>
std::string stopMessage(F&& f) {
  auto& run = program();
  run.stdoutBytes.clear();
  ircpaint::resetStop();
  try {
    f();
  } catch (const ircpaint::ProgramEnd& end) {
    check(end.status == 0);
    const std::string& out = run.stdoutBytes;
    const std::size_t at = out.find(" in module ");
    check(out.rfind("\r\n", 0) == 0 && at != std::string::npos);
    // The stop always leaves the channel closed.
    check(!ircpaint::channelOpen());
    return out.substr(2, at - 2);
  }
  return "";
}

}  // namespace ircpaint::fuzzing
