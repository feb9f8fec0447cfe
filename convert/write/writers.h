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

#include "convert/model/irc_art.h"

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
std::unique_ptr<CellSink> htmlWriter(std::string& out, std::string_view title, PictureColours defaults);
// The size of an svg picture: known before the first row (from a first
// pass over the input), or written once the last row is drawn, over the
// room kept for it at the picture's start: by patch, given the byte of the
// output it begins at, where what was written has left out (a file), else
// in out.
struct SvgSize {
  bool known = false;
  long columns = 0, rows = 0;
  std::function<void(std::size_t at, std::string_view bytes)> patch;
};
std::unique_ptr<CellSink> svgWriter(std::string& out, std::string_view title, PictureColours defaults,
                                    SvgSize size = {});

// A part of a larger art: COLSxROWS+X+Y, X and Y counted from 0.
struct Crop {
  int columns = 0, rows = 0, x = 0, y = 0;
};
std::optional<Crop> cropNamed(std::string_view text);

// The editor's art file: nearest of its 16 colours, code page 437, at most
// 70 x 15 cells (after the crop). Throws BadInput on a larger art.
std::unique_ptr<CellSink> mrcWriter(std::string& out, std::optional<Crop> crop, const Warn& warn);

}  // namespace ircpaint::convert
