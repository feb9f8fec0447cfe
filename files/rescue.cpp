// Keeps unsaved art in a file of its own when the program ends without the
// user's say: written beside the user's files, never over one of them.
#include "files/rescue.h"

#include <cstring>
#include <string>

#include "canvas/canvas.h"
#include "files/files.h"
#include "files/item_format.h"
#include "platform/host_drive.h"

namespace ircpaint {

namespace {

struct Snapshot {
  bool taken = false;
  std::int16_t width = 0;
  std::int16_t height = 0;
  Canvas cells{};
};

Snapshot snapshot;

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

std::string artFileBytes() {
  std::string bytes;
  std::uint8_t column = 0;
  forEachArtItem([&](std::int16_t value, WriteEnding ending) { appendItem(bytes, column, value, ending); });
  return bytes;
}

// Writes the bytes under a temporary name and only then gives them the
// final name, so a failure leaves no half-written rescue file.
bool writeNew(const std::string& temp, const std::string& final, const std::string& bytes) {
  int fd = -1;
  if (platform::hostCreate(temp, fd) != 0) return false;
  std::size_t stored = 0;
  const bool written = platform::hostWrite(fd, bytes.data(), bytes.size(), stored) == 0 &&
                       stored == bytes.size() && platform::hostSync(fd) == 0;
  const bool closed = platform::hostClose(fd) == 0;
  if (written && closed && platform::hostRenameNew(temp, final) == 0) return true;
  bool matchedOpen = false;
  platform::hostDelete(temp, -1, matchedOpen);
  return false;
}

}  // namespace

void resetRescue() { snapshot = Snapshot{}; }

void takeArtSnapshot() {
  snapshot.taken = true;
  snapshot.width = artWidth;
  snapshot.height = artHeight;
  snapshot.cells = canvas;
}

std::optional<std::string> rescueArt() {
  if (!validSize() || !changedSinceSnapshot()) return std::nullopt;
  const std::string folder = artDirectory.substr(0, artDirectory.size() - 1);
  if (platform::hostMakeFolder(folder) != 0) return std::nullopt;
  const std::string bytes = artFileBytes();
  for (int n = 0; n <= 99; ++n) {
    const std::string base = artDirectory + "RESCUE" + (n == 0 ? std::string() : std::to_string(n));
    const std::string final = base + ".mrc";
    const std::string temp = base + ".$$$";
    // A name taken in any case, or a temporary file left by someone else,
    // moves on to the next name.
    if (platform::hostExists(final) || platform::hostExists(temp)) continue;
    if (!writeNew(temp, final, bytes)) return std::nullopt;
    return final;
  }
  return std::nullopt;
}

}  // namespace ircpaint
