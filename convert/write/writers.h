// The converter's writers, one for each target: each takes the model's
// cells a row at a time and appends its output to a string
// (convert/model/irc_art.h says how to add one).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/model/irc_art.h"
#include "convert/write/bitmap_font.h"

namespace ircpaint::convert {

// The size of one row's IRC line, its line end left out: all its bytes,
// and the bytes up to the end of each of its cells.
struct IrcRowSize {
  std::size_t bytes = 0;
  std::size_t cells = 0;
  // Cells whose bytes reach past the budget, when the row is over it.
  std::size_t cellsPastBudget = 0;
};

// The ends of the lines of irc and ansi text: LF, or CR LF on request.
constexpr std::string_view Lf = "\n", CrLf = "\r\n";

// IRC text: for each row the fewest bytes of codes that show every cell,
// one line per row; blanks at a row's end that show nothing are left out,
// those that show kept through servers that strip them; no colour code
// inside a reverse span. rowDone, when given, hears about every row.
std::unique_ptr<CellSink> ircWriter(std::string& out, std::size_t lineBudget,
                                    std::function<void(std::size_t row, const IrcRowSize&)> rowDone = {},
                                    std::string_view lineEnd = Lf);

enum class AnsiColours { True, Palette256, Basic16 };
// SGR for a terminal: default colours as the terminal's own.
std::unique_ptr<CellSink> ansiWriter(std::string& out, AnsiColours colours, std::string_view lineEnd = Lf);

// The colours a picture shows for the client's defaults.
struct PictureColours {
  Colour fore = Colour::irc(1);
  Colour back = Colour::irc(0);
};
// squareCells: cells as tall as wide, for ANSI art in the 8 x 8 font of
// SAUCE's "IBM VGA50".
std::unique_ptr<CellSink> htmlWriter(std::string& out, std::string_view title, PictureColours defaults,
                                     bool squareCells = false);
// The size of an svg picture: known before the first row (from a first
// pass over the input), or written once the last row is drawn, over the
// room kept for it at the picture's start: by patch, given the byte of the
// output it begins at, where what was written has left out (a file), else
// in out.
struct SvgSize {
  bool known = false;
  long columns = 0, rows = 0;
  std::function<void(std::size_t at, std::string_view bytes)> patch;
  // Cells as tall as wide, as htmlWriter's squareCells.
  bool squareCells = false;
};
std::unique_ptr<CellSink> svgWriter(std::string& out, std::string_view title, PictureColours defaults,
                                    SvgSize size = {});

// A part of a larger art: COLSxROWS+X+Y, X and Y counted from 0.
struct Crop {
  int columns = 0, rows = 0, x = 0, y = 0;
};
std::optional<Crop> cropNamed(std::string_view text);

// The scene's ANSI art: code page 437, CR LF, SGR in the PC's 16 colours
// (bold a bright fore; iCE colours, blink a bright back, where the art has
// bright backs), runs of blanks skipped by moving the cursor where that is
// shorter, then ^Z and a SAUCE record. IRC's 16 go by the one table of ANSI
// art's colours; any other colour to the nearest of the PC's 16, with one
// warning. Held whole until the last row: its width decides which rows
// end on their own.
struct AnsRecord {
  std::string title, author, group;  // UTF-8, as code page 437 in the record
  int columns = 0;  // the art's width; 0: its widest row, at least 80
  std::string font = "IBM VGA";  // TInfoS: ANSI art's own, else IBM VGA
};
std::unique_ptr<CellSink> ansWriter(std::string& out, AnsRecord record, const Warn& warn);

// The editor's art file: nearest of its 16 colours, code page 437, at most
// 70 x 15 cells (after the crop). Throws BadInput on a larger art.
std::unique_ptr<CellSink> mrcWriter(std::string& out, std::optional<Crop> crop, const Warn& warn);

// A PNG picture: every cell drawn with a bitmap font read from its package
// at run time, written through libpng a row of pixels at a time. A side
// may be at most MaxPictureSide pixels.
constexpr long MaxPictureSide = 32768;

// What a first pass over an art tells its PNG picture, so the picture is
// drawn as the rows come: the art's size in cells and its colours (RGB, a
// cell's fore and back as the picture shows them, at most 257: more than
// a palette takes).
struct PngPlan {
  bool known = false;
  long columns = 0, rows = 0;
  std::vector<std::uint32_t> colours;
};

// The sink of that first pass, for the defaults the picture shows.
std::unique_ptr<CellSink> pngPlanner(PngPlan& plan, PictureColours defaults);

struct PngLook {
  PictureColours defaults;
  int scale = 1;           // whole pixels per font pixel, 1..8
  bool dosAspect = false;  // rows 1.35 times as tall, as a VGA's 720 x 400 text shows at 4:3
  int columns = 0;         // the least width in cells (ANSI art's screen)
  PackagedFont font = PackagedFont::Unifont;
  std::string fontFile;    // a font of the user's in place of the packaged one
  PngPlan plan;            // where known, the art is drawn as its rows come
};

// Whether this build writes PNG (libpng was found when it was configured).
bool pngAvailable();

// The picture in the font the look names, read before the first cell, so
// a missing font is reported before the art is read. Throws FileFailure
// for a font that cannot be read, and in a build without libpng.
std::unique_ptr<CellSink> pngWriter(std::string& out, std::string_view title, const PngLook& look,
                                    std::function<void()> drain = {});

// The picture in a font already read, as wide as its widest row. Where
// the look's plan is known each row of cells is drawn as it comes, else the
// art's cells are kept (12 bytes each) and drawn at the end; a row of
// pixels is handed to libpng at a time, so memory holds one row of cells in
// pixels. `drain`, when given, is called whenever out has
// grown by a part, to take it away. Throws FileFailure for a picture over
// MaxPictureSide on a side as soon as the art grows past it, before a pixel
// is drawn.
std::unique_ptr<CellSink> pngWriterInFont(std::string& out, std::string_view title, BitmapFont font,
                                          const PngLook& look, std::function<void()> drain = {});

}  // namespace ircpaint::convert
