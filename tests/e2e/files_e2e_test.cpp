// The editor binary and its files under real faults: a full disk, a kill in
// the middle of a save, two editors on one drive, an art folder that cannot
// be made, a rescue that the drive cannot take, too few file handles.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/item_reader.h"
#include "support/editor_walk.h"
#include "support/pty_session.h"

namespace ircpaint::testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool startArt(PtySession& s, int width, int height) {
  return walkToEditor(s, std::to_string(width), std::to_string(height));
}

PtyOptions onDrive(const TempDrive& drive) {
  PtyOptions o;
  o.drive = &drive;
  return o;
}

// One editor that makes a new art of the size, saves it under the name and
// quits; false when it did not get through.
bool saveNewArt(const TempDrive& drive, int width, int height, std::string_view name) {
  PtySession s(onDrive(drive));
  if (!startArt(s, width, height) || !fileCommand(s, "!", name)) return false;
  if (!s.waitForText(20, 1, "Brush Location")) return false;
  s.type("q");
  return s.waitForExit() == 0;
}

// Paints the top-left cell, so the art has unsaved changes, and hangs up.
bool paintAndHangUp(PtySession& s) {
  s.type("+zz");
  if (!s.waitFor("(1, 1) painted", [](const PtySession& p) { return p.hasColours(2, 2, 1, 1, 7); })) return false;
  s.closeMaster();
  return s.waitForExit() == 0;
}

