// The editor's names on the converter's command line: C:\... reads and
// writes the files of the editor's drive, found as the editor finds them.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "convert_support.h"

namespace ircpaint {
namespace {

using namespace convert_test;
namespace fs = std::filesystem;

// The drive folder the converter goes by is the test's own temporary one.
class DriveNames : public ConvertDrive {
 protected:
  std::string host(const std::string& name) const { return file(name); }
};

// A 2 x 1 art as the editor saves it: "A" in black on light grey, then "é"
// in red on blue.
const std::string Art =
    " 2             1 \r\n"
    " 0             15            65 \r\n"
    " 4             1             130 \r\n";

TEST_F(DriveNames, AnInputNamedAsTheEditorNamesItIsReadFromTheDrive) {
  run.drive.write("banner.mrc", Art);
  run.drive.write("\xC3\x89T\xC3\x89.mrc", Art);  // ÉTÉ.mrc
  const Converted expected = runConvert({"--to", "ansi", host("banner.mrc")});
  ASSERT_EQ(expected.status, 0) << expected.err;
  for (const std::string name : {"C:\\mirc\\banner.mrc", "c:\\mirc\\banner.mrc", "C:\\MIRC\\BANNER.MRC",
                                 "C:\\mirc/banner.mrc", "C:\\mirc\\..\\mirc\\banner.mrc", "C:\\mirc\\\xC3\xA9t\xC3\xA9.mrc"}) {
    SCOPED_TRACE(name);
    const Converted r = runConvert({"--to", "ansi", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected.out);
  }
  // A picture takes its title from the file's name.
  const Converted svg = runConvert({"--to", "svg", "C:\\mirc\\banner.mrc"});
  EXPECT_NE(svg.out.find("<title>banner.mrc</title>"), std::string::npos) << svg.out.substr(0, 400);
}

TEST_F(DriveNames, AnOutputNamedAsTheEditorNamesItGoesToTheDrive) {
  run.drive.write("banner.mrc", Art);
  const std::string irc = runConvert({host("banner.mrc")}).out;
  // A new file keeps the case it was given; an existing one is replaced
  // under whatever case it has.
  Converted r = runConvert({"--to", "mrc", "--from", "irc", "-", "-o", "C:\\mirc\\Found.mrc"}, irc);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder(), (std::vector<std::string>{"Found.mrc", "banner.mrc"}));
  EXPECT_EQ(run.drive.read("Found.mrc"), Art);
  run.drive.write("Found.mrc", "old");
  r = runConvert({"c:\\MIRC\\BANNER.mrc", "--to", "mrc", "-o", "c:\\mirc\\FOUND.MRC"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder(), (std::vector<std::string>{"Found.mrc", "banner.mrc"}));
  EXPECT_EQ(run.drive.read("Found.mrc"), Art);
  // What the editor then loads from there is the art.
  LoadArt(path("found.mrc"));
  EXPECT_EQ(artWidth, 2);
  EXPECT_EQ(canvas.chr(2, 1), 130);
  // ANSI art goes there too.
  run.drive.write("piece.ans", "\x1B[31mAB");
  r = runConvert({host("piece.ans"), "-o", "C:\\mirc\\Piece.irc"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(run.drive.read("Piece.irc"), runConvert({host("piece.ans")}).out);
}

TEST_F(DriveNames, NamesTheDriveCannotGiveAreOneLineAndStatusOne) {
  run.drive.write("banner.mrc", Art);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"C:\\mirc\\none.mrc"}, "C:\\mirc\\none.mrc: cannot open: No such file or directory"},
      {{"C:\\nowhere\\banner.mrc"}, "C:\\nowhere\\banner.mrc: cannot open: No such file or directory"},
      {{"C:\\mirc\\b*.mrc"}, "C:\\mirc\\b*.mrc: cannot open: Invalid argument"},
      {{"C:\\mirc\\\xE2\x82\xAC.mrc"}, "C:\\mirc\\\xE2\x82\xAC.mrc: cannot open: the name is not UTF-8 or holds a character without a code-page-437 code"},
      {{"C:\\mirc\\banner.mrc", "-o", "C:\\nowhere\\x.irc"}, "C:\\nowhere\\x.irc: cannot write: No such file or directory"},
      {{"C:\\mirc\\banner.mrc", "-o", "C:\\mirc\\"}, "C:\\mirc\\: cannot write: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Converted r = runConvert(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ircpaint-convert: " + c.message + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(folder(), (std::vector<std::string>{"banner.mrc"}));
}

// A link the user placed in the drive is the user's, wherever it leads: read
// through, and written through with the link kept.
TEST_F(DriveNames, ALinkInTheDriveIsFollowed) {
  const testing_support::TempDrive outside;
  outside.write("dot.mrc", Art);
  fs::create_symlink(outside.mirc() / "dot.mrc", run.drive.mirc() / "out.mrc");
  Converted r = runConvert({"C:\\mirc\\out.mrc", "--to", "mrc"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Art);
  run.drive.write("banner.irc", "\x03" "4X\r\n");
  r = runConvert({"C:\\mirc\\banner.irc", "--to", "mrc", "-o", "C:\\mirc\\out.mrc"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(run.drive.mirc() / "out.mrc"));
  EXPECT_NE(outside.read("dot.mrc"), Art) << "the target is written";
  EXPECT_EQ(outside.read("dot.mrc"), runConvert({"C:\\mirc\\banner.irc", "--to", "mrc"}).out);
}

// The program itself, without IRCPAINT_DRIVE_C: the drive is the editor's
// default one in the user's data folder.
TEST_F(DriveNames, TheProgramUsesTheEditorsDefaultDrive) {
  const fs::path data = run.drive.root() / "data";
  const fs::path mirc = data / "ircpaint" / "drive_c" / "mirc";
  fs::create_directories(mirc);
  {
    std::ofstream(mirc / "pic.mrc", std::ios::binary) << Art;
  }
  const std::string command = "env -u IRCPAINT_DRIVE_C XDG_DATA_HOME='" + data.string() + "' " IRCPAINT_CONVERT_BINARY
                              " --to mrc 'C:\\mirc\\pic.mrc' -o 'C:\\mirc\\copy.mrc' 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string said;
  std::array<char, 256> buffer{};
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0;) said.append(buffer.data(), n);
  const int status = ::pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
  std::ifstream copy(mirc / "copy.mrc", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), Art);
}

}  // namespace
}  // namespace ircpaint
