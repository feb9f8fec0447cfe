// The one writer of whole files, seen between its steps: the private file's
// mode when it is made and before its first byte, the names it works beside,
// the order of rename and folder sync, and the private files of processes
// that are gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hostfs/host_file.h"
#include "support/program_run.h"

namespace ircpaint::hostfs {
namespace {

namespace fs = std::filesystem;

class Writer : public ::testing::Test {
 protected:
  void SetUp() override { hostFaults().reset(); }
  void TearDown() override { hostFaults().reset(); }

  fs::path folder() const { return drive.mirc(); }
  std::string read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const fs::path& p, const std::string& bytes) const { std::ofstream(p, std::ios::binary) << bytes; }
  // The private files in the folder.
  std::vector<fs::path> privateFiles() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder())) {
      if (isPrivateName(e.path().filename().string())) found.push_back(e.path());
    }
    return found;
  }
  static mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }

  testing_support::TempDrive drive;
};

struct Umask {
  explicit Umask(mode_t mask) : before(::umask(mask)) {}
  ~Umask() { ::umask(before); }
  mode_t before;
};

// Nobody else may open the private copy while it is written: it is made
// 0600 and the process's own, and has the target's mode before its first
// byte.
TEST_F(Writer, ThePrivateFileIsMade0600AndGetsTheTargetsModeBeforeItsFirstByte) {
  const Umask mask(022);
  struct Case {
    const char* name;
    std::optional<mode_t> existing;  // the target's mode, if there is one
    mode_t final;
  };
  const Case cases[] = {
      {"new file", std::nullopt, 0644}, {"0600 file", 0600, 0600}, {"0640 file", 0640, 0640},
      {"0755 file", 0755, 0755},        {"0444 file", 0444, 0444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = folder() / "art.txt";
    fs::remove(target);
    if (c.existing) {
      write(target, "old");
      ::chmod(target.c_str(), *c.existing);
    }
    std::optional<mode_t> atCreation;
    std::optional<mode_t> beforeFirstByte;
    std::optional<std::uintmax_t> sizeThen;
    // The first step after the creation: the owner over a file, else the mode.
    hostFaults().actAt(c.existing ? Op::Owner : Op::Mode, 1, [&] {
      const auto found = privateFiles();
      ASSERT_EQ(found.size(), 1u);
      atCreation = modeOf(found[0]);
      struct stat st {};
      ::lstat(found[0].c_str(), &st);
      EXPECT_EQ(st.st_uid, ::geteuid());
    });
    hostFaults().actAt(Op::Write, 1, [&] {
      const auto found = privateFiles();
      ASSERT_EQ(found.size(), 1u);
      beforeFirstByte = modeOf(found[0]);
      sizeThen = fs::file_size(found[0]);
    });
    EXPECT_EQ(hostWriteWhole(target, "new bytes", WriteRule::Checked), 0);
    EXPECT_EQ(atCreation, 0600u);
    EXPECT_EQ(beforeFirstByte, c.final);
    EXPECT_EQ(sizeThen, 0u);
    EXPECT_EQ(modeOf(target), c.final);
    EXPECT_EQ(read(target), "new bytes");
    EXPECT_TRUE(privateFiles().empty());
    ::chmod(target.c_str(), 0644);
  }
}

// The private name does not grow with the target's: the longest names a
// folder holds are written, new and over an old file.
TEST_F(Writer, WorksBesideTheLongestNames) {
  for (const std::size_t length : {std::size_t{1}, std::size_t{200}, std::size_t{254}, std::size_t{255}}) {
    SCOPED_TRACE(length);
    const fs::path target = folder() / std::string(length, 'n');
    EXPECT_EQ(hostWriteWhole(target, "first", WriteRule::AsShell), 0);
    EXPECT_EQ(hostWriteWhole(target, "second", WriteRule::AsShell), 0);
    EXPECT_EQ(read(target), "second");
    EXPECT_TRUE(privateFiles().empty());
    fs::remove(target);
  }
  EXPECT_LT(privateName("rescue").size(), 40u);
}

// The folder is synced once the new name is in it: at the rename the
// target is still the old file, at the folder's sync it is the new one and
// the private file is gone.
TEST_F(Writer, SyncsTheFolderAfterTheRename) {
  const fs::path target = folder() / "art.mrc";
  write(target, "old");
  std::string atRename, atFolderSync;
  std::size_t privateAtFolderSync = 99;
  hostFaults().actAt(Op::Rename, 1, [&] { atRename = read(target); });
  hostFaults().actAt(Op::FolderSync, 1, [&] {
    atFolderSync = read(target);
    privateAtFolderSync = privateFiles().size();
  });
  EXPECT_EQ(hostWriteWhole(target, "new", WriteRule::Checked), 0);
  EXPECT_EQ(atRename, "old");
  EXPECT_EQ(atFolderSync, "new");
  EXPECT_EQ(privateAtFolderSync, 0u);
}

// A process of its own that is still running, until the end of the test.
class LiveProcess {
 public:
  LiveProcess() {
    if (::pipe(pipe_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipe_[1]);
      char byte;
      while (::read(pipe_[0], &byte, 1) < 0) {
      }
      ::_exit(0);
    }
    ::close(pipe_[0]);
  }
  ~LiveProcess() {
    ::close(pipe_[1]);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  int pipe_[2] = {-1, -1};
  pid_t pid_ = -1;
};

pid_t deadProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// Left by a process: removed at start (removeStalePrivateFiles) and by the
// next save in that folder once the process is gone and the file is old;
// a live process's file, a fresh one and a user's file stay.
TEST_F(Writer, RemovesThePrivateFilesOfProcessesThatAreGone) {
  const LiveProcess live;
  const pid_t dead = deadProcess();
  struct Left {
    std::string name;
    bool old;
    bool removed;
  };
  const auto pidText = [](pid_t pid) { return std::to_string(pid); };
  const std::vector<Left> files = {
      {".~ircpaint-save-" + pidText(dead) + "-1", true, true},
      {".~ircpaint-probe-" + pidText(dead) + "-7", true, true},
      // As older runs named theirs.
      {".~ircpaint-save-" + pidText(dead) + "-3-123456.tmp", true, true},
      {".~ircpaint-save-" + pidText(dead) + "-2", false, false},
      {".~ircpaint-save-" + pidText(live.pid()) + "-1", true, false},
      {".~ircpaint-save-" + pidText(::getpid()) + "-99999", true, false},
      {"RESCUE-" + pidText(dead) + ".mrc", true, false},
      {".~ircpaint-nopid", true, false},
  };
  auto plant = [&] {
    for (const Left& f : files) {
      write(folder() / f.name, "left");
      if (f.old) {
        const auto then = fs::file_time_type::clock::now() - StaleAge - std::chrono::seconds(5);
        fs::last_write_time(folder() / f.name, then);
      }
    }
  };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const Left& f : files) EXPECT_EQ(fs::exists(folder() / f.name), !f.removed) << f.name;
  };
  plant();
  EXPECT_EQ(removeStalePrivateFiles(folder()), 3);
  check("at start");
  plant();
  EXPECT_EQ(hostWriteWhole(folder() / "pic.mrc", "art", WriteRule::Checked), 0);
  check("by the next save");
}

}  // namespace
}  // namespace ircpaint::hostfs
