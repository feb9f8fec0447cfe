// Keeps unsaved art in a file of its own when the program ends without the
// user's say: written beside the user's files, never over one of them.
#include "files/rescue.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/digits.h"
#include "base/write_all.h"
#include "canvas/canvas.h"
#include "files/files.h"
#include "files/item_format.h"
#include "drive/drive.h"
#include "process/process.h"
#include "terminal/signals.h"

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

// RESCUE, RESCUE1 .. RESCUE99: the names a rescue takes, in turn, ready for
// a fault's handler too.
constexpr int RescueNames = 100;
constexpr std::size_t RescueNameCapacity = 16;

struct RescueNameTable {
  char text[RescueNames][RescueNameCapacity] = {};
  const char* list[RescueNames] = {};
};

RescueNameTable makeRescueNames() {
  RescueNameTable t;
  for (int n = 0; n < RescueNames; ++n) {
    std::string name = "RESCUE" + (n == 0 ? std::string() : std::to_string(n)) + ".mrc";
    std::memcpy(t.text[n], name.c_str(), name.size() + 1);
    t.list[n] = t.text[n];
  }
  return t;
}

const RescueNameTable rescueNames = makeRescueNames();

std::vector<std::string> rescueNameList() { return {rescueNames.list, rescueNames.list + RescueNames}; }

// Why the art folder could not keep the art, for the user: the words for
// the failures a user can mend, else nothing (the caller names the errno).
std::string_view failureWords(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return " is full";
    case EFBIG:
      return ": the file size limit (ulimit -f) is reached";
    case EROFS:
      return " is on a read-only disk";
    case EEXIST:
      return "RESCUE.mrc to RESCUE99.mrc are all taken";
    default:
      return {};
  }
}

std::string folderFailure(int err) {
  const std::string_view words = failureWords(err);
  return artDirectory + (words.empty() ? std::string(": ") + std::strerror(err) : std::string(words));
}

// The art could not be kept in the drive: the fallback folder is tried.
void keepOutside(const std::string& why, const std::string& bytes) {
  notice = "Unsaved art could not be kept: " + why;
  const auto& folder = process::current().rescueFallback;
  if (folder.empty()) return;
  std::filesystem::path kept;
  if (const int e = hostfs::hostKeepOutside(folder, rescueNameList(), bytes, kept)) {
    notice += "; nor in " + folder.string() + ": " + std::strerror(e);
  } else {
    notice += "; it is kept in " + kept.string() + " instead";
  }
}

// What a fault's handler needs, made ready beforehand in fixed buffers: the
// host folders, and the art file's bytes being built there.
struct FaultPlan {
  char artFolder[PATH_MAX] = {};
  char fallback[PATH_MAX] = {};
  char bytes[MaxArtFileBytes] = {};
};

FaultPlan plan;

bool copyPath(const std::filesystem::path& from, char (&to)[PATH_MAX]) {
  const std::string& text = from.native();
  if (text.empty() || text.size() >= PATH_MAX) {
    to[0] = '\0';
    return false;
  }
  std::memcpy(to, text.c_str(), text.size() + 1);
  return true;
}

// The host folder of the art folder, links followed: the folder the rescue
// really lands in, for the notice.
std::optional<std::filesystem::path> realFolderOf(const std::string& dosFolder) {
  auto host = drive::hostPathOf(dosFolder);
  std::error_code ec;
  if (host) {
    const auto real = std::filesystem::canonical(*host, ec);
    if (!ec) host = real;
  }
  return host;
}

// The host folders where a fault would keep the art, as they are now.
void planFaultRescue() {
  const auto& p = process::current();
  const std::string folder = artDirectory.substr(0, artDirectory.size() - 1);
  const auto host = realFolderOf(folder);
  copyPath(host ? *host : p.driveRoot / "mirc", plan.artFolder);
  copyPath(p.rescueFallback, plan.fallback);
}

// Writes to standard error from a handler.
void say(std::string_view text) {
  std::size_t stored = 0;
  writeAllBytes(STDERR_FILENO, text.data(), text.size(), stored);
}

