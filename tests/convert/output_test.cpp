// Where -o sends the result: every kind of thing an output name can be,
// made in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/write_all.h"
#include "hostfs/host_file.h"
#include "support/sanitizer.h"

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


// Every step of the one writer failing under -o, for a new file, over a
// file and over a file with another hard link: status 1 with the reason,
// the old bytes exactly (under both names), and no private file left.
TEST_F(Output, EveryFailingStepLeavesTheOldFile) {
  using hostfs::Op;
  enum class Target { New, Existing, Linked };
  struct Row {
    const char* name;
    Op op;
    int nth;
    int err;
    Target target;
    // The step came after the rename: the whole new file is in place.
    bool afterRename = false;
  };
  const Row rows[] = {
      {"create, new", Op::Create, 1, EACCES, Target::New},
      {"create, over a file", Op::Create, 1, EIO, Target::Existing},
      {"create, over a linked file", Op::Create, 1, EIO, Target::Linked},
      {"owner", Op::Owner, 1, EIO, Target::Existing},
      {"mode, new", Op::Mode, 1, EIO, Target::New},
      {"mode, over a file", Op::Mode, 1, EPERM, Target::Existing},
      {"write, new", Op::Write, 1, ENOSPC, Target::New},
      {"write, over a file", Op::Write, 1, EIO, Target::Existing},
      {"write, private copy of a linked file", Op::Write, 1, ENOSPC, Target::Linked},
      {"write, journal's tail of a linked file", Op::Write, 2, EIO, Target::Linked},
      {"write, linked file in place", Op::Write, 3, EIO, Target::Linked},
      {"rename to the journal, linked file", Op::Rename, 1, EIO, Target::Linked},
      {"folder sync of the journal, linked file", Op::FolderSync, 1, EIO, Target::Linked},
      {"sync, new", Op::Sync, 1, EIO, Target::New},
      {"sync, over a file", Op::Sync, 1, EIO, Target::Existing},
      {"sync, linked file", Op::Sync, 2, EIO, Target::Linked},
      {"rename, new", Op::Rename, 1, EIO, Target::New},
      {"rename, over a file", Op::Rename, 1, EACCES, Target::Existing},
      {"reserve, linked file", Op::Reserve, 1, ENOSPC, Target::Linked},
      {"cut, linked file", Op::Truncate, 1, EIO, Target::Linked},
      {"folder sync, new", Op::FolderSync, 1, EIO, Target::New, true},
      {"folder sync, over a file", Op::FolderSync, 1, EIO, Target::Existing, true},
  };
  const std::string old = std::string(3000, 'o');
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(file("out.irc"));
    fs::remove(file("other.irc"));
    std::vector<std::string> expected{"a.mrc", "out.irc"};
    if (row.target != Target::New) run.drive.write("out.irc", old);
    if (row.target == Target::Linked) {
      fs::create_hard_link(file("out.irc"), file("other.irc"));
      expected.push_back("other.irc");
    }
    if (row.target == Target::New && !row.afterRename) expected = {"a.mrc"};
    std::sort(expected.begin(), expected.end());
    hostfs::hostFaults().reset();
    hostfs::hostFaults().failNth(row.op, row.nth, row.err);
    const Converted r = convertTo(file("out.irc"));
    hostfs::hostFaults().reset();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(file("out.irc") + ": cannot write: " + std::strerror(row.err)), std::string::npos) << r.err;
    EXPECT_EQ(names(run.drive.mirc()), expected) << "no private file is left";
    if (row.afterRename) {
      EXPECT_EQ(read(file("out.irc")), want);
    } else if (row.target != Target::New) {
      EXPECT_EQ(read(file("out.irc")), old);
    }
    if (row.target == Target::Linked) {
      EXPECT_EQ(read(file("other.irc")), old);
      EXPECT_EQ(info(file("out.irc")).st_nlink, 2u);
    }
  }
}

TEST_F(Output, ANameOf254BytesIsWritten) {
  const std::string name = std::string(254, 'x');
  for (const char* round : {"new", "over the old one"}) {
    SCOPED_TRACE(round);
    const Converted r = convertTo(file(name));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read(file(name)), want);
    EXPECT_EQ(names(run.drive.mirc()), (std::vector<std::string>{"a.mrc", name}));
  }
}

// The converter as another user, as a shell of that user would run it: a
// test uid and gid with no groups (no user entry needed). Its status and
// standard error.
struct AsUser {
  int status;
  std::string err;
};

constexpr uid_t TestUid = 54321;

