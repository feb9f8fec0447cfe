// A stop that begins while a file is being written drops it, so the file is
// as it was; a stop while one is read closes it, and a failure of that close
// is reported on the next rows before the stop goes on.
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>

#include "../files/files_fixture.h"

namespace ircpaint {
namespace {

using StopCloseTest = FilesTest;

TEST_F(StopCloseTest, AStopWhileWritingLeavesTheFileAsItWas) {
  paintArt(3, 2);
  canvas.chr(2, 2) = 300;  // only a loaded file can hold it
  run.drive.write("pic.txt", "the export before\r\n");
  EXPECT_EQ(stopMessage([] { ExportForPlay(path("pic.txt")); }), "Illegal function call");
  EXPECT_EQ(run.drive.read("pic.txt"), "the export before\r\n");
  EXPECT_EQ(strayFiles(), "");
  EXPECT_FALSE(channelOpen());
}

TEST_F(StopCloseTest, FailureWhileClosingIsReportedOnTheNextRows) {
  // Too few items: the stop comes while the file is open for reading, and
  // closing it fails.
  run.drive.write("pic.mrc", "2 1 0 15\r\n");
  // The closes of a load: the listing's probe file, the probe file after
  // reading, then the art file.
  hostfs::hostFaults().failNth(hostfs::Op::Close, 3, EIO);
  run.stdoutBytes.clear();
  resetStop();
  try {
    LoadArt(path("pic.mrc"));
    FAIL() << "the load should have stopped";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_TRUE(std::regex_match(
      run.stdoutBytes,
      std::regex("\r\nInput past end of file in module IRCPAINT at address [0-9A-F]{4}:[0-9A-F]{4}\r\n"
                 "\r\nDevice I/O error in module IRCPAINT at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << run.stdoutBytes;
  EXPECT_FALSE(channelOpen());
}

}  // namespace
}  // namespace ircpaint
