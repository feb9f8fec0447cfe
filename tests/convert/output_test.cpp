// Where -o sends the result: every kind of thing an output name can be,
// made in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "convert_support.h"

extern char** environ;

namespace ircpaint {
namespace {

using namespace convert_test;
namespace fs = std::filesystem;

class Output : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    run.drive.write("a.mrc", " 2 1\r\n 0 15 65\r\n 4 1 66\r\n");
    want = runConvert({file("a.mrc")}).out;
    ASSERT_FALSE(want.empty());
  }
  std::string file(const std::string& name) const { return (run.drive.mirc() / name).string(); }
  std::string read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> names(const fs::path& folder) const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(folder)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }
  Converted convertTo(const std::string& out) { return runConvert({file("a.mrc"), "-o", out}); }
  static struct stat info(const std::string& path, bool follow = true) {
    struct stat st {};
    EXPECT_EQ(follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st), 0) << path;
    return st;
  }
  std::string want;
};

TEST_F(Output, ARegularFileIsReplacedWholeKeepingItsMode) {
  for (const mode_t mode : {0600, 0640, 0755, 0444}) {
    SCOPED_TRACE(mode);
    run.drive.write("out.irc", std::string(5000, 'x'));
    ::chmod(file("out.irc").c_str(), mode);
    const ino_t before = info(file("out.irc")).st_ino;
    const Converted r = convertTo(file("out.irc"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read(file("out.irc")), want);
    EXPECT_EQ(info(file("out.irc")).st_mode & 07777, mode);
    EXPECT_NE(info(file("out.irc")).st_ino, before) << "put in place by a rename, not rewritten";
    EXPECT_EQ(names(run.drive.mirc()), (std::vector<std::string>{"a.mrc", "out.irc"}));
    ::chmod(file("out.irc").c_str(), 0644);
  }
}

TEST_F(Output, TheOwnerStaysWhereTheProcessMayKeepIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only a root process may give a file to another owner";
  run.drive.write("out.irc", "old");
  ASSERT_EQ(::chown(file("out.irc").c_str(), 4321, 4322), 0);
  EXPECT_EQ(convertTo(file("out.irc")).status, 0);
  EXPECT_EQ(read(file("out.irc")), want);
  EXPECT_EQ(info(file("out.irc")).st_uid, 4321u);
  EXPECT_EQ(info(file("out.irc")).st_gid, 4322u);
}

TEST_F(Output, SymbolicLinksAreFollowed) {
  fs::create_directories(run.drive.root() / "elsewhere");
  const std::string target = (run.drive.root() / "elsewhere" / "art.irc").string();
  struct Case {
    const char* name;
    std::string link;  // what the link holds
    bool targetExists;
  };
  const Case cases[] = {
      {"absolute link to a file", target, true},
      {"relative link to a file", "../elsewhere/art.irc", true},
      {"link to a file not there yet", target, false},
      {"relative link to nothing yet", "../elsewhere/art.irc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target);
    if (c.targetExists) {
      std::ofstream(target) << "old text";
      ::chmod(target.c_str(), 0640);
    }
    fs::remove(file("link.irc"));
    fs::create_symlink(c.link, file("link.irc"));
    const Converted r = convertTo(file("link.irc"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(file("link.irc")));
    EXPECT_EQ(fs::read_symlink(file("link.irc")).string(), c.link);
    EXPECT_EQ(read(target), want);
    if (c.targetExists) {
      EXPECT_EQ(info(target).st_mode & 07777, 0640u);
    }
    // The temporary lived in the target's own folder and is gone.
    EXPECT_EQ(names(run.drive.root() / "elsewhere"), std::vector<std::string>{"art.irc"});
    EXPECT_EQ(names(run.drive.mirc()), (std::vector<std::string>{"a.mrc", "link.irc"}));
  }
}

TEST_F(Output, AHardLinkedFileIsRewrittenSoEveryNameSeesIt) {
  run.drive.write("out.irc", std::string(5000, 'x'));
  fs::create_hard_link(file("out.irc"), file("other.irc"));
  EXPECT_EQ(convertTo(file("out.irc")).status, 0);
  EXPECT_EQ(read(file("out.irc")), want);
  EXPECT_EQ(read(file("other.irc")), want) << "the old tail is cut off too";
  EXPECT_EQ(info(file("out.irc")).st_ino, info(file("other.irc")).st_ino);
  EXPECT_EQ(info(file("out.irc")).st_nlink, 2u);
}

// A FIFO stands for a device or a terminal: opened and written in place,
// directly or through a link, as /dev/stdout is a link.
TEST_F(Output, AFifoIsWrittenInPlace) {
  ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0600), 0);
  fs::create_symlink(file("pipe"), file("stdout"));
  for (const std::string name : {"pipe", "stdout"}) {
    SCOPED_TRACE(name);
    std::string got;
    std::thread reader([&] { got = read(file("pipe")); });
    const Converted r = convertTo(file(name));
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, want);
    EXPECT_TRUE(fs::is_fifo(file("pipe")));
    EXPECT_EQ(names(run.drive.mirc()), (std::vector<std::string>{"a.mrc", "pipe", "stdout"}));
  }
}

TEST_F(Output, DashIsStandardOutput) {
  const Converted r = convertTo("-");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(names(run.drive.mirc()), std::vector<std::string>{"a.mrc"});
}

// The converter in a process of its own whose standard output is a file
// opened for appending: a name for that output (as /dev/stdout is one)
// appends to it, as the shell asked, and replaces nothing.
TEST_F(Output, ANameForTheOwnStandardOutputWritesToIt) {
  run.drive.write("log.txt", "before\n");
  const std::string log = file("log.txt");
  struct Case {
    const char* name;
    std::string link;
  };
  const Case cases[] = {
      {"link to the file standard output is", log},
      {"link to the descriptor", "/proc/self/fd/1"},
  };
  std::string expected = "before\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file("stdout"));
    fs::create_symlink(c.link, file("stdout"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_APPEND, 0);
    const std::string input = file("a.mrc"), out = file("stdout");
    char* argv[] = {const_cast<char*>(IRCPAINT_CONVERT_BINARY), const_cast<char*>(input.c_str()),
                    const_cast<char*>("-o"), const_cast<char*>(out.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, IRCPAINT_CONVERT_BINARY, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expected += want;
    EXPECT_EQ(read(log), expected);
    EXPECT_TRUE(fs::is_symlink(file("stdout")));
  }
}

TEST_F(Output, AFailedWriteLeavesTheOldFile) {
  run.drive.write("out.irc", "old");
  fs::create_directories(run.drive.mirc() / "sub");
  const Converted r = runConvert({file("none.mrc"), "-o", file("out.irc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read(file("out.irc")), "old");
  const Converted folder = convertTo(file("sub"));
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find(file("sub") + ": cannot write: Is a directory"), std::string::npos) << folder.err;
}

}  // namespace
}  // namespace ircpaint