bool screenHas(const PtySession& s, std::string_view text) {
  for (int row = 1; row <= s.rows(); ++row) {
    if (s.rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool waitForReport(PtySession& s, const std::string& message) {
  return s.waitFor("the report \"" + message + "\"",
                   [&](const PtySession& p) { return screenHas(p, message + " in module IRCPAINT at address "); });
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A load of pic that must end through the stop with the message, never with
// a wrong "File doesn't exist!"; then the stop's key.
void loadEndsWith(PtySession& s, const std::string& message) {
  ASSERT_TRUE(startArt(s, 2, 1));
  ASSERT_TRUE(fileCommand(s, "@", "pic"));
  ASSERT_TRUE(waitForReport(s, message));
  EXPECT_FALSE(screenHas(s, "File doesn't exist!"));
  ASSERT_TRUE(endStopWithKeys(s));
  EXPECT_EQ(s.exitStatus(), 0);
}

// Whether the bytes read as a whole art file: the size, then every cell.
bool loadsAsArt(const std::string& bytes) {
  ircpaint::MemoryBytes source(bytes);
  ircpaint::ItemReader reader(source);
  const ircpaint::Item width = reader.next();
  const ircpaint::Item height = reader.next();
  if (width.failure != ircpaint::ItemFailure::None || height.failure != ircpaint::ItemFailure::None) return false;
  if (width.value < 1 || width.value > 70 || height.value < 1 || height.value > 15) return false;
  for (int i = 0; i < width.value * height.value * 3; ++i) {
    if (reader.next().failure != ircpaint::ItemFailure::None) return false;
  }
  return reader.next().failure == ircpaint::ItemFailure::PastEnd;
}

// A small tmpfs mounted on a folder for the life of the object; only root
// may mount one.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& where) : where_(where) {
    if (::geteuid() != 0) {
      why_ = "mounting a tmpfs needs root";
      return;
    }
    if (::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
      why_ = std::string("mount failed: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

  // Fills what room is left with one file, to the last byte.
  void fill() const {
    std::FILE* f = std::fopen((where_ / "filler").c_str(), "wb");
    if (!f) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string block(4096, 'x');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
      while (std::fwrite(block.data(), 1, size, f) == size) {
      }
      std::clearerr(f);
    }
    std::fclose(f);
  }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string why_;
};

TEST(FilesOnARealDisk, AFullDiskKeepsTheEarlierArtWholeAndTheProbeSaysDiskFull) {
  TempDrive drive;
  // The mount hides the drive's own mirc folder while it lasts.
  SmallDisk disk(drive.root());
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill: " << disk.why();
  fs::create_directory(drive.mirc());
  PtyOptions o = onDrive(drive);
  ASSERT_TRUE(saveNewArt(drive, 1, 1, "pic"));
  const std::string earlier = drive.read("pic.mrc");
  ASSERT_TRUE(loadsAsArt(earlier));
  disk.fill();

  {
    PtySession s(o);
    ASSERT_TRUE(startArt(s, 70, 15));
    ASSERT_TRUE(fileCommand(s, "!", "pic"));
    ASSERT_TRUE(waitForReport(s, "Disk full"));
    ASSERT_TRUE(endStopWithKeys(s));
    EXPECT_EQ(s.exitStatus(), 0);
  }
  EXPECT_EQ(drive.read("pic.mrc"), earlier) << "the earlier art, byte for byte";
  EXPECT_EQ(entries(drive.mirc()), std::vector<std::string>{"pic.mrc"}) << "no stray files";

  // The listing cannot write the name it found: not "File doesn't exist!".
  {
    PtySession s(o);
    loadEndsWith(s, "Disk full");
  }
  EXPECT_EQ(entries(drive.mirc()), std::vector<std::string>{"pic.mrc"});

  // Painted art the full disk cannot take goes to the state folder, and
  // standard error says why and where.
  {
    PtySession s(o);
    ASSERT_TRUE(startArt(s, 3, 1));
    ASSERT_TRUE(paintAndHangUp(s));
    const fs::path kept = s.stateFolder() / "ircpaint" / "RESCUE.mrc";
    EXPECT_EQ(s.stderrBytes(), "Unsaved art could not be kept: C:\\mirc\\ is full; it is kept in " + kept.string() +
                                   " instead\n");
    EXPECT_TRUE(loadsAsArt(readFile(kept)));
  }
  EXPECT_EQ(entries(drive.mirc()), std::vector<std::string>{"pic.mrc"});
}

// An editor that makes an art of the size and saves it as pic again and
// again, killed by SIGKILL at a random moment within 40 ms; false when it
// did not get there or ended before the kill.
bool killWhileSaving(const PtyOptions& o, int width, int height, std::mt19937& rng) {
  PtySession s(o);
  if (!startArt(s, width, height)) return false;
  std::string saves;
  for (int n = 0; n < 40; ++n) saves += "!pic\r";
  s.type(saves);
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(rng));
  while (std::chrono::steady_clock::now() < until) s.pumpWaiting();
  if (!s.running()) return false;
  s.sendSignal(SIGKILL);
  return s.waitForExit() == 128 + SIGKILL;
}

// SIGKILL at random moments while the editor saves again and again: the art
// file is always one whole save, the earlier one or the new one.
TEST(FilesOnARealDisk, AKillDuringASaveLeavesAWholeFile) {
  TempDrive drive;
  PtyOptions o = onDrive(drive);
  // The two arts the saves alternate between, each saved once whole.
  std::string whole[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(saveNewArt(drive, 70 - i, 15, "pic"));
    whole[i] = drive.read("pic.mrc");
    ASSERT_TRUE(loadsAsArt(whole[i]));
  }
  ASSERT_NE(whole[0], whole[1]);

  std::mt19937 rng(1616);
  int kills = 0, changes = 0;
  std::string before = whole[1];
  for (int round = 0; round < 60; ++round) {
    const int art = round % 2;
    ASSERT_TRUE(killWhileSaving(o, 70 - art, 15, rng));
    ++kills;
    const std::string now = drive.read("pic.mrc");
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(now.size()) + " bytes");
    EXPECT_TRUE(now == whole[0] || now == whole[1]) << "a whole save";
    EXPECT_TRUE(loadsAsArt(now));
    if (now != before) ++changes;
    before = now;
  }
  EXPECT_GE(kills, 50);
  EXPECT_GT(changes, 0) << "some kills came after a save had landed";
  // Kills inside a save leave its private file behind, which nothing shows.
  int cutSaves = 0;
  for (const std::string& name : entries(drive.mirc())) cutSaves += name.starts_with(".~ircpaint-save-");
  RecordProperty("saves_cut_by_a_kill", cutSaves);
}

// SIGKILL at random moments while the editor saves again and again over a
// file with another hard link: after the next start both names show one
// whole save (a rewrite cut off is finished from its journal).
TEST(FilesOnARealDisk, AKillDuringASaveOverAHardLinkedFileIsWholeAfterTheNextStart) {
  TempDrive drive;
  PtyOptions o = onDrive(drive);
  std::string whole[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(saveNewArt(drive, 70 - i * 60, 15 - i * 10, "pic"));
    whole[i] = drive.read("pic.mrc");
  }
  fs::create_hard_link(drive.mirc() / "pic.mrc", drive.mirc() / "other.mrc");
  std::mt19937 rng(2727);
  int kills = 0, torn = 0;
  for (int round = 0; round < 30; ++round) {
    const int art = round % 2;
    ASSERT_TRUE(killWhileSaving(o, 70 - art * 60, 15 - art * 10, rng));
    ++kills;
    {
      // The next start.
      PtySession s(o);
      ASSERT_TRUE(s.waitForText(12, 26, "Please be sure NumLock is on!"));
      s.closeMaster();
      ASSERT_EQ(s.waitForExit(), 0);
    }
    const std::string now = drive.read("pic.mrc");
    if (now != whole[0] && now != whole[1]) ++torn;
    EXPECT_EQ(drive.read("other.mrc"), now) << "one file under both names";
    EXPECT_EQ(fs::hard_link_count(drive.mirc() / "pic.mrc"), 2u);
  }
  EXPECT_EQ(torn, 0) << "of " << kills << " kills";
  for (const std::string& name : entries(drive.mirc())) EXPECT_FALSE(name.starts_with(".~ircpaint-journal-")) << name;
}

// Two editors on one drive load at the same moments; each gets the right
// answer every time, and neither disturbs the other's probe.
TEST(FilesOnARealDisk, TwoEditorsLoadingAtOnceBothGetTheRightAnswer) {
  TempDrive drive;
  PtyOptions o = onDrive(drive);
  {
    PtySession s(o);
    ASSERT_TRUE(startArt(s, 2, 1));
    ASSERT_TRUE(fileCommand(s, "!", "pic"));
    ASSERT_TRUE(fileCommand(s, "#", "TestDir"));
    ASSERT_TRUE(s.waitForRowContaining(12, "Use command /play"));
    s.type("x");
    ASSERT_TRUE(s.waitForText(20, 1, "Brush Location"));
    s.type("q");
    ASSERT_EQ(s.waitForExit(), 0);
  }
  const std::string exported = drive.read("TestDir.txt");
  for (int round = 0; round < 10; ++round) {
    const bool found = round % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round));
    std::optional<PtySession> editors[2];
    for (auto& e : editors) {
      e.emplace(o);
      ASSERT_TRUE(startArt(*e, 1, 1));
    }
    for (auto& e : editors) e->type("@");
    for (auto& e : editors) ASSERT_TRUE(e->waitForText(1, 1, "Enter File Name for Loading"));
    for (auto& e : editors) e->type(found ? "pic\r" : "nothere\r");
    for (auto& e : editors) {
      if (found) {
        ASSERT_TRUE(e->waitForText(1, 1, "╔══╗")) << "the 2 x 1 art loaded";
      } else {
        ASSERT_TRUE(e->waitForText(12, 31, "File doesn't exist!"));
        e->type("x");
        ASSERT_TRUE(e->waitForText(1, 1, "╔═╗")) << "the 1 x 1 art stays";
      }
      e->type("q");
      EXPECT_EQ(e->waitForExit(), 0);
    }
  }
  EXPECT_EQ(drive.read("TestDir.txt"), exported) << "an export named TestDir survives the loads";
  EXPECT_EQ(entries(drive.mirc()), (std::vector<std::string>{"TestDir.txt", "pic.mrc"})) << "no probe file left";
}

