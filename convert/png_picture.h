// The PNG picture: every cell drawn with a bitmap font, written through
// libpng a row of pixels at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "convert/bitmap_font.h"
#include "convert/irc_art.h"

namespace ircpaint::convert {

// A side of a picture may be at most this many pixels.
constexpr long MaxPictureSide = 32768;

struct PngLook {
  PictureColours defaults;
  int scale = 1;           // whole pixels per font pixel, 1..8
  bool dosAspect = false;  // rows 1.35 times as tall, as a VGA's 720 x 400 text shows at 4:3
  int columns = 0;         // the least width in cells (ANSI art's screen)
  PackagedFont font = PackagedFont::Unifont;
  std::string fontFile;    // a font of the user's in place of the packaged one
};

// Whether this build writes PNG (libpng was found when it was configured).
bool pngAvailable();

// The picture in the font the look names, read before the first cell, so
// a missing font is reported before the art is read. Throws FileFailure
// (output_file.h) for a font that cannot be read, and in a build without
// libpng.
std::unique_ptr<CellSink> pngWriter(std::string& out, std::string_view title, const PngLook& look,
                                    std::function<void()> drain = {});

// The picture in a font already read.
// Keeps the art's cells (12 bytes each) and draws the picture at the end,
// as wide as its widest row: a row of pixels is made and handed to libpng
// at a time, so memory holds the cells and a row of cells in pixels.
// `drain`, when given, is called whenever out has grown by a part, to take
// it away. Throws FileFailure (output_file.h) for a picture over
// MaxPictureSide on a side, as soon as the art grows past it and before a
// pixel is drawn.
std::unique_ptr<CellSink> pngWriterInFont(std::string& out, std::string_view title, BitmapFont font,
                                          const PngLook& look, std::function<void()> drain = {});

}  // namespace ircpaint::convert
