// A stop that begins while a file is being written closes it, and a failure
// of that close is reported on the next rows before the stop goes on.
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>

#include "../files/files_fixture.h"

namespace ircpaint {
namespace {

using StopCloseTest = FilesTest;

TEST_F(StopCloseTest, ExportStopKeepsTheCompleteRowsBefore) {
  paintArt(3, 2);
  canvas.chr(2, 2) = 300;  // only a loaded file can hold it
  EXPECT_EQ(stopMessage([] { ExportForPlay(path("pic.txt")); }), "Illegal function call");
  const std::string file = run.drive.read("pic.txt");
  // Row 1 whole, with its line end; nothing of row 2.
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
  EXPECT_EQ(file.find("\r\n"), file.size() - 2);
}

TEST_F(StopCloseTest, FailureWhileClosingIsReportedOnTheNextRows) {
  paintArt(3, 2);
  canvas.chr(2, 2) = 300;
  // The first write-out is the stop's close of the buffered first row.
  platform::hostFaults().failNth(platform::Op::Write, 1, ENOSPC);
  run.stdoutBytes.clear();
  resetStop();
  try {
    ExportForPlay(path("pic.txt"));
    FAIL() << "the export should have stopped";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_TRUE(std::regex_match(
      run.stdoutBytes,
      std::regex("\r\nIllegal function call in module IRCPAINT at address [0-9A-F]{4}:[0-9A-F]{4}\r\n"
                 "\r\nDisk full in module IRCPAINT at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << run.stdoutBytes;
  EXPECT_FALSE(channelOpen());
  EXPECT_EQ(run.drive.read("pic.txt"), "");
}

}  // namespace
}  // namespace ircpaint