// Two editors saving the same name at the same moments: every save is whole,
// also to a reader that reads the file meanwhile, and the file ends as the
// last one left it.
TEST(FilesOnARealDisk, TwoEditorsSavingOneNameEachSaveWhole) {
  TempDrive drive;
  PtyOptions o = onDrive(drive);
  std::optional<PtySession> editors[2];
  std::string whole[2];
  for (int i = 0; i < 2; ++i) {
    editors[i].emplace(o);
    ASSERT_TRUE(startArt(*editors[i], 70 - i, 15));
  }
  // What each one saves, saved alone first.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(fileCommand(*editors[i], "!", "pic"));
    ASSERT_TRUE(editors[i]->waitForText(20, 1, "Brush Location"));
    // The save is done once the file holds it.
    ASSERT_TRUE(editors[i]->waitFor("the save", [&](const PtySession&) {
      return drive.read("pic.mrc").starts_with(" " + std::to_string(70 - i) + " ");
    }));
    whole[i] = drive.read("pic.mrc");
    ASSERT_TRUE(loadsAsArt(whole[i]));
  }
  for (int round = 0; round < 5; ++round) {
    std::string saves;
    for (int n = 0; n < 20; ++n) saves += "!pic\r";
    for (auto& e : editors) e->type(saves + "6");
    // Read meanwhile, as an IRC client reads an export: always a whole file.
    // Both have done every save when the key typed after them has been read.
    const std::string moved = "X:  " + std::to_string(round + 2);
    int reads = 0, wrong = 0;
    const auto deadline = std::chrono::steady_clock::now() + PtySession::DefaultDeadline;
    while (!(editors[0]->hasText(21, 1, moved) && editors[1]->hasText(21, 1, moved)) &&
           std::chrono::steady_clock::now() < deadline) {
      const std::string now = drive.read("pic.mrc");
      ++reads;
      if (now != whole[0] && now != whole[1]) ++wrong;
      for (auto& e : editors) e->pumpWaiting();
    }
    for (auto& e : editors) ASSERT_TRUE(e->waitForText(21, 1, moved));
    EXPECT_EQ(wrong, 0) << "round " << round << ": " << wrong << " of " << reads << " reads saw no whole save";
    const std::string now = drive.read("pic.mrc");
    EXPECT_TRUE(now == whole[0] || now == whole[1]) << "round " << round << ": a whole save";
  }
  // The one that saves last wins.
  ASSERT_TRUE(fileCommand(*editors[1], "!", "pic"));
  ASSERT_TRUE(editors[1]->waitFor("the last save", [&](const PtySession&) { return drive.read("pic.mrc") == whole[1]; }));
  for (auto& e : editors) {
    e->type("q");
    EXPECT_EQ(e->waitForExit(), 0);
  }
  EXPECT_EQ(entries(drive.mirc()), std::vector<std::string>{"pic.mrc"}) << "no private file left";
}