AsUser convertAsTestUser(const std::string& input, const std::string& output, const fs::path& errFile) {
  const std::string command = "setpriv --reuid=" + std::to_string(TestUid) + " --regid=" + std::to_string(TestUid) +
                              " --clear-groups -- '" + IRCPAINT_CONVERT_BINARY + "' '" + input + "' -o '" + output +
                              "' 2>'" + errFile.string() + "'";
  const int status = std::system(command.c_str());
  std::ifstream in(errFile);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
}

// A file the user may not write is refused as the shell refuses it
// ("echo x > file"), though the folder would take a new file: read-only
// and the user's own, or another user's.
TEST_F(Output, AFileTheUserMayNotWriteIsRefused) {
  if (::geteuid() != 0) {
    // Without root only the user's own read-only file can be tried.
    run.drive.write("ro.irc", "kept");
    ::chmod(file("ro.irc").c_str(), 0444);
    const Converted r = convertTo(file("ro.irc"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(read(file("ro.irc")), "kept");
    GTEST_SKIP() << "another user's file needs root to make (setpriv to a test uid)";
  }
  if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
  // The test user may enter the folders, read the input and make files.
  ::chmod(run.drive.root().c_str(), 0755);
  ::chmod(run.drive.mirc().c_str(), 0777);
  ::chmod(file("a.mrc").c_str(), 0644);
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
  };
  const Case cases[] = {
      {"read-only, the user's own", TestUid, 0444},
      {"another user's", 4321, 0644},
      {"another user's, group-writable only", 4321, 0664},
  };
  const fs::path errFile = run.drive.root() / "err.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.drive.write("out.irc", "kept");
    ASSERT_EQ(::chown(file("out.irc").c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(file("out.irc").c_str(), c.mode), 0);
    const AsUser r = convertAsTestUser(file("a.mrc"), file("out.irc"), errFile);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(file("out.irc") + ": cannot write: Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(read(file("out.irc")), "kept");
    EXPECT_EQ(info(file("out.irc")).st_uid, c.owner);
    EXPECT_EQ(names(run.drive.mirc()), (std::vector<std::string>{"a.mrc", "out.irc"}));
  }
  // A file the user may write is replaced; the process may not give it away,
  // so it becomes the process's own, with its mode kept.
  run.drive.write("out.irc", "old");
  ASSERT_EQ(::chown(file("out.irc").c_str(), 4321, TestUid), 0);
  ASSERT_EQ(::chmod(file("out.irc").c_str(), 0666), 0);
  const AsUser r = convertAsTestUser(file("a.mrc"), file("out.irc"), errFile);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read(file("out.irc")), want);
  EXPECT_EQ(info(file("out.irc")).st_uid, TestUid);
  EXPECT_EQ(info(file("out.irc")).st_mode & 07777, 0666u);
}

// A small tmpfs of the test's own, mounted while it lives.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    fs::create_directories(at);
    mounted_ = ::geteuid() == 0 &&
               std::system(("mount -t tmpfs -o size=1m tmpfs '" + at.string() + "' 2>/dev/null").c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) std::system(("umount '" + at_.string() + "'").c_str());
  }
  bool mounted() const { return mounted_; }
  // Fills it with a file of its own but for about room bytes.
  void fillBut(std::uintmax_t room) const {
    {
      std::ofstream out(at_ / "filler", std::ios::binary);
      const std::string block(4096, 'f');
      for (int i = 0; i < 1024 && out; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    const std::uintmax_t size = fs::file_size(at_ / "filler");
    fs::resize_file(at_ / "filler", size > room ? size - room : 0);
  }
  void empty() const { fs::remove(at_ / "filler"); }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// A hard-linked file on a full disk: the private copy of the new text fits,
// but the room for the new text in the file itself cannot be reserved, so
// not a byte of the file changes; with room again both names see it whole.
TEST_F(Output, AHardLinkOnAFullDiskKeepsItsOldBytes) {
  const fs::path mountPoint = run.drive.root() / "small";
  const SmallDisk disk(mountPoint);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root and a mount that works here";
  // A long text of many cells, much longer than the old file.
  std::string art = " 70  15 \r\n";
  for (int i = 0; i < 70 * 15; ++i) art += " " + std::to_string(i % 16) + " " + std::to_string((i / 16) % 16) + " 219 \r\n";
  run.drive.write("big.mrc", art);
  const std::string wanted = runConvert({file("big.mrc"), "--to", "html"}).out;
  const std::string old(3000, 'o');
  const fs::path target = mountPoint / "out.html";
  std::ofstream(target, std::ios::binary) << old;
  fs::create_hard_link(target, mountPoint / "other.html");
  ASSERT_GT(wanted.size(), old.size() + 16384);
  ASSERT_LT(2 * wanted.size(), 900u * 1024);
  disk.fillBut(wanted.size() + 8192);
  bool reserving = false;
  hostfs::hostFaults().reset();
  hostfs::hostFaults().actAt(hostfs::Op::Reserve, 1, [&] { reserving = true; });
  const Converted full = runConvert({file("big.mrc"), "--to", "html", "-o", target.string()});
  hostfs::hostFaults().reset();
  EXPECT_TRUE(reserving) << "the private copy fitted, the room in the file did not";
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  EXPECT_TRUE(read(target.string()) == old) << "the old bytes exactly";
  EXPECT_TRUE(read((mountPoint / "other.html").string()) == old);
  EXPECT_EQ(names(mountPoint), (std::vector<std::string>{"filler", "other.html", "out.html"}));
  disk.empty();
  const Converted roomy = runConvert({file("big.mrc"), "--to", "html", "-o", target.string()});
  EXPECT_EQ(roomy.status, 0) << roomy.err;
  EXPECT_TRUE(read(target.string()) == wanted);
  EXPECT_TRUE(read((mountPoint / "other.html").string()) == wanted);
  EXPECT_EQ(info(target.string()).st_nlink, 2u);
}

}  // namespace
}  // namespace ircpaint

