// Memory running out anywhere in the program ends it through the stop, with
// the art kept, instead of aborting the process.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/editor.h"
#include "errors/errors.h"
#include "stop/stop.h"
#include "support/program_run.h"

namespace ircpaint {
namespace {

using ircpaint::testing_support::MemoryTerminal;
using ircpaint::testing_support::ProgramRun;
namespace keys = testing_support::keys;

TEST(OutOfMemory, EndsThroughTheStopAndKeepsTheArt) {
  ProgramRun run;
  run.stdoutIsTerminal = false;
  run.terminal.type("x");
  run.terminal.type("4");
  run.terminal.type(keys::Enter);
  run.terminal.type("2");
  run.terminal.type(keys::Enter);
  run.terminal.type("z+6");  // paints two cells
  bool failed = false;
  run.terminal.onIdle = [&failed](MemoryTerminal&) {
    if (!failed) {
      failed = true;
      throw std::bad_alloc();
    }
  };
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.stdoutBytes.rfind("\r\nOut of string space in module IRCPAINT at address ", 0), 0u)
      << run.stdoutBytes;
  ASSERT_TRUE(rescuedArtPath().has_value());
  EXPECT_EQ(*rescuedArtPath(), "C:\\mirc\\RESCUE.mrc");
  EXPECT_TRUE(run.drive.exists("RESCUE.mrc"));
}

}  // namespace
}  // namespace ircpaint