// Names match without regard to case for the code-page-437 letters too: a
// name typed in capitals finds the file saved in small letters.
TEST(FilesOnARealDisk, ACodePageLetterMatchesItsOtherCase) {
  TempDrive drive;
  ASSERT_TRUE(saveNewArt(drive, 2, 1, "été"));
  ASSERT_TRUE(drive.exists("été.mrc"));
  PtySession t(onDrive(drive));
  ASSERT_TRUE(startArt(t, 1, 1));
  ASSERT_TRUE(fileCommand(t, "@", "ÉTÉ"));
  ASSERT_TRUE(t.waitForText(1, 1, "╔══╗")) << "the 2 x 1 art loaded";
  t.type("q");
  EXPECT_EQ(t.waitForExit(), 0);
}

// Under a descriptor limit the listing cannot open the folder: the load ends
// with "Too many files", not with a wrong "File doesn't exist!". The limit
// leaves the editor one free descriptor in its main loop (7 for a plain
// build, as with "ulimit -n 7"): enough for the probe file, none for the
// folder.
TEST(FilesOnARealDisk, TooFewFileHandlesEndTheLoadWithTooManyFiles) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer runtime opens descriptors of its own, so the limit cannot be exact";
#endif
  TempDrive drive;
  drive.write("pic.mrc", " 1             1 \r\n 0             15            65 \r\n");
  PtyOptions o = onDrive(drive);
  // The descriptor the editor's next open gets: its lowest free one.
  int next = 0;
  {
    PtySession s(o);
    ASSERT_TRUE(startArt(s, 2, 1));
    while (fs::exists("/proc/" + std::to_string(s.pid()) + "/fd/" + std::to_string(next))) ++next;
    s.type("q");
    ASSERT_EQ(s.waitForExit(), 0);
  }
  const char* binary = std::getenv("IRCPAINT_TEST_BINARY");
  o.argv = {"/bin/sh", "-c", "ulimit -n " + std::to_string(next + 1) + " && exec \"$0\"",
            binary && *binary ? binary : IRCPAINT_BINARY};
  PtySession s(o);
  loadEndsWith(s, "Too many files");
  EXPECT_EQ(entries(drive.mirc()), std::vector<std::string>{"pic.mrc"}) << "no probe file left";
}