// Every folder of a path, made where missing, from a handler.
void makeFolders(char* path) {
  for (char* at = path + 1; *at; ++at) {
    if (*at != '/') continue;
    *at = '\0';
    ::mkdir(path, 0777);
    *at = '/';
  }
  ::mkdir(path, 0777);
}

// The rescue of a fault's handler: the art as it stands, through the same
// writer, with async-signal-safe calls only.
void rescueInHandler() {
  if (!validSize() || !changedSinceSnapshot()) return;
  const std::size_t length = artFileBytes(canvas, artWidth, artHeight, plan.bytes);
  if (length == 0 || plan.artFolder[0] == '\0') return;
  int kept = -1;
  ::mkdir(plan.artFolder, 0777);
  const int e = hostfs::hostKeepNew(plan.artFolder, rescueNames.list, RescueNames, plan.bytes, length, kept);
  if (e == 0) {
    say("Unsaved art kept in ");
    say(artDirectory);
    say(rescueNames.list[kept]);
    say(" (");
    say(plan.artFolder);
    say("/");
    say(rescueNames.list[kept]);
    say(")\n");
    return;
  }
  say("Unsaved art could not be kept: ");
  say(artDirectory);
  const std::string_view words = failureWords(e);
  if (words.empty()) {
    say(": error ");
    say(digitsOf(e).view());
  } else {
    say(words);
  }
  if (plan.fallback[0] == '\0') {
    say("\n");
    return;
  }
  makeFolders(plan.fallback);
  const int f = hostfs::hostKeepNew(plan.fallback, rescueNames.list, RescueNames, plan.bytes, length, kept);
  if (f == 0) {
    say("; it is kept in ");
    say(plan.fallback);
    say("/");
    say(rescueNames.list[kept]);
    say(" instead\n");
  } else {
    say("; nor in ");
    say(plan.fallback);
    say(": error ");
    say(digitsOf(f).view());
    say("\n");
  }
}

}  // namespace

void resetRescue() {
  snapshot = Snapshot{};
  notice.clear();
  plan.artFolder[0] = plan.fallback[0] = '\0';
  terminal::signals::setFaultRescue(rescueInHandler);
}

void takeArtSnapshot() {
  snapshot.taken = true;
  snapshot.width = artWidth;
  snapshot.height = artHeight;
  snapshot.cells = canvas;
  planFaultRescue();
}

std::optional<std::string> rescueArt() {
  notice.clear();
  // A fault until the art has its name still keeps it from the handler;
  // after that it has nothing more to keep.
  struct Disarm {
    ~Disarm() { terminal::signals::setFaultRescue(nullptr); }
  } disarm;
  if (!validSize() || !changedSinceSnapshot()) return std::nullopt;
  const std::string bytes = artFileText(canvas, artWidth, artHeight);
  const std::string folder = artDirectory.substr(0, artDirectory.size() - 1);
  if (const int e = drive::hostMakeFolder(folder)) {
    keepOutside(artDirectory + " could not be made (" + std::strerror(e) + ")", bytes);
    return std::nullopt;
  }
  const auto host = realFolderOf(folder);
  int kept = -1;
  const int e = host ? hostfs::hostKeepNew(host->c_str(), rescueNames.list, RescueNames, bytes.data(), bytes.size(), kept)
                     : ENOENT;
  if (e) {
    keepOutside(folderFailure(e), bytes);
    return std::nullopt;
  }
  const std::string final = artDirectory + rescueNames.list[kept];
  notice = "Unsaved art kept in " + final + " (" + (*host / rescueNames.list[kept]).string() + ")";
  return final;
}

std::string rescueNotice() { return notice; }

std::string keepRescuesOfEarlierRuns(const std::filesystem::path& artFolder, const std::filesystem::path& fallback) {
  std::string said;
  for (const auto& folder : {artFolder, fallback}) {
    if (folder.empty()) continue;
    for (const std::string& name : hostfs::keepLeftRescues(folder, rescueNames.list, RescueNames)) {
      said += "Unsaved art of an earlier run kept in ";
      if (folder == artFolder) said += artDirectory + name + " (";
      said += (folder / name).string();
      if (folder == artFolder) said += ")";
      said += "\n";
    }
  }
  return said;
}

}  // namespace ircpaint