namespace ircpaint {
namespace {

// The converter in a process of its own under a limit of the shell's
// (setrlimit as `ulimit` sets it), its input from a file or through a pipe.
struct Limited {
  int status = 0;
  std::string err;
};

Limited inOwnProcess(const std::function<void()>& setUp, const std::vector<std::string>& args,
                     const std::string& errFile, std::size_t pipeBytes = 0) {
  int feed[2] = {-1, -1};
  if (pipeBytes && ::pipe(feed) != 0) return {-1, "no pipe"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(errFd, 2);
    if (pipeBytes) {
      ::dup2(feed[0], 0);
      ::close(feed[0]);
      ::close(feed[1]);
    }
    setUp();
    std::vector<char*> argv{const_cast<char*>(IRCPAINT_CONVERT_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(IRCPAINT_CONVERT_BINARY, argv.data());
    ::_exit(127);
  }
  if (pipeBytes) {
    ::close(feed[0]);
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    const std::string block(1 << 20, 'x');
    for (std::size_t sent = 0; sent < pipeBytes; sent += block.size()) {
      std::size_t stored = 0;
      if (writeAllBytes(feed[1], block.data(), block.size(), stored) != 0) break;
    }
    ::close(feed[1]);
    ::sigaction(SIGPIPE, &before, nullptr);
  }
  Limited l;
  ::waitpid(pid, &l.status, 0);
  std::ifstream in(errFile);
  l.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return l;
}

Limited underLimit(int resource, rlim_t limit, const std::vector<std::string>& args, const std::string& errFile,
                   std::size_t pipeBytes = 0) {
  return inOwnProcess(
      [resource, limit] {
        const rlimit r{limit, limit};
        ::setrlimit(resource, &r);
      },
      args, errFile, pipeBytes);
}

std::vector<std::string> privateFilesIn(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (hostfs::isPrivateName(e.path().filename().string())) found.push_back(e.path().filename().string());
  }
  return found;
}

// A file size limit below the output: one line naming the limit, status 1,
// the old file as it was and no private file, for a new file, over a file
// and over a file with another hard link.
TEST_F(Output, AFileSizeLimitIsOneLineAndLeavesNothing) {
  std::string wide;
  for (int row = 0; row < 200; ++row) {
    for (int cell = 0; cell < 80; ++cell) wide += "\x03" + std::to_string(cell % 16) + "," + std::to_string(row % 16) + "#";
    wide += "\r\n";
  }
  run.drive.write("wide.irc", wide);
  for (const bool existing : {false, true, true}) {
    static int round = 0;
    const bool linked = existing && round++ > 0;
    SCOPED_TRACE(linked ? "linked" : existing ? "existing" : "new");
    fs::remove(file("out.html"));
    fs::remove(file("other.html"));
    if (existing) run.drive.write("out.html", "old");
    if (linked) fs::create_hard_link(file("out.html"), file("other.html"));
    const Limited l = underLimit(RLIMIT_FSIZE, 20 * 1024, {file("wide.irc"), "--to", "html", "-o", file("out.html")},
                                 (run.drive.root() / "err.txt").string());
    ASSERT_TRUE(WIFEXITED(l.status)) << "not ended by a signal: " << l.status;
    EXPECT_EQ(WEXITSTATUS(l.status), 1);
    EXPECT_EQ(l.err, "ircpaint-convert: " + file("out.html") + ": cannot write: past the file size limit (ulimit -f)\n");
    EXPECT_EQ(privateFilesIn(run.drive.mirc()), std::vector<std::string>{});
    if (existing) {
      EXPECT_EQ(read(file("out.html")), "old");
    } else {
      EXPECT_FALSE(fs::exists(file("out.html")));
    }
  }
}

// The same limit on standard output is named the same way.
TEST_F(Output, AFileSizeLimitOnStandardOutputIsNamed) {
  std::string wide;
  for (int row = 0; row < 200; ++row) wide += std::string(160, '#') + "\r\n";
  run.drive.write("wide.irc", wide);
  const std::string so = (run.drive.root() / "so.irc").string();
  const Limited l = inOwnProcess(
      [&so] {
        const int fd = ::open(so.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 1);
        const rlimit r{20 * 1024, 20 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &r);
      },
      {file("wide.irc")}, (run.drive.root() / "err.txt").string());
  ASSERT_TRUE(WIFEXITED(l.status)) << "not ended by a signal: " << l.status;
  EXPECT_EQ(WEXITSTATUS(l.status), 1);
  EXPECT_EQ(l.err, "ircpaint-convert: standard output: cannot write: past the file size limit (ulimit -f)\n");
}

// Memory that runs out (a limit on the address space, a big input through a
// pipe): the converter gets through where it needs no such memory, or ends
// with one line and status 1, never by a signal, and leaves no private file.
TEST_F(Output, ExhaustedMemoryIsOneLineAndStatusOne) {
  if (testing_support::SanitizerTakesFaults) GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
  const Limited l = underLimit(RLIMIT_AS, rlim_t{256} << 20, {"-", "--from", "irc", "--to", "html", "-o", file("out.html")},
                               (run.drive.root() / "err.txt").string(), std::size_t{600} << 20);
  ASSERT_TRUE(WIFEXITED(l.status)) << "not ended by a signal: " << l.status << " " << l.err;
  if (WEXITSTATUS(l.status) != 0) {
    EXPECT_EQ(WEXITSTATUS(l.status), 1);
    EXPECT_EQ(l.err, "ircpaint-convert: standard input: out of memory\n");
  }
  EXPECT_EQ(privateFilesIn(run.drive.mirc()), std::vector<std::string>{});
}

// A file the user may write in a folder the user may not: written in place,
// as the shell writes it, with a warning that it was not atomic; the
// folder gets no file. (Run as root, the converter runs as a user of the
// test's own, for whom only the file is writable.)
TEST_F(Output, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  constexpr uid_t TestUser = 64322;
  const bool root = ::geteuid() == 0;
  fs::permissions(run.drive.root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(run.drive.mirc(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(file("a.mrc"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const std::string errFile = (run.drive.root() / "err.txt").string();
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "with another hard link" : "alone");
    const fs::path shut = run.drive.root() / "shut";
    if (fs::exists(shut)) fs::permissions(shut, fs::perms::owner_all);
    fs::remove_all(shut);
    fs::create_directory(shut);
    std::ofstream(shut / "t.irc") << "old bytes, longer than the new ones are going to be, by far; and more\n";
    if (linked) fs::create_hard_link(shut / "t.irc", shut / "also.irc");
    if (root) {
      ASSERT_EQ(::chown((shut / "t.irc").c_str(), TestUser, TestUser), 0);
      fs::permissions(shut, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    } else {
      fs::permissions(shut, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::string target = (shut / "t.irc").string();
    const Limited l = inOwnProcess(
        [root] {
          if (root && (::setgid(TestUser) != 0 || ::setuid(TestUser) != 0)) ::_exit(126);
        },
        {file("a.mrc"), "-o", target}, errFile);
    fs::permissions(shut, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(l.status)) << l.status;
    EXPECT_EQ(WEXITSTATUS(l.status), 0) << l.err;
    EXPECT_EQ(l.err, "ircpaint-convert: warning: " + target +
                         ": its folder takes no new file, so it was written in place, not atomically\n");
    EXPECT_EQ(read(target), want);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(shut)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    if (linked) {
      EXPECT_EQ(read((shut / "also.irc").string()), want) << "one file under both names";
      EXPECT_EQ(names, (std::vector<std::string>{"also.irc", "t.irc"}));
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"t.irc"});
    }
  }
}

// The converter spawned with -o; its process id.
pid_t spawnConvert(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(IRCPAINT_CONVERT_BINARY)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, IRCPAINT_CONVERT_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// IRC art wide and tall enough that its HTML takes a while to write.
std::string bigIrcArt(int seed) {
  std::string art;
  for (int row = 0; row < 400; ++row) {
    for (int cell = 0; cell < 120; ++cell) art += "\x03" + std::to_string((cell + seed) % 16) + "," + std::to_string(row % 16) + "#";
    art += "\r\n";
  }
  return art;
}

// SIGKILL at random moments of -o over a hard-linked target, then the next
// write into the folder: both names show the old file or the new one,
// whole, every time, and no journal is left.
TEST_F(Output, AKillOfAWriteOverAHardLinkedFileLeavesAWholeFileAfterTheNextWrite) {
  run.drive.write("big.irc", bigIrcArt(0));
  const Converted whole = runConvert({file("big.irc"), "--to", "html"});
  ASSERT_EQ(whole.status, 0);
  const std::string old(whole.out.size() + 5000, 'o');
  std::mt19937 rng(3434);
  int kills = 0;
  int torn = 0;
  for (int round = 0; round < 40; ++round) {
    run.drive.write("out.html", old);
    fs::remove(file("other.html"));
    fs::create_hard_link(file("out.html"), file("other.html"));
    const pid_t pid = spawnConvert({file("big.irc"), "--to", "html", "-o", file("out.html")});
    ASSERT_GT(pid, 0);
    // A write takes some 30 ms; the rewrite in place its last few.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 35000)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++kills;
    // The next write into the folder.
    ASSERT_EQ(runConvert({file("big.irc"), "--to", "irc", "-o", file("next.irc")}).status, 0);
    const std::string now = read(file("out.html"));
    if (now != old && now != whole.out) ++torn;
    EXPECT_EQ(read(file("other.html")), now);
    for (const auto& e : fs::directory_iterator(run.drive.mirc())) {
      EXPECT_EQ(e.path().filename().string().rfind(".~ircpaint-journal-", 0), std::string::npos) << e.path();
    }
  }
  EXPECT_EQ(torn, 0) << kills << " of 40 writes killed";
  EXPECT_GT(kills, 0);
}

// Two converters writing one hard-linked target at once, again and again:
// they take turns by the file's lock, so a reader that takes the shared lock
// sees one whole version each time, and so does everyone at the end.
TEST_F(Output, TwoWritersOfAHardLinkedFileTakeTurns) {
  run.drive.write("one.irc", bigIrcArt(1));
  run.drive.write("two.irc", bigIrcArt(2).substr(0, 20000));
  const std::string versions[2] = {runConvert({file("one.irc"), "--to", "html"}).out,
                                   runConvert({file("two.irc"), "--to", "html"}).out};
  run.drive.write("out.html", versions[0]);
  fs::create_hard_link(file("out.html"), file("other.html"));
  int torn = 0;
  int reads = 0;
  for (int round = 0; round < 25; ++round) {
    const pid_t a = spawnConvert({file("one.irc"), "--to", "html", "-o", file("out.html")});
    const pid_t b = spawnConvert({file("two.irc"), "--to", "html", "-o", file("out.html")});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    for (int i = 0; i < 4; ++i, ++reads) {
      const int fd = ::open(file("other.html").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::flock(fd, LOCK_SH), 0);
      std::string seen;
      char block[65536];
      for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) seen.append(block, static_cast<std::size_t>(n));
      ::close(fd);
      if (seen != versions[0] && seen != versions[1]) ++torn;
    }
    for (const pid_t p : {a, b}) {
      int status = 0;
      ::waitpid(p, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::string end = read(file("out.html"));
    if (end != versions[0] && end != versions[1]) ++torn;
  }
  EXPECT_EQ(torn, 0) << "of " << reads << " reads and 25 ends";
  EXPECT_EQ(read(file("other.html")), read(file("out.html")));
}

}  // namespace
}  // namespace ircpaint

namespace ircpaint {
namespace {

// A file named with -o takes the rows as they come, into its private file:
// while the converter still writes, the target is the old file and the
// private file already holds the first part; at the end the whole result,
// the same as standard output's, and for svg its size written at its start.
TEST_F(Output, AFileTakesTheRowsAsTheyComeIntoItsPrivateFile) {
  run.drive.write("big.irc", manyPartsArt());
  for (const std::string target : {"irc", "ansi", "html", "svg"}) {
    SCOPED_TRACE(target);
    run.drive.write("big.out", "old");
    std::size_t privateBytes = 0;
    std::string targetMeanwhile;
    hostfs::hostFaults().reset();
    hostfs::hostFaults().actAt(hostfs::Op::Write, 2, [&] {
      targetMeanwhile = read(file("big.out"));
      for (const auto& e : fs::directory_iterator(run.drive.mirc())) {
        if (hostfs::isPrivateName(e.path().filename().string())) privateBytes = static_cast<std::size_t>(e.file_size());
      }
    });
    const Converted r = runConvert({"--to", target, file("big.irc"), "-o", file("big.out")});
    hostfs::hostFaults().reset();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(targetMeanwhile, "old");
    EXPECT_GE(privateBytes, 1u << 16) << "the first part is in the private file before the second";
    EXPECT_EQ(read(file("big.out")), runConvert({"--to", target, file("big.irc")}).out);
    EXPECT_EQ(strayFiles(), "");
  }
}

// The write in place of a file whose folder takes no new file (the private
// file's creation refused with EACCES), at each of its steps failing: the
// old bytes exactly under both names, status 1 with the reason, no file of
// its own; and with nothing failing, the new result and the warning.
TEST_F(Output, EveryFailingStepOfAWriteInPlaceLeavesTheOldFile) {
  using hostfs::Op;
  struct Row {
    const char* name;
    Op op;
    int nth;
    int err;
  };
  const Row rows[] = {
      {"nothing else fails", Op::Open, 1, 0},
      {"the copy in memory, full", Op::Write, 1, ENOSPC},
      {"reserve", Op::Reserve, 1, ENOSPC},
      {"the rewrite", Op::Write, 2, EIO},
      {"cut", Op::Truncate, 1, EIO},
      {"sync", Op::Sync, 1, EIO},
  };
  const std::string old = std::string(3000, 'o');
  for (const bool linked : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (linked ? ", linked" : ""));
      fs::remove(file("out.irc"));
      fs::remove(file("other.irc"));
      run.drive.write("out.irc", old);
      if (linked) fs::create_hard_link(file("out.irc"), file("other.irc"));
      hostfs::hostFaults().reset();
      hostfs::hostFaults().failNth(Op::Create, 1, EACCES);
      if (row.err) hostfs::hostFaults().failNth(row.op, row.nth, row.err);
      const Converted r = convertTo(file("out.irc"));
      hostfs::hostFaults().reset();
      const std::string warning = "ircpaint-convert: warning: " + file("out.irc") +
                                  ": its folder takes no new file, so it was written in place, not atomically\n";
      std::vector<std::string> expected{"a.mrc", "out.irc"};
      if (linked) expected = {"a.mrc", "other.irc", "out.irc"};
      EXPECT_EQ(names(run.drive.mirc()), expected) << "no file of its own";
      if (row.err == 0) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, warning);
        EXPECT_EQ(read(file("out.irc")), want);
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, warning + "ircpaint-convert: " + file("out.irc") + ": cannot write: " + std::strerror(row.err) +
                             "\n");
        EXPECT_EQ(read(file("out.irc")), old) << "the old bytes exactly";
      }
      if (linked) {
        EXPECT_EQ(read(file("other.irc")), read(file("out.irc")));
      }
    }
  }
}

// An svg of standard input to standard output: its size stands at its top
// and the input is read once, so the picture waits in an unnamed file under
// $TMPDIR, not in memory, and comes out the same as the picture of the file.
TEST_F(Output, AnSvgOfStandardInputWaitsInAFile) {
  const std::string art = manyPartsArt();
  run.drive.write("big.irc", art);
  const fs::path temporary = run.drive.root() / "tmp";
  fs::create_directories(temporary);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);
  const Converted piped = runConvert({"--to", "svg", "--from", "irc", "-"}, art);
  if (old) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_GT(piped.out.size(), 1u << 17);
  std::string fromFile = runConvert({"--to", "svg", file("big.irc")}).out;
  // The title is the input's name.
  fromFile.replace(fromFile.find("<title>big.irc</title>"), 22, "<title>ircpaint art</title>");
  EXPECT_EQ(piped.out, fromFile);
  EXPECT_TRUE(fs::is_empty(temporary)) << "the file it waited in is gone";
}

}  // namespace
}  // namespace ircpaint
