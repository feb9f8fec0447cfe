// The art file: the art size, then fore, back and char of every cell.
#include "canvas/canvas.h"
#include "files/channel.h"
#include "files/files.h"
#include "files/item_format.h"
#include "files/rescue.h"
#include "screen/message.h"

namespace ircpaint {

void SaveArt(const Text& path) {
  openForOutput(path);
  forEachArtItem([](std::int16_t value, WriteEnding ending) { writeItem(value, ending); });
  closeFile();
  takeArtSnapshot();
}

void LoadArt(const Text& path) {
  if (FileExists(path) != 1) {
    ShowMessage("File doesn't exist!");
    return;
  }
  openForInput(path);
  // Far past any art (a sparse file, a disk image): refused at once rather
  // than read to its end.
  if (fileLength() > ArtFileReadLimit) {
    closeFile();
    ShowMessage("Not a valid art file!");
    return;
  }
  const std::int16_t width = readItem();
  const std::int16_t height = readItem();
  // A size the canvas cannot hold never reaches it.
  if (width < 1 || width > MaxArtWidth || height < 1 || height > MaxArtHeight) {
    closeFile();
    ShowMessage("Not a valid art file!");
    return;
  }
  // The cells are read aside first, so a file that fails half-way leaves the
  // art as it was for the rescue.
  Canvas staging = canvas;
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      staging.fore(x, y) = readItem();
      staging.back(x, y) = readItem();
      staging.chr(x, y) = readItem();
    }
  }
  closeFile();
  canvas = staging;
  artWidth = width;
  artHeight = height;
  takeArtSnapshot();
}

}  // namespace ircpaint
