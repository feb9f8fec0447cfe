// Every host failure a save, an export, a rescue or a load's probe can
// meet, at every step of the one writer of whole files (create, owner, mode,
// write, sync, rename, folder sync, and for a hard-linked target the
// reserve, the rewrite and the cut): the stop's message, the file as it was
// before (its old bytes exactly, or no file), no private file left, and the
// art kept in the rescue file.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files_fixture.h"

namespace ircpaint {
namespace {

using FaultTable = FilesTest;
using hostfs::Op;

constexpr std::size_t Block = 512;

enum class Operation { Save, Export, Load };

// What stands at the target's name before the operation.
enum class Target { New, Existing, Linked };

struct Row {
  const char* name;
  Operation operation;
  Op hostOp;
  int err;
  // Which call fails; 0: every position of a write, from the first until
  // the operation gets through.
  int nth;
  // The stop's message; nullptr: the operation gets through all the same.
  const char* message;
  Target target = Target::New;
  // The failure came after the rename: the target is the whole new file.
  bool afterRename = false;
};

const char* fileOf(Operation op) { return op == Operation::Export ? "pic.txt" : "pic.mrc"; }

void runOperation(Operation op, testing_support::ProgramRun& run) {
  switch (op) {
    case Operation::Save:
      SaveArt(artDirectory + "pic.mrc");
      break;
    case Operation::Export:
      run.terminal.type("k");  // for the message at the end
      ExportForPlay(artDirectory + "pic.txt");
      break;
    case Operation::Load:
      LoadArt(artDirectory + "pic.mrc");
      break;
  }
}

// The art counts as changed since the last save, so a stop rescues it.
void forgetSave() {
  const std::int16_t width = artWidth;
  artWidth = static_cast<std::int16_t>(width == 1 ? 2 : 1);
  takeArtSnapshot();
  artWidth = width;
}

TEST_F(FaultTable, EveryFailureEndsWithItsMessageAndKeepsTheArt) {
  constexpr Target N = Target::New, E = Target::Existing, L = Target::Linked;
  const Row rows[] = {
      // Every write position, for a new file, over a file, over a file with
      // another hard link (its rewrite in place is the last write).
      {"save, disk full", Operation::Save, Op::Write, ENOSPC, 0, "Disk full", N},
      {"save, I/O error", Operation::Save, Op::Write, EIO, 0, "Device I/O error", N},
      {"save, write refused", Operation::Save, Op::Write, EACCES, 0, "Path/File access error", N},
      {"export, disk full", Operation::Export, Op::Write, ENOSPC, 0, "Disk full", N},
      {"export, I/O error", Operation::Export, Op::Write, EIO, 0, "Device I/O error", N},
      {"export, write refused", Operation::Export, Op::Write, EACCES, 0, "Path/File access error", N},
      {"save over a file, disk full", Operation::Save, Op::Write, ENOSPC, 0, "Disk full", E},
      {"save over a file, I/O error", Operation::Save, Op::Write, EIO, 0, "Device I/O error", E},
      {"save over a file, write refused", Operation::Save, Op::Write, EACCES, 0, "Path/File access error", E},
      {"export over a file, disk full", Operation::Export, Op::Write, ENOSPC, 0, "Disk full", E},
      {"export over a file, I/O error", Operation::Export, Op::Write, EIO, 0, "Device I/O error", E},
      {"export over a file, write refused", Operation::Export, Op::Write, EACCES, 0, "Path/File access error", E},
      {"save over a linked file, disk full", Operation::Save, Op::Write, ENOSPC, 0, "Disk full", L},
      {"export over a linked file, I/O error", Operation::Export, Op::Write, EIO, 0, "Device I/O error", L},
      // The private file's creation.
      {"save, create refused", Operation::Save, Op::Create, EACCES, 1, "Path/File access error", N},
      {"save, folder full", Operation::Save, Op::Create, ENOSPC, 1, "Too many files", N},
      {"save over a file, create I/O error", Operation::Save, Op::Create, EIO, 1, "Device I/O error", E},
      {"export, create I/O error", Operation::Export, Op::Create, EIO, 1, "Device I/O error", N},
      {"save over a linked file, create refused", Operation::Save, Op::Create, EACCES, 1, "Path/File access error", L},
      // The target's owner: one the process may not give keeps its own; any
      // other failure fails the save before a byte is written.
      {"save over a file, owner I/O error", Operation::Save, Op::Owner, EIO, 1, "Device I/O error", E},
      {"export over a file, owner I/O error", Operation::Export, Op::Owner, EIO, 1, "Device I/O error", E},
      {"save over a file, owner not the process's to give", Operation::Save, Op::Owner, EPERM, 1, nullptr, E},
      // The mode, for a new file and over one.
      {"save, mode I/O error", Operation::Save, Op::Mode, EIO, 1, "Device I/O error", N},
      {"save over a file, mode refused", Operation::Save, Op::Mode, EPERM, 1, "Path/File access error", E},
      {"export over a file, mode I/O error", Operation::Export, Op::Mode, EIO, 1, "Device I/O error", E},
      // Once written: the file's sync, then its rename over the target.
      {"save, sync disk full", Operation::Save, Op::Sync, ENOSPC, 1, "Disk full", N},
      {"save over a file, sync I/O error", Operation::Save, Op::Sync, EIO, 1, "Device I/O error", E},
      {"export over a file, sync disk full", Operation::Export, Op::Sync, ENOSPC, 1, "Disk full", E},
      {"save, rename I/O error", Operation::Save, Op::Rename, EIO, 1, "Device I/O error", N},
      {"save over a file, rename refused", Operation::Save, Op::Rename, EACCES, 1, "Path/File access error", E},
      {"export over a file, rename I/O error", Operation::Export, Op::Rename, EIO, 1, "Device I/O error", E},
      // The folder's sync after the rename: the new file is whole in place,
      // but the save cannot say it is on the disk.
      {"save, folder sync I/O error", Operation::Save, Op::FolderSync, EIO, 1, "Device I/O error", N, true},
      {"save over a file, folder sync I/O error", Operation::Save, Op::FolderSync, EIO, 1, "Device I/O error", E,
       true},
      {"export over a file, folder sync I/O error", Operation::Export, Op::FolderSync, EIO, 1, "Device I/O error",
       E, true},
      // A hard-linked target: the reserve of its new size, the rewrite's
      // sync, the cut to length; the old bytes are put back.
      {"save over a linked file, no room to reserve", Operation::Save, Op::Reserve, ENOSPC, 1, "Disk full", L},
      {"export over a linked file, no room to reserve", Operation::Export, Op::Reserve, ENOSPC, 1, "Disk full", L},
      {"save over a linked file, private sync I/O error", Operation::Save, Op::Sync, EIO, 1, "Device I/O error", L},
      {"save over a linked file, sync I/O error", Operation::Save, Op::Sync, EIO, 2, "Device I/O error", L},
      {"save over a linked file, cut I/O error", Operation::Save, Op::Truncate, EIO, 1, "Device I/O error", L},
      // The private file of a linked target becomes its journal by a rename
      // and a folder sync before the target's first byte changes.
      {"save over a linked file, journal rename refused", Operation::Save, Op::Rename, EACCES, 1,
       "Path/File access error", L},
      {"export over a linked file, journal rename I/O error", Operation::Export, Op::Rename, EIO, 1,
       "Device I/O error", L},
      {"save over a linked file, journal folder sync I/O error", Operation::Save, Op::FolderSync, EIO, 1,
       "Device I/O error", L},
      {"export over a linked file, cut I/O error", Operation::Export, Op::Truncate, EIO, 1, "Device I/O error", L},
      // The open of a save's target to check it.
      {"save, open refused", Operation::Save, Op::Open, EACCES, 1, "Path/File access error", N},
      {"save, open I/O error", Operation::Save, Op::Open, EIO, 1, "Device I/O error", N},
      {"save over a file, open refused", Operation::Save, Op::Open, EACCES, 1, "Path/File access error", E},
      // The opens of a load: the probe file (looked for, then created by the
      // listing), the listing's folder, the probe file for reading, the art
      // file; then the probe file is deleted. The probe's file is gone after
      // every one of them.
      {"load, probe not made", Operation::Load, Op::Open, EACCES, 2, "Path/File access error", E},
      {"load, probe not made, no handle free", Operation::Load, Op::Open, EMFILE, 2, "Too many files", E},
      {"load, listing's folder, no handle free", Operation::Load, Op::Open, EMFILE, 3, "Too many files", E},
      {"load, listing's folder, I/O error", Operation::Load, Op::Open, EIO, 3, "Device I/O error", E},
      {"load, listing's names, disk full", Operation::Load, Op::Write, ENOSPC, 1, "Disk full", E},
      {"load, probe open I/O error", Operation::Load, Op::Open, EIO, 4, "Device I/O error", E},
      {"load, probe open refused", Operation::Load, Op::Open, EACCES, 4, "Path/File access error", E},
      {"load, probe read I/O error", Operation::Load, Op::Read, EIO, 1, "Device I/O error", E},
      {"load, probe delete refused", Operation::Load, Op::Delete, EACCES, 1, "Path/File access error", E},
      {"load, probe delete I/O error", Operation::Load, Op::Delete, EIO, 1, "Device I/O error", E},
      {"load, art open I/O error", Operation::Load, Op::Open, EIO, 5, "Device I/O error", E},
      {"load, art read I/O error", Operation::Load, Op::Read, EIO, 1, "Device I/O error", E},
  };
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{3, 2}, Size{MaxArtWidth, MaxArtHeight}}) {
    paintArt(size.width, size.height);
    // What a save and an export write when nothing fails.
    SaveArt(path("good.mrc"));
    const std::string saved = run.drive.read("good.mrc");
    run.terminal.type("k");
    ExportForPlay(path("good.txt"));
    const std::string exported = run.drive.read("good.txt");
    const std::string old = "old bytes of the file\r\n";

    for (const Row& row : rows) {
      const std::string& full = row.operation == Operation::Export ? exported : saved;
      const std::string before = row.operation == Operation::Load ? saved : old;
      const std::string file = fileOf(row.operation);
      const int last = row.nth ? row.nth : 1000;
      bool gotThrough = false;
      for (int n = row.nth ? row.nth : 1; n <= last && !gotThrough; ++n) {
        SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(size.width) + " x " +
                     std::to_string(size.height) + ", call " + std::to_string(n));
        std::filesystem::remove_all(run.drive.mirc());
        std::filesystem::create_directory(run.drive.mirc());
        if (row.target != Target::New) run.drive.write(file, before);
        if (row.target == Target::Linked) std::filesystem::create_hard_link(run.drive.mirc() / file, run.drive.mirc() / "other");
        forgetSave();
        hostfs::hostFaults().reset();
        hostfs::hostFaults().failNth(row.hostOp, n, row.err);
        const std::string message = stopMessage([&] { runOperation(row.operation, run); });
        hostfs::hostFaults().reset();
        EXPECT_EQ(strayFiles(), "");
        if (row.target == Target::Linked) {
          EXPECT_EQ(std::filesystem::hard_link_count(run.drive.mirc() / file), 2u);
          EXPECT_EQ(run.drive.read("other"), run.drive.read(file)) << "both names show one file";
        }
        if (message.empty()) {
          if (row.nth != 0) {
            EXPECT_EQ(row.message, nullptr) << "the planned failure was never met";
          }
          EXPECT_EQ(run.drive.read(file), full);
          EXPECT_FALSE(run.drive.exists("RESCUE.mrc"));
          gotThrough = true;
          if (row.nth == 0) {
            // Every 512-byte block and the last, partial one was one write;
            // a linked target took two more: the journal's tail and the
            // rewrite in place.
            ASSERT_GT(n, 1) << "the first write never fails";
            EXPECT_EQ(static_cast<std::size_t>(n - 1),
                      (full.size() + Block - 1) / Block + (row.target == Target::Linked ? 2 : 0));
          }
          break;
        }
        ASSERT_NE(row.message, nullptr) << message;
        EXPECT_EQ(message, row.message);
        if (row.afterRename) {
          EXPECT_EQ(run.drive.read(file), full) << "the whole new file";
        } else if (row.target == Target::New) {
          EXPECT_FALSE(run.drive.exists(file));
        } else {
          EXPECT_EQ(run.drive.read(file), before) << "the file is as it was before";
        }
        EXPECT_EQ(artWidth, size.width);
        EXPECT_EQ(artHeight, size.height);
        EXPECT_EQ(run.drive.read("RESCUE.mrc"), saved) << "the rescue holds the art";
        EXPECT_FALSE(channelOpen());
      }
      if (row.nth == 0 || row.message == nullptr) {
        EXPECT_TRUE(gotThrough) << row.name;
      }
    }
  }
}

