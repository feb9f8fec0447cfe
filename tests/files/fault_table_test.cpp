// Every host failure a save, an export or a load's probe can meet, at every
// write position: the stop's message, the file as it was before (its old
// bytes exactly, or no file), no private file left, and the art kept in the
// rescue file.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files_fixture.h"

namespace ircpaint {
namespace {

using FaultTable = FilesTest;

constexpr std::size_t Block = 512;

enum class Operation { Save, Export, Load };

struct Row {
  const char* name;
  Operation operation;
  hostfs::Op hostOp;
  int err;
  // Which call fails; 0: every position of a write, from the first until
  // the operation gets through.
  int nth;
  const char* message;
  // The file keeps its old bytes (it existed before the operation).
  bool overExisting = false;
  // The probe file could not be read or deleted: it stays behind, a private
  // file no listing shows.
  bool probeLeft = false;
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
  const Row rows[] = {
      {"save, disk full", Operation::Save, hostfs::Op::Write, ENOSPC, 0, "Disk full"},
      {"save, I/O error", Operation::Save, hostfs::Op::Write, EIO, 0, "Device I/O error"},
      {"save, write refused", Operation::Save, hostfs::Op::Write, EACCES, 0, "Path/File access error"},
      {"export, disk full", Operation::Export, hostfs::Op::Write, ENOSPC, 0, "Disk full"},
      {"export, I/O error", Operation::Export, hostfs::Op::Write, EIO, 0, "Device I/O error"},
      {"export, write refused", Operation::Export, hostfs::Op::Write, EACCES, 0, "Path/File access error"},
      {"save over a file, disk full", Operation::Save, hostfs::Op::Write, ENOSPC, 0, "Disk full", true},
      {"save over a file, I/O error", Operation::Save, hostfs::Op::Write, EIO, 0, "Device I/O error", true},
      {"save over a file, write refused", Operation::Save, hostfs::Op::Write, EACCES, 0, "Path/File access error",
       true},
      {"export over a file, disk full", Operation::Export, hostfs::Op::Write, ENOSPC, 0, "Disk full", true},
      {"export over a file, I/O error", Operation::Export, hostfs::Op::Write, EIO, 0, "Device I/O error", true},
      {"export over a file, write refused", Operation::Export, hostfs::Op::Write, EACCES, 0,
       "Path/File access error", true},
      // Once written: the file's sync, then its rename over the target.
      {"save, sync I/O error", Operation::Save, hostfs::Op::Sync, EIO, 1, "Device I/O error", true},
      {"save, sync disk full", Operation::Save, hostfs::Op::Sync, ENOSPC, 1, "Disk full"},
      {"save, rename refused", Operation::Save, hostfs::Op::Rename, EACCES, 1, "Path/File access error", true},
      {"export, rename I/O error", Operation::Export, hostfs::Op::Rename, EIO, 1, "Device I/O error", true},
      {"export, sync disk full", Operation::Export, hostfs::Op::Sync, ENOSPC, 1, "Disk full", true},
      // The opens of a save of a new file: the existing file (missing), then
      // its creation.
      {"save, open refused", Operation::Save, hostfs::Op::Open, EACCES, 1, "Path/File access error"},
      {"save, open I/O error", Operation::Save, hostfs::Op::Open, EIO, 1, "Device I/O error"},
      {"save, create refused", Operation::Save, hostfs::Op::Open, EACCES, 2, "Path/File access error"},
      {"save, folder full", Operation::Save, hostfs::Op::Open, ENOSPC, 2, "Too many files"},
      {"save over a file, open refused", Operation::Save, hostfs::Op::Open, EACCES, 1,
       "Path/File access error", true},
      {"export, create I/O error", Operation::Export, hostfs::Op::Open, EIO, 2, "Device I/O error"},
      // The opens of a load: the probe file (looked for, then created by the
      // listing), the listing's folder, the probe file for reading, the art
      // file; then the probe file is deleted.
      {"load, probe not made", Operation::Load, hostfs::Op::Open, EACCES, 2, "Path/File access error", true},
      {"load, probe not made, no handle free", Operation::Load, hostfs::Op::Open, EMFILE, 2, "Too many files",
       true},
      {"load, listing's folder, no handle free", Operation::Load, hostfs::Op::Open, EMFILE, 3, "Too many files",
       true},
      {"load, listing's folder, I/O error", Operation::Load, hostfs::Op::Open, EIO, 3, "Device I/O error", true},
      {"load, listing's names, disk full", Operation::Load, hostfs::Op::Write, ENOSPC, 1, "Disk full", true},
      {"load, probe open I/O error", Operation::Load, hostfs::Op::Open, EIO, 4, "Device I/O error", true, true},
      {"load, probe open refused", Operation::Load, hostfs::Op::Open, EACCES, 4, "Path/File access error", true, true},
      {"load, probe delete refused", Operation::Load, hostfs::Op::Delete, EACCES, 1, "Path/File access error",
       true, true},
      {"load, probe delete I/O error", Operation::Load, hostfs::Op::Delete, EIO, 1, "Device I/O error", true, true},
      {"load, art open I/O error", Operation::Load, hostfs::Op::Open, EIO, 5, "Device I/O error", true},
      {"load, art read I/O error", Operation::Load, hostfs::Op::Read, EIO, 1, "Device I/O error", true},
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
      const int last = row.nth ? row.nth : 1000;
      bool gotThrough = false;
      for (int n = row.nth ? row.nth : 1; n <= last && !gotThrough; ++n) {
        SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(size.width) + " x " +
                     std::to_string(size.height) + ", call " + std::to_string(n));
        std::filesystem::remove_all(run.drive.mirc());
        std::filesystem::create_directory(run.drive.mirc());
        if (row.overExisting) run.drive.write(fileOf(row.operation), row.operation == Operation::Load ? saved : old);
        forgetSave();
        hostfs::hostFaults().reset();
        hostfs::hostFaults().failNth(row.hostOp, n, row.err);
        const std::string message = stopMessage([&] { runOperation(row.operation, run); });
        hostfs::hostFaults().reset();
        if (message.empty()) {
          // Past the last write: the operation gets through untouched.
          ASSERT_EQ(row.nth, 0) << "the planned failure was never met";
          ASSERT_GT(n, 1) << "the first write never fails";
          EXPECT_EQ(run.drive.read(fileOf(row.operation)), full);
          EXPECT_FALSE(run.drive.exists("RESCUE.mrc"));
          // Every 512-byte block and the last, partial one was one write.
          EXPECT_EQ(static_cast<std::size_t>(n - 1), (full.size() + Block - 1) / Block);
          gotThrough = true;
          break;
        }
        EXPECT_EQ(message, row.message);
        const std::string kept = run.drive.read(fileOf(row.operation));
        if (row.operation == Operation::Load) {
          EXPECT_EQ(kept, saved) << "a load leaves the art file alone";
        } else if (row.overExisting) {
          EXPECT_EQ(kept, old) << "the file is as it was before the save";
        } else {
          EXPECT_FALSE(run.drive.exists(fileOf(row.operation)));
        }
        if (!row.probeLeft) {
          EXPECT_EQ(strayFiles(), "");
        }
        EXPECT_EQ(artWidth, size.width);
        EXPECT_EQ(artHeight, size.height);
        EXPECT_EQ(run.drive.read("RESCUE.mrc"), saved) << "the rescue holds the art";
        EXPECT_FALSE(channelOpen());
      }
      if (row.nth == 0) {
        EXPECT_TRUE(gotThrough) << row.name;
      }
    }
  }
}

}  // namespace
}  // namespace ircpaint
