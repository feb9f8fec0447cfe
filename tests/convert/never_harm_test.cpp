// The converter never harms the art it reads: an output that is the input,
// under any name, is refused, and an output named for a kind of file gets
// that kind or nothing.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "convert_support.h"

namespace ircpaint {
namespace {

using namespace convert_test;
namespace fs = std::filesystem;

class NeverHarm : public ConvertDrive {};

// A 2 x 1 art as the editor saves it.
const std::string ArtFile =
    " 2             1 \r\n"
    " 0             7             65 \r\n"
    " 4             1             130 \r\n";

TEST_F(NeverHarm, AnOutputThatIsTheInputIsRefusedUnderEveryName) {
  run.drive.write("logo.mrc", ArtFile);
  fs::create_symlink(file("logo.mrc"), file("link.mrc"));
  fs::create_hard_link(file("logo.mrc"), file("hard.mrc"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::string dotted = (run.drive.mirc() / "." / "logo.mrc").string();
  const Case cases[] = {
      {"the same name", {file("logo.mrc"), "-o", file("logo.mrc")}},
      {"the same file by another path", {file("logo.mrc"), "-o", dotted}},
      {"the editor's name of the output", {file("logo.mrc"), "-o", "C:\\mirc\\LOGO.MRC"}},
      {"the editor's name of the input", {"C:\\MIRC\\logo.mrc", "-o", file("logo.mrc")}},
      {"a symbolic link to it", {file("logo.mrc"), "-o", file("link.mrc")}},
      {"read through the link", {file("link.mrc"), "-o", file("logo.mrc")}},
      {"a hard link to it", {file("logo.mrc"), "-o", file("hard.mrc")}},
      {"an art file onto its hard link", {"--to", "mrc", file("logo.mrc"), "--output", file("hard.mrc")}},
      {"--output=", {file("logo.mrc"), "--output=" + file("logo.mrc")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = runConvert(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("is the input"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run.drive.read("logo.mrc"), ArtFile);
    EXPECT_EQ(folder(), (std::vector<std::string>{"hard.mrc", "link.mrc", "logo.mrc"})) << "no private file is left";
  }
  // Standard input that is the file, as the real program gets it.
  const std::string command = std::string(IRCPAINT_CONVERT_BINARY) + " --from mrc - -o '" + file("logo.mrc") + "' < '" +
                              file("logo.mrc") + "' 2>'" + (run.drive.root() / "err.txt").string() + "'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(run.drive.read("../err.txt").find("it is the input, standard input"), std::string::npos);
  EXPECT_EQ(run.drive.read("logo.mrc"), ArtFile);
  // A file beside it is no harm.
  EXPECT_EQ(runConvert({file("logo.mrc"), "-o", file("logo.irc")}).status, 0);
  EXPECT_EQ(run.drive.read("logo.mrc"), ArtFile);
}

// What a target writes, told from its first bytes.
std::string kindOf(const std::string& bytes) {
  if (bytes.rfind("<!DOCTYPE html>", 0) == 0) return "html";
  if (bytes.rfind("<?xml", 0) == 0) return "svg";
  if (bytes.rfind(" 2             1 \r\n", 0) == 0) return "mrc";
  if (bytes.find("\x1b[") != std::string::npos) return "ansi";
  return "irc";
}

TEST_F(NeverHarm, TheTargetFollowsTheOutputsExtension) {
  run.drive.write("logo.mrc", ArtFile);
  const std::string irc = runConvert({file("logo.mrc")}).out;
  struct Case {
    const char* output;
    const char* kind;
  };
  const Case cases[] = {
      {"out.mrc", "mrc"},   {"OUT.MRC", "mrc"},   {"out.txt", "irc"},  {"out.irc", "irc"},   {"out.html", "html"},
      {"out.HTM", "html"},  {"out.svg", "svg"},   {"out.Svg", "svg"},  {"out.dat", "irc"},   {"out", "irc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    fs::remove(file(c.output));
    const Converted r = runConvert({file("logo.mrc"), "-o", file(c.output)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kindOf(run.drive.read(c.output)), c.kind);
    fs::remove(file(c.output));
  }
  // An art file written so is one the editor loads back as it was.
  ASSERT_EQ(runConvert({file("logo.mrc"), "-o", file("again.mrc")}).status, 0);
  EXPECT_EQ(runConvert({file("again.mrc")}).out, irc);
  // An unknown extension takes --to.
  ASSERT_EQ(runConvert({"--to", "svg", file("logo.mrc"), "-o", file("out.dat")}).status, 0);
  EXPECT_EQ(kindOf(run.drive.read("out.dat")), "svg");
  // The editor's own name of the output tells the same.
  ASSERT_EQ(runConvert({file("logo.mrc"), "-o", "C:\\mirc\\copy.mrc"}).status, 0);
  EXPECT_EQ(kindOf(run.drive.read("copy.mrc")), "mrc");
}

TEST_F(NeverHarm, ATargetThatContradictsTheExtensionIsBadUsage) {
  run.drive.write("logo.mrc", ArtFile);
  run.drive.write("old.mrc", "old");
  const std::vector<std::vector<std::string>> cases = {
      {"--to", "irc", "-o", file("old.mrc")},
      {"--to", "html", "-o", file("out.svg")},
      {"--to=svg", "-o", file("out.txt")},
      {"--to", "mrc", "-o", file("out.html")},
      {"--to", "ansi", "-o", file("out.irc")},
  };
  for (auto args : cases) {
    args.push_back(file("logo.mrc"));
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    const Converted r = runConvert(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
  EXPECT_EQ(run.drive.read("old.mrc"), "old");
  EXPECT_EQ(folder(), (std::vector<std::string>{"logo.mrc", "old.mrc"}));
  // Agreeing is fine, in any case.
  EXPECT_EQ(runConvert({"--to", "MRC", "-o", file("new.mrc"), file("logo.mrc")}).status, 0);
  EXPECT_EQ(runConvert({"--to", "irc", "-o", file("new.txt"), file("logo.mrc")}).status, 0);
  EXPECT_EQ(runConvert({"--to", "html", "-o", file("new.htm"), file("logo.mrc")}).status, 0);
}

// Pictures and the scene's files have writers of their own: such a name
// gets its kind (or, where the writer is missing from the build, nothing),
// never IRC text.
TEST_F(NeverHarm, AnOutputNamedForAKindWithoutAWriterGetsNoOtherKind) {
  run.drive.write("logo.mrc", ArtFile);
  const std::string irc = runConvert({file("logo.mrc")}).out;
  for (const char* name : {"out.ans", "out.asc", "out.png", "OUT.PNG"}) {
    SCOPED_TRACE(name);
    const Converted r = runConvert({file("logo.mrc"), "-o", file(name)});
    if (r.status == 0) {
      EXPECT_NE(run.drive.read(name), irc) << "a writer of that kind wrote it";
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_FALSE(fs::exists(file(name)));
    }
  }
}

}  // namespace
}  // namespace ircpaint

namespace ircpaint {
namespace {

// A gallery in one run: each input into the folder -o names, under its own
// name with the target's extension; a fault in one is its own and the
// status, the others are written.
TEST_F(NeverHarm, ManyFilesInOneRunIntoAFolder) {
  run.drive.write("logo.mrc", ArtFile);
  run.drive.write("text.irc", "\x03" "4,5hello\n");
  run.drive.write("bad.mrc", " 99 1\r\n");
  fs::create_directories(run.drive.root() / "gallery");
  const std::string gallery = (run.drive.root() / "gallery").string();
  const Converted r = runConvert({"--to", "html", "-o", gallery + "/", file("logo.mrc"), file("text.irc")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(run.drive.read("../gallery/logo.html"), runConvert({"--to", "html", file("logo.mrc")}).out);
  EXPECT_EQ(run.drive.read("../gallery/text.html"), runConvert({"--to", "html", file("text.irc")}).out);
  // Without the closing slash a folder is no output, as before.
  EXPECT_EQ(runConvert({"-o", gallery, file("text.irc")}).status, 1);
  // A bad input: its line, status 1, and the others still written.
  fs::remove(gallery + "/logo.html");
  const Converted bad = runConvert({"--to", "html", "-o", gallery + "/", file("bad.mrc"), file("logo.mrc")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find(file("bad.mrc")), std::string::npos) << bad.err;
  EXPECT_TRUE(fs::exists(gallery + "/logo.html"));
  EXPECT_FALSE(fs::exists(gallery + "/bad.html"));
  // Many inputs need a folder; two of one name would meet in it.
  EXPECT_EQ(runConvert({file("logo.mrc"), file("text.irc")}).status, 2);
  EXPECT_EQ(runConvert({"-o", file("out.txt"), file("logo.mrc"), file("text.irc")}).status, 2);
  run.drive.write("logo.irc", "x\n");
  EXPECT_EQ(runConvert({"-o", gallery + "/", file("logo.mrc"), file("logo.irc")}).status, 2);
}

}  // namespace
}  // namespace ircpaint
