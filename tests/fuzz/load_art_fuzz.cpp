// Any file bytes loaded as an art: the load ends well or by the stop, the
// canvas can always hold the art, a failed load changes nothing, and a
// loaded art saves and loads back the same.
#include <cstdint>
#include <cstring>
#include <string>

#include "canvas/canvas.h"
#include "files/files.h"
#include "files/rescue.h"
#include "fuzz_drive.h"

namespace {

using namespace ircpaint;

struct Art {
  std::int16_t width;
  std::int16_t height;
  Canvas cells;
};

Art current() { return Art{artWidth, artHeight, canvas}; }

bool sameArt(const Art& a, const Art& b) {
  if (a.width != b.width || a.height != b.height) return false;
  Canvas ca = a.cells;
  Canvas cb = b.cells;
  for (int y = 1; y <= a.height; ++y) {
    for (int x = 1; x <= a.width; ++x) {
      if (ca.fore(x, y) != cb.fore(x, y) || ca.back(x, y) != cb.back(x, y) || ca.chr(x, y) != cb.chr(x, y)) {
        return false;
      }
    }
  }
  return true;
}

void sizeHolds() {
  fuzzing::check(artWidth >= 1 && artWidth <= MaxArtWidth);
  fuzzing::check(artHeight >= 1 && artHeight <= MaxArtHeight);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& run = fuzzing::program();
  hostfs::hostFaults().reset();
  abandonFile();
  fuzzing::keepOnly({});
  run.drive.write("FUZZ.mrc", std::string(reinterpret_cast<const char*>(data), size));

  // The art before the load: 3 x 2, with cells outside it too.
  resetCanvas();
  artWidth = 3;
  artHeight = 2;
  for (int y = 1; y <= MaxArtHeight; ++y) {
    for (int x = 1; x <= MaxArtWidth; ++x) {
      canvas.fore(x, y) = static_cast<std::int16_t>(x % 16);
      canvas.back(x, y) = static_cast<std::int16_t>(y % 16);
      canvas.chr(x, y) = static_cast<std::int16_t>(x + y);
    }
  }
  takeArtSnapshot();
  const Art before = current();

  const std::string message = fuzzing::stopMessage([] { LoadArt(artDirectory + "FUZZ.mrc"); });
  sizeHolds();
  fuzzing::check(!channelOpen());
  fuzzing::check(!run.drive.exists("TestDir.txt"));
  if (!message.empty()) {
    fuzzing::check(message == "Input past end of file" || message == "Overflow" || message == "Type mismatch");
    fuzzing::check(std::memcmp(&canvas, &before.cells, sizeof canvas) == 0);
    fuzzing::check(artWidth == before.width && artHeight == before.height);
    // Nothing changed, so nothing is rescued.
    fuzzing::check(!run.drive.exists("RESCUE.mrc"));
    return 0;
  }
  // Cells outside the loaded size keep what they held.
  Canvas old = before.cells;
  for (int y = 1; y <= MaxArtHeight; ++y) {
    for (int x = 1; x <= MaxArtWidth; ++x) {
      if (x <= artWidth && y <= artHeight) continue;
      fuzzing::check(canvas.fore(x, y) == old.fore(x, y) && canvas.back(x, y) == old.back(x, y) &&
                     canvas.chr(x, y) == old.chr(x, y));
    }
  }
  if (artWidth == before.width && artHeight == before.height && sameArt(current(), before)) return 0;

  // A loaded art comes back the same through a save and a load.
  const Art loaded = current();
  fuzzing::check(fuzzing::stopMessage([] { SaveArt(artDirectory + "BACK.mrc"); }).empty());
  resetCanvas();
  artWidth = 1;
  artHeight = 1;
  fuzzing::check(fuzzing::stopMessage([] { LoadArt(artDirectory + "BACK.mrc"); }).empty());
  fuzzing::check(sameArt(current(), loaded));
  return 0;
}
