// Keeps unsaved art in a file of its own when the program ends without the
// user's say: written beside the user's files, never over one of them.
#include "files/rescue.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "files/files.h"
#include "files/item_format.h"
#include "drive/drive.h"
#include "process/process.h"

namespace ircpaint {

namespace {

struct Snapshot {
  bool taken = false;
  std::int16_t width = 0;
  std::int16_t height = 0;
  Canvas cells{};
};

Snapshot snapshot;
std::string notice;

bool validSize() {
  return artWidth >= 1 && artWidth <= MaxArtWidth && artHeight >= 1 && artHeight <= MaxArtHeight;
}

bool changedSinceSnapshot() {
  if (!snapshot.taken) return false;
  if (artWidth != snapshot.width || artHeight != snapshot.height) return true;
  for (int y = 1; y <= artHeight; ++y) {
    for (int x = 1; x <= artWidth; ++x) {
      if (canvas.fore(x, y) != snapshot.cells.fore(x, y) || canvas.back(x, y) != snapshot.cells.back(x, y) ||
          canvas.chr(x, y) != snapshot.cells.chr(x, y)) {
        return true;
      }
    }
  }
  return false;
}

// Writes the bytes under a temporary name and only then gives them the
// final name, so a failure leaves no half-written rescue file; the file and
// then its folder are on the disk before the name is reported. The errno of
// a failure, or 0.
int writeNew(const std::string& temp, const std::string& final, const std::string& bytes) {
  int fd = -1;
  if (const int e = drive::hostCreate(temp, fd)) return e;
  std::size_t stored = 0;
  int e = hostfs::hostWrite(fd, bytes.data(), bytes.size(), stored);
  if (e == 0 && stored < bytes.size()) e = ENOSPC;
  if (e == 0) e = hostfs::hostSync(fd);
  if (const int c = hostfs::hostClose(fd); e == 0) e = c;
  if (e == 0) e = drive::hostRenameNew(temp, final);
  if (e == 0) {
    // The file is whole under its name; a folder that cannot be synced
    // still holds it.
    drive::hostSyncFolder(final);
    return 0;
  }
  bool matchedOpen = false;
  drive::hostDelete(temp, -1, matchedOpen);
  return e;
}

// Why the art folder could not keep the art, for the user.
std::string folderFailure(int err) {
  const std::string folder = artDirectory;
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return folder + " is full";
    case EROFS:
      return folder + " is on a read-only disk";
    case EEXIST:
      return folder + "RESCUE.mrc to RESCUE99.mrc are all taken";
    default:
      return folder + ": " + std::strerror(err);
  }
}

// RESCUE, RESCUE1 .. RESCUE99: the names a rescue takes, in turn.
constexpr int RescueNames = 100;
std::string rescueBase(int n) { return "RESCUE" + (n == 0 ? std::string() : std::to_string(n)); }

std::vector<std::string> rescueNames() {
  std::vector<std::string> names;
  for (int n = 0; n < RescueNames; ++n) names.push_back(rescueBase(n) + ".mrc");
  return names;
}

// The art could not be kept in the drive: the fallback folder is tried.
void keepOutside(const std::string& why, const std::string& bytes) {
  notice = "Unsaved art could not be kept: " + why;
  const auto& folder = process::current().rescueFallback;
  if (folder.empty()) return;
  std::filesystem::path kept;
  if (const int e = hostfs::hostKeepOutside(folder, rescueNames(), bytes, kept)) {
    notice += "; nor in " + folder.string() + ": " + std::strerror(e);
  } else {
    notice += "; it is kept in " + kept.string() + " instead";
  }
}

}  // namespace

void resetRescue() {
  snapshot = Snapshot{};
  notice.clear();
}

void takeArtSnapshot() {
  snapshot.taken = true;
  snapshot.width = artWidth;
  snapshot.height = artHeight;
  snapshot.cells = canvas;
}

std::optional<std::string> rescueArt() {
  notice.clear();
  if (!validSize() || !changedSinceSnapshot()) return std::nullopt;
  const std::string bytes = artFileText(canvas, artWidth, artHeight);
  const std::string folder = artDirectory.substr(0, artDirectory.size() - 1);
  if (const int e = drive::hostMakeFolder(folder)) {
    keepOutside(artDirectory + " could not be made (" + std::strerror(e) + ")", bytes);
    return std::nullopt;
  }
  for (int n = 0; n < RescueNames; ++n) {
    const std::string base = artDirectory + rescueBase(n);
    const std::string final = base + ".mrc";
    const std::string temp = base + ".$$$";
    // A name taken in any case moves on to the next name.
    if (drive::hostExists(final)) continue;
    const int e = writeNew(temp, final, bytes);
    // So does a temporary file of that name, left by an earlier run or being
    // written by another program, and a name taken meanwhile.
    if (e == EEXIST) continue;
    if (e) {
      keepOutside(folderFailure(e), bytes);
      return std::nullopt;
    }
    const auto host = drive::hostPathOf(final);
    notice = "Unsaved art kept in " + final + (host ? " (" + host->string() + ")" : std::string());
    return final;
  }
  keepOutside(folderFailure(EEXIST), bytes);
  return std::nullopt;
}

std::string rescueNotice() { return notice; }

}  // namespace ircpaint
