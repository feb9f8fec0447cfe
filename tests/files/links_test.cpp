// Symbolic links the user placed in the drive: an art file that is a link
// (to a file outside the drive, relative, dangling inside the drive) and a
// linked art folder. Saves write the link's target through the one writer,
// beside the target, and keep the link; loads read through it; the program
// goes on. Typed names still never leave the drive.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files_fixture.h"

namespace ircpaint {
namespace {

namespace fs = std::filesystem;

using LinkTest = FilesTest;

struct Outside {
  Outside() {
    std::error_code ec;
    fs::create_directories(folder, ec);
  }
  ~Outside() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder = fs::temp_directory_path() / ("ircpaint-links-" + std::to_string(::getpid()));
};

TEST_F(LinkTest, SavesAndLoadsWriteTheLinksTargetAndKeepTheLink) {
  const Outside outside;
  struct Case {
    const char* name;
    // Makes mirc/pic.mrc a link; the file the save must land in.
    fs::path (*place)(const fs::path& mirc, const fs::path& outside);
  };
  const Case cases[] = {
      {"a link to a file outside the drive",
       [](const fs::path& mirc, const fs::path& out) {
         std::ofstream(out / "dot.mrc") << "old";
         fs::create_symlink(out / "dot.mrc", mirc / "pic.mrc");
         return out / "dot.mrc";
       }},
      {"a relative link",
       [](const fs::path& mirc, const fs::path&) {
         fs::create_directory(mirc / "keep");
         std::ofstream(mirc / "keep" / "real.mrc") << "old";
         fs::create_symlink("keep/real.mrc", mirc / "pic.mrc");
         return mirc / "keep" / "real.mrc";
       }},
      {"a dangling link inside the drive",
       [](const fs::path& mirc, const fs::path&) {
         fs::create_symlink("later.mrc", mirc / "pic.mrc");
         return mirc / "later.mrc";
       }},
      {"a link to a link outside",
       [](const fs::path& mirc, const fs::path& out) {
         std::ofstream(out / "end.mrc") << "old";
         fs::create_symlink(out / "end.mrc", out / "middle.mrc");
         fs::create_symlink(out / "middle.mrc", mirc / "pic.mrc");
         return out / "end.mrc";
       }},
  };
  paintArt(4, 3);
  SaveArt(path("plain.mrc"));
  const std::string saved = run.drive.read("plain.mrc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(run.drive.mirc());
    fs::create_directory(run.drive.mirc());
    for (const auto& e : fs::directory_iterator(outside.folder)) fs::remove_all(e.path());
    const fs::path target = c.place(run.drive.mirc(), outside.folder);
    paintArt(4, 3);
    EXPECT_EQ(stopMessage([&] { SaveArt(path("pic.mrc")); }), "") << "the program goes on";
    EXPECT_TRUE(fs::is_symlink(run.drive.mirc() / "pic.mrc")) << "the link stays";
    std::ifstream in(target, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, saved);
    for (const fs::path& f : {run.drive.mirc(), outside.folder}) {
      for (const auto& e : fs::recursive_directory_iterator(f)) {
        EXPECT_FALSE(hostfs::isPrivateName(e.path().filename().string())) << e.path();
      }
    }
    resetCanvas();
    artWidth = 1;
    artHeight = 1;
    EXPECT_EQ(stopMessage([&] { LoadArt(path("pic.mrc")); }), "");
    EXPECT_EQ(artWidth, 4);
    EXPECT_EQ(artHeight, 3);
  }
}

// A load of a dangling link finds no file, as for a name that is not there;
// the link stays as it was.
TEST_F(LinkTest, ALoadOfADanglingLinkFindsNoFile) {
  fs::create_symlink("nowhere.mrc", run.drive.mirc() / "pic.mrc");
  paintArt(2, 2);
  run.terminal.type("k");
  EXPECT_EQ(stopMessage([&] { LoadArt(path("pic.mrc")); }), "") << "the program goes on";
  EXPECT_EQ(artWidth, 2);
  EXPECT_EQ(run.terminal.keysQueued(), 0u) << "\"File doesn't exist!\" waited for a key";
  EXPECT_TRUE(fs::is_symlink(run.drive.mirc() / "pic.mrc"));
  EXPECT_FALSE(fs::exists(run.drive.mirc() / "nowhere.mrc"));
}

// The art folder itself a link to a folder outside the drive: saves land
// there, and a rescue names that folder.
TEST_F(LinkTest, ALinkedArtFolderIsWrittenThrough) {
  const Outside outside;
  fs::remove_all(run.drive.mirc());
  fs::create_directory_symlink(outside.folder, run.drive.mirc());
  paintArt(3, 2);
  EXPECT_EQ(stopMessage([&] { SaveArt(path("pic.mrc")); }), "");
  EXPECT_TRUE(fs::exists(outside.folder / "pic.mrc"));
  EXPECT_TRUE(fs::is_symlink(run.drive.mirc()));
  takeArtSnapshot();
  canvas.fore(1, 1) = 7;
  EXPECT_EQ(rescueArt(), std::optional<std::string>("C:\\mirc\\RESCUE.mrc"));
  EXPECT_EQ(rescueNotice(), "Unsaved art kept in C:\\mirc\\RESCUE.mrc (" +
                                (fs::canonical(outside.folder) / "RESCUE.mrc").string() + ")");
  EXPECT_TRUE(fs::exists(outside.folder / "RESCUE.mrc"));
}

// Typed names still stay inside: ".." and absolute paths find nothing
// outside, whatever links stand in the drive.
TEST_F(LinkTest, TypedNamesStillNeverLeaveTheDrive) {
  const Outside outside;
  std::ofstream(outside.folder / "x.mrc") << "old";
  const std::string outsideName = outside.folder.filename().string();
  for (const std::string& name : {"C:\\..\\..\\..\\" + outsideName + "\\x.mrc", outside.folder.string() + "/x.mrc",
                                 "C:\\mirc\\..\\..\\tmp\\" + outsideName + "\\x.mrc"}) {
    SCOPED_TRACE(name);
    paintArt(2, 2);
    stopMessage([&] { SaveArt(name); });
    std::ifstream in(outside.folder / "x.mrc");
    std::string now;
    in >> now;
    EXPECT_EQ(now, "old");
  }
}

}  // namespace
}  // namespace ircpaint