// The rescue through every step of the same writer: a failure in the art
// folder leaves no file there (an existing RESCUE.mrc as it was), no private
// file, and the art in the fallback folder.
TEST_F(FaultTable, ARescueThatFailsKeepsTheArtOutside) {
  testing_support::TempDrive outside;
  const std::filesystem::path fallback = outside.root() / "state";
  run.rescueFallback = fallback;
  run.install();
  struct RescueRow {
    const char* name;
    Op hostOp;
    int err;
    int nth;
    // The art folder kept it all the same (the failure came after its name).
    bool keptInside = false;
  };
  const RescueRow rows[] = {
      {"create refused", Op::Create, EACCES, 1},   {"mode I/O error", Op::Mode, EIO, 1},
      {"disk full", Op::Write, ENOSPC, 1},         {"sync I/O error", Op::Sync, EIO, 1},
      {"name refused", Op::Rename, EACCES, 1},     {"folder sync I/O error", Op::FolderSync, EIO, 1, true},
  };
  paintArt(4, 3);
  SaveArt(path("good.mrc"));
  const std::string saved = run.drive.read("good.mrc");
  for (const bool existing : {false, true}) {
    for (const RescueRow& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (existing ? ", RESCUE.mrc taken" : ""));
      std::filesystem::remove_all(run.drive.mirc());
      std::filesystem::create_directory(run.drive.mirc());
      std::filesystem::remove_all(fallback);
      if (existing) run.drive.write("RESCUE.mrc", "an earlier rescue");
      const std::string name = existing ? "RESCUE1.mrc" : "RESCUE.mrc";
      forgetSave();
      hostfs::hostFaults().reset();
      hostfs::hostFaults().failNth(row.hostOp, row.nth, row.err);
      const auto kept = rescueArt();
      hostfs::hostFaults().reset();
      EXPECT_EQ(strayFiles(), "");
      if (existing) {
        EXPECT_EQ(run.drive.read("RESCUE.mrc"), "an earlier rescue");
      }
      if (row.keptInside) {
        EXPECT_EQ(kept, artDirectory + name);
        EXPECT_EQ(run.drive.read(name), saved);
        continue;
      }
      EXPECT_EQ(kept, std::nullopt);
      EXPECT_FALSE(run.drive.exists(name));
      std::ifstream in(fallback / "RESCUE.mrc", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), saved) << rescueNotice();
      for (const auto& entry : std::filesystem::directory_iterator(fallback)) {
        EXPECT_FALSE(hostfs::isPrivateName(entry.path().filename().string())) << entry.path();
      }
    }
  }
}

}  // namespace
}  // namespace ircpaint
