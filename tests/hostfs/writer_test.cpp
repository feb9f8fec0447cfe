// The one writer of whole files, seen between its steps: the private file's
// mode when it is made and before its first byte, the names it works beside,
// the order of rename and folder sync, and the private files of processes
// that are gone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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

// The whole replace of a file with bytes, as the savers make it: begin, the
// bytes, commit.
int hostWriteWhole(const fs::path& target, std::string_view bytes, WriteRule rule) {
  PendingReplace pending;
  if (const int e = hostBeginReplaceAt(target, pending, rule)) return e;
  std::size_t stored = 0;
  int e = hostWrite(pending.fd, bytes.data(), bytes.size(), stored);
  if (e == 0 && stored < bytes.size()) e = ENOSPC;
  if (e) {
    hostAbandonReplace(pending);
    return e;
  }
  return hostCommitReplace(pending);
}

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

// A user that is not this process's, for files of another user (made only
// inside the temporary folder).
constexpr uid_t OtherUser = 64321;

// Left by a process: removed at start (removeStalePrivateFiles) and by the
// next save in that folder once the process is gone and the file is old;
// only names of the exact shape the writer makes, of this user: a live
// process's file, a fresh one, look-alikes, another user's file, a whole
// rescue and a user's file stay.
TEST_F(Writer, RemovesThePrivateFilesOfProcessesThatAreGone) {
  const LiveProcess live;
  const pid_t dead = deadProcess();
  struct Left {
    std::string name;
    bool old;
    bool removed;
    bool otherUser = false;
  };
  const auto pidText = [](pid_t pid) { return std::to_string(pid); };
  const std::string d = pidText(dead);
  const std::vector<Left> files = {
      {".~ircpaint-save-" + d + "-1", true, true},
      {".~ircpaint-probe-" + d + "-7", true, true},
      {".~ircpaint-rescue-" + d + "-2", true, true},
      {".~ircpaint-save-" + d + "-2", false, false},
      {".~ircpaint-save-" + pidText(live.pid()) + "-1", true, false},
      {".~ircpaint-save-" + pidText(::getpid()) + "-99999", true, false},
      {"RESCUE-" + d + ".mrc", true, false},
      {".~ircpaint-nopid", true, false},
      // Look-alikes: something after the count, no count, another purpose,
      // a number that is not the writer's decimal.
      {".~ircpaint-save-" + d + "-3-123456.tmp", true, false},
      {".~ircpaint-x-" + d + "-backup.txt", true, false},
      {".~ircpaint-notes-" + d, true, false},
      {".~ircpaint-notes-" + d + "-1", true, false},
      {".~ircpaint-save-0" + d + "-1", true, false},
      {".~ircpaint-save-" + d + "-1x", true, false},
      {".~ircpaint-save--" + d + "-1", true, false},
      // Another user's file in a shared folder.
      {".~ircpaint-save-" + d + "-4", true, false, true},
      // A whole rescue waits for its name.
      {".~ircpaint-kept-" + d + "-5", true, false},
  };
  auto plant = [&] {
    for (const Left& f : files) {
      write(folder() / f.name, "left");
      if (f.otherUser) {
        ASSERT_EQ(::chown((folder() / f.name).c_str(), OtherUser, OtherUser), 0);
      }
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

// The rescue's private file is renamed "kept" once every byte is in; a
// process killed after that leaves it, and the next start gives it the
// first free name instead of removing it. Only a gone process's, only this
// user's.
TEST_F(Writer, AWholeRescueOfAGoneProcessGetsItsName) {
  const LiveProcess live;
  const pid_t dead = deadProcess();
  const char* const names[] = {"RESCUE.mrc", "RESCUE1.mrc", "RESCUE2.mrc"};
  write(folder() / "rescue.MRC", "a user's file");
  write(folder() / (".~ircpaint-kept-" + std::to_string(dead) + "-1"), "the whole art");
  write(folder() / (".~ircpaint-kept-" + std::to_string(live.pid()) + "-1"), "a live rescue");
  write(folder() / (".~ircpaint-kept-" + std::to_string(dead) + "-2"), "another user's");
  ASSERT_EQ(::chown((folder() / (".~ircpaint-kept-" + std::to_string(dead) + "-2")).c_str(), OtherUser, OtherUser),
            0);
  EXPECT_EQ(keepLeftRescues(folder(), names, 3), std::vector<std::string>{"RESCUE1.mrc"});
  EXPECT_EQ(read(folder() / "RESCUE1.mrc"), "the whole art");
  EXPECT_EQ(read(folder() / "rescue.MRC"), "a user's file");
  EXPECT_FALSE(fs::exists(folder() / (".~ircpaint-kept-" + std::to_string(dead) + "-1")));
  EXPECT_TRUE(fs::exists(folder() / (".~ircpaint-kept-" + std::to_string(live.pid()) + "-1")));
  EXPECT_TRUE(fs::exists(folder() / (".~ircpaint-kept-" + std::to_string(dead) + "-2")));
}

}  // namespace
}  // namespace ircpaint::hostfs

namespace ircpaint::hostfs {
namespace {

// Runs work in a child process; its wait status.
int inChild(const std::function<void()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A kill at every step of a rewrite in place of a hard-linked target: after
// the next write into the folder both names show the old file or the new
// one, whole, and no private file is left.
TEST_F(Writer, AKillDuringARewriteInPlaceIsFinishedByTheNextWrite) {
  const std::string old(5000, 'o');
  const std::string fresh = std::string(3000, 'n') + "end";
  struct Step {
    const char* name;
    Op op;
    int nth;
    bool newAfter;  // the journal was whole: the next write finishes it
  };
  const Step steps[] = {
      {"before the journal's tail", Op::Write, 2, false},
      {"before the private sync", Op::Sync, 1, false},
      {"before the journal's name", Op::Rename, 1, false},
      {"before the journal's folder sync", Op::FolderSync, 1, true},
      {"before the reserve", Op::Reserve, 1, true},
      {"before the rewrite", Op::Write, 3, true},
      {"before the cut", Op::Truncate, 1, true},
      {"before the target's sync", Op::Sync, 2, true},
  };
  int kills = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    fs::remove_all(folder());
    fs::create_directory(folder());
    write(folder() / "pic.txt", old);
    fs::create_hard_link(folder() / "pic.txt", folder() / "other.txt");
    const int status = inChild([&] {
      hostFaults().reset();
      hostFaults().actAt(step.op, step.nth, [] { ::kill(::getpid(), SIGKILL); });
      hostWriteWhole(folder() / "pic.txt", fresh, WriteRule::Checked);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was killed at the step";
    ++kills;
    // The next write into the folder, of another file.
    ASSERT_EQ(hostWriteWhole(folder() / "else.txt", "else", WriteRule::Checked), 0);
    const std::string now = read(folder() / "pic.txt");
    EXPECT_EQ(now, step.newAfter ? fresh : old) << "whole, not torn";
    EXPECT_EQ(read(folder() / "other.txt"), now) << "both names show one file";
    EXPECT_EQ(fs::hard_link_count(folder() / "pic.txt"), 2u);
    EXPECT_TRUE(privateFiles().empty() || !step.newAfter) << "the journal is gone once finished";
  }
  EXPECT_EQ(kills, 8);
}

// Two writers of one hard-linked target at once take turns: every result
// is one whole version.
TEST_F(Writer, TwoWritersOfAHardLinkedTargetTakeTurns) {
  const std::string versions[2] = {std::string(20000, 'a') + "A", std::string(700, 'b') + "B"};
  write(folder() / "pic.txt", versions[0]);
  fs::create_hard_link(folder() / "pic.txt", folder() / "other.txt");
  setSyncWrites(false);
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = ::fork();
    if (writers[w] == 0) {
      int failed = 0;
      for (int i = 0; i < 300; ++i) failed += hostWriteWhole(folder() / "pic.txt", versions[w], WriteRule::Checked) != 0;
      ::_exit(failed == 0 ? 0 : 1);
    }
  }
  // A reader that takes the file's shared lock sees one whole version.
  int torn = 0;
  int reads = 0;
  for (; reads < 300; ++reads) {
    const int fd = ::open((folder() / "other.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    std::string seen;
    char block[4096];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) seen.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    if (seen != versions[0] && seen != versions[1]) ++torn;
  }
  for (pid_t w : writers) {
    int status = 0;
    ::waitpid(w, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  setSyncWrites(true);
  const std::string end = read(folder() / "pic.txt");
  if (end != versions[0] && end != versions[1]) ++torn;
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(read(folder() / "other.txt"), end);
  EXPECT_TRUE(privateFiles().empty());
}

}  // namespace
}  // namespace ircpaint::hostfs