// An art folder that cannot be made at start: the editor runs anyway, saves
// and loads say what is wrong, and standard error names the folder.
TEST(FilesOnARealDisk, AnArtFolderThatCannotBeMadeStillLetsTheEditorRun) {
  struct Case {
    const char* name;
    bool underAFile;  // the drive folder itself lies under a file
    const char* command;
    const char* report;
  };
  const Case cases[] = {
      {"a file named mirc, save", false, "!", "Path not found"},
      {"a file named mirc, export", false, "#", "Path not found"},
      {"a file named mirc, load", false, "@", "Path not found"},
      {"a drive under a file, save", true, "!", "Path not found"},
      {"a drive under a file, load", true, "@", "Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    fs::remove_all(drive.mirc());
    std::ofstream(drive.mirc()) << "a file, not a folder";
    PtyOptions o = onDrive(drive);
    const fs::path root = c.underAFile ? drive.mirc() / "drive" : drive.root();
    if (c.underAFile) o.environment.push_back({"IRCPAINT_DRIVE_C", root.string()});
    PtySession s(o);
    ASSERT_TRUE(startArt(s, 2, 1));
    ASSERT_TRUE(fileCommand(s, c.command, "pic"));
    ASSERT_TRUE(waitForReport(s, c.report));
    ASSERT_TRUE(endStopWithKeys(s));
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_EQ(s.stderrBytes(), "ircpaint: C:\\mirc\\ (" + (root / "mirc").string() +
                                   ") could not be made: Not a directory\n");
    EXPECT_EQ(readFile(drive.mirc()), "a file, not a folder");
  }
}

// Art the drive has no free rescue name for goes to the state folder,
// $XDG_STATE_HOME/ircpaint, else ~/.local/state/ircpaint.
TEST(FilesOnARealDisk, ARescueWithEveryNameTakenGoesToTheStateFolder) {
  for (const bool xdg : {true, false}) {
    SCOPED_TRACE(xdg ? "XDG_STATE_HOME" : "HOME");
    TempDrive drive;
    for (int n = 0; n <= 99; ++n) drive.write("RESCUE" + (n ? std::to_string(n) : std::string()) + ".mrc", "mine");
    TempDrive home;
    PtyOptions o = onDrive(drive);
    if (!xdg) {
      o.environment.push_back({"XDG_STATE_HOME", std::nullopt});
      o.environment.push_back({"HOME", home.root().string()});
    }
    PtySession s(o);
    ASSERT_TRUE(startArt(s, 3, 1));
    ASSERT_TRUE(paintAndHangUp(s));
    const fs::path kept =
        (xdg ? s.stateFolder() : home.root() / ".local" / "state") / "ircpaint" / "RESCUE.mrc";
    EXPECT_EQ(s.stderrBytes(), "Unsaved art could not be kept: C:\\mirc\\RESCUE.mrc to RESCUE99.mrc are all taken; "
                               "it is kept in " + kept.string() + " instead\n");
    EXPECT_TRUE(loadsAsArt(readFile(kept)));
    EXPECT_EQ(drive.read("RESCUE99.mrc"), "mine");
  }
}

// The rescue writes under a private name of its own: a RESCUE.$$$ (the name
// older runs wrote under) is a file like any other and stays as it was.
TEST(FilesOnARealDisk, AnOldRescueTemporaryStaysAsItWas) {
  TempDrive drive;
  drive.write("RESCUE.$$$", "left by a run that was cut off");
  PtyOptions o = onDrive(drive);
  PtySession s(o);
  ASSERT_TRUE(startArt(s, 3, 1));
  ASSERT_TRUE(paintAndHangUp(s));
  EXPECT_EQ(s.stderrBytes(), "Unsaved art kept in C:\\mirc\\RESCUE.mrc (" +
                                 fs::canonical(drive.mirc() / "RESCUE.mrc").string() + ")\n");
  EXPECT_TRUE(loadsAsArt(drive.read("RESCUE.mrc")));
  EXPECT_EQ(drive.read("RESCUE.$$$"), "left by a run that was cut off");
}


// What a run cut off by SIGKILL left (its private files carry its process
// id) is removed when the editor starts; a running process's file stays.
TEST(FilesOnARealDisk, AtStartThePrivateFilesOfGoneProcessesAreRemoved) {
  TempDrive drive;
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string left = ".~ircpaint-save-" + std::to_string(gone) + "-1";
  const std::string running = ".~ircpaint-save-" + std::to_string(::getpid()) + "-1";
  for (const std::string& name : {left, running}) {
    drive.write(name, "half an art");
    fs::last_write_time(drive.mirc() / name, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  }
  PtySession s(onDrive(drive));
  ASSERT_TRUE(s.waitForText(12, 26, "Please be sure NumLock is on!"));
  EXPECT_FALSE(drive.exists(left));
  EXPECT_TRUE(drive.exists(running));
}

// A whole rescue that a killed run could not name yet (its private file
// renamed "kept") gets its RESCUE name when the next editor starts, and that
// editor says so on standard error.
TEST(FilesOnARealDisk, TheNextStartNamesAWholeRescueOfAKilledRun) {
  TempDrive drive;
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string art = " 1             1 \r\n 4             1             65 \r\n";
  drive.write("RESCUE.mrc", "mine");
  drive.write(".~ircpaint-kept-" + std::to_string(gone) + "-1", art);
  PtySession s(onDrive(drive));
  ASSERT_TRUE(startArt(s, 2, 1));
  s.type("q");
  ASSERT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(drive.read("RESCUE1.mrc"), art);
  EXPECT_EQ(drive.read("RESCUE.mrc"), "mine");
  EXPECT_EQ(s.stderrBytes(), "Unsaved art of an earlier run kept in C:\\mirc\\RESCUE1.mrc (" +
                                 (drive.mirc() / "RESCUE1.mrc").string() + ")\n");
  EXPECT_EQ(entries(drive.mirc()), (std::vector<std::string>{"RESCUE.mrc", "RESCUE1.mrc"}));
}

// Under a file size limit (ulimit -f) the editor is not killed by SIGXFSZ:
// the save fails as on a full disk, leaves no file of its own, and the line
// about the art names the limit.
TEST(FilesOnARealDisk, AFileSizeLimitFailsTheSaveAndIsNamed) {
  TempDrive drive;
  PtyOptions o = onDrive(drive);
  const char* binary = std::getenv("IRCPAINT_TEST_BINARY");
  o.argv = {"/bin/sh", "-c", "ulimit -f 20 && exec \"$0\"", binary && *binary ? binary : IRCPAINT_BINARY};
  PtySession s(o);
  ASSERT_TRUE(startArt(s, 70, 15));
  s.type("+zz");
  ASSERT_TRUE(s.waitFor("(1, 1) painted", [](const PtySession& p) { return p.hasColours(2, 2, 1, 1, 7); }));
  ASSERT_TRUE(fileCommand(s, "!", "pic"));
  ASSERT_TRUE(waitForReport(s, "Disk full"));
  ASSERT_TRUE(endStopWithKeys(s));
  EXPECT_EQ(s.exitStatus(), 0) << "not ended by SIGXFSZ";
  EXPECT_NE(s.stderrBytes().find("C:\\mirc\\: the file size limit (ulimit -f) is reached"), std::string::npos)
      << s.stderrBytes();
  EXPECT_EQ(entries(drive.mirc()), std::vector<std::string>{}) << "no private file, no half a file";
}

// A link the user placed in the drive, to a file outside it: the save writes
// its target, keeps the link, and the editor goes on.
TEST(FilesOnARealDisk, ASaveThroughALinkKeepsTheLinkAndTheEditorRunning) {
  TempDrive drive;
  TempDrive dotfiles;
  dotfiles.write("pic.mrc", "old");
  fs::create_symlink(dotfiles.mirc() / "pic.mrc", drive.mirc() / "pic.mrc");
  PtySession s(onDrive(drive));
  ASSERT_TRUE(startArt(s, 3, 2));
  ASSERT_TRUE(fileCommand(s, "!", "pic"));
  ASSERT_TRUE(s.waitForText(20, 1, "Brush Location")) << s.dump();
  EXPECT_TRUE(s.running());
  EXPECT_TRUE(fs::is_symlink(drive.mirc() / "pic.mrc"));
  EXPECT_TRUE(loadsAsArt(dotfiles.read("pic.mrc")));
  s.type("q");
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.stderrBytes(), "");
}

// A 1 GiB sparse file where an art file should be (its size line, then NUL
// bytes): the load refuses it without reading it, and SIGTERM sent while it
// loads ends the editor as anywhere else.
TEST(FilesOnARealDisk, AHugeSparseFileIsRefusedAndASignalStillActs) {
  TempDrive drive;
  drive.write("huge.mrc", " 10            5 \r\n");
  fs::resize_file(drive.mirc() / "huge.mrc", std::uintmax_t{1} << 30);
  for (const bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "SIGTERM during the load" : "the load alone");
    PtySession s(onDrive(drive));
    ASSERT_TRUE(startArt(s, 3, 2));
    ASSERT_TRUE(fileCommand(s, "@", "huge"));
    if (signal) {
      s.sendSignal(SIGTERM);
      EXPECT_EQ(s.waitForExit(), 0);
      EXPECT_EQ(s.restoreProblems(), "");
      continue;
    }
    ASSERT_TRUE(s.waitForRowContaining(12, "Not a valid art file!")) << s.dump();
    s.type("x");
    ASSERT_TRUE(s.waitForText(20, 1, "Brush Location"));
    s.type("q");
    EXPECT_EQ(s.waitForExit(), 0);
  }
}

}  // namespace
}  // namespace ircpaint::testing_support
