// The converter's own model of IRC art: a grid of cells of any size, each a
// Unicode glyph with its display width, a foreground and a background (an
// IRC colour 0..98, a 24-bit colour, or the client's default) and the
// attributes IRC clients show. Every reader fills it, every writer reads it,
// one row at a time: a reader hands its cells to a CellSink as it reads
// them, a long row in as many parts as it likes, so no one holds more than
// a row (a writer may keep its own output).
//
// The converter's rooms: convert/model (this header, the colour tables),
// convert/read (the readers, read/readers.h), convert/write (the writers,
// write/writers.h, and what the pictures share), convert/cli (the command
// line, its table of targets and the files it reads and writes). Readers
// and writers use the model and never each other; the command line uses
// all; the model uses neither (cmake/check_layers.cmake).
//
// To add a reader: a read/read_NAME.cpp that decodes the input into Cells
// and calls sink.cells(...) for each run of a row, sink.endRow() after each
// row and sink.finish() once at the end; report what cannot be kept with
// Warn, and refuse an unreadable input with BadInput. Declare it in
// read/readers.h and call it from the command line's choice of input.
//
// To add a writer: a write/write_TARGET.cpp with a CellSink that appends
// its output to a string as the rows come (standard output takes it after
// each row, unless the target's row says it cannot stream), declared in
// write/writers.h as a function that makes it; then one row in the
// command line's table of targets (cli/cli.cpp, `Targets`): the name, the
// extensions, the factory, whether it streams, which colours it takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/digits.h"
#include "canvas/canvas.h"

namespace ircpaint::convert {

// A colour of IRC art in 32 bits: an IRC colour number 0..98, a 24-bit
// colour (HexFlag | 0xRRGGBB), or the client's default.
struct Colour {
  static constexpr std::uint32_t HexFlag = 0x1000000;
  static constexpr std::uint32_t DefaultCode = 0xFFFFFFFF;
  std::uint32_t code = DefaultCode;

  static constexpr Colour irc(int n) { return Colour{static_cast<std::uint32_t>(n)}; }
  static constexpr Colour hex(std::uint32_t rgb) { return Colour{HexFlag | (rgb & 0xFFFFFF)}; }
  static constexpr Colour byDefault() { return Colour{}; }
  constexpr bool isDefault() const { return code == DefaultCode; }
  constexpr bool isHex() const { return !isDefault() && (code & HexFlag) != 0; }
  // A colour of the PC text palette as the editor numbers it (PcFlag | n):
  // 0..15, and for a foreground 16..31 the colour n - 16 blinking. The
  // ANSI art reader gives these only to the writers of the editor's art
  // file and of ANSI art (PcColours::Keep), the art file's reader only to
  // ANSI art's; every other writer gets IRC or 24-bit colours.
  static constexpr std::uint32_t PcFlag = 0x2000000;
  static constexpr Colour pc(int n) { return Colour{PcFlag | static_cast<std::uint32_t>(n & 31)}; }
  constexpr bool isPc() const { return !isDefault() && (code & PcFlag) != 0; }
  constexpr int pcNumber() const { return static_cast<int>(code & 31); }
  constexpr bool isIrc() const { return code < 99; }
  constexpr int ircNumber() const { return static_cast<int>(code); }
  constexpr std::uint32_t rgb() const { return code & 0xFFFFFF; }
  constexpr bool operator==(const Colour&) const = default;
};

// The attributes of a cell, as bits.
enum Attribute : std::uint8_t {
  Bold = 1,
  Italics = 2,
  Underline = 4,
  StrikeThrough = 8,
  Monospace = 16,
  Reverse = 32,
};
constexpr int AttributeCount = 6;

// The IRC code that turns each attribute on and off, in the order of the
// bits above: Ctrl+B, Ctrl+], Ctrl+_, Ctrl+^, Ctrl+Q, Ctrl+V.
constexpr char AttributeToggles[AttributeCount] = {'\x02', '\x1D', '\x1F', '\x1E', '\x11', '\x16'};

struct Cell {
  char32_t glyph = U' ';
  Colour fore;
  Colour back;
  std::uint8_t attributes = 0;
  // The columns the glyph takes on a terminal or in a client: 1, 2 for a
  // wide glyph, 0 for a mark that joins the glyph before it.
  std::uint8_t width = 1;
  constexpr bool operator==(const Cell&) const = default;
};

// The display width of a character (East Asian wide and emoji 2, combining
// marks 0, any other 1).
int glyphWidth(char32_t c);

// Takes the cells of an art a row at a time.
class CellSink {
 public:
  virtual ~CellSink() = default;
  // More cells of the current row, left to right.
  virtual void cells(std::span<const Cell> run) = 0;
  // count copies of one cell, as cells(...) would take them; a writer
  // that keeps only a part of a row may take them faster.
  virtual void repeat(const Cell& cell, std::size_t count);
  // The current row is complete; it may have had no cells.
  virtual void endRow() = 0;
  // No more rows.
  virtual void finish() = 0;
};

// A reader's or writer's account of something it could not keep or had to
// guess; given once per kind of loss.
using Warn = std::function<void(const std::string&)>;

// The bytes of an input, a block at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into to; 0 only at the end.
  virtual std::size_t read(char* to, std::size_t size) = 0;
};

// One art in the editor's own cells: what its art file holds.
struct Art {
  Canvas cells{};
  std::int16_t width = 0;
  std::int16_t height = 0;
};

// A fault in the input: where it lies and what it is. `where` is "line 3,
// item 7" for an art file, "line 2, cell 5" for an export.
class BadInput : public std::runtime_error {
 public:
  BadInput(int line, int item, std::string_view itemWord, const std::string& what);
  const std::string& where() const { return where_; }
  // The same place, its account of the fault carried on by more.
  BadInput adding(const std::string& more) const { return BadInput(where_, what() + more); }

 private:
  BadInput(std::string where, const std::string& what) : std::runtime_error(what), where_(std::move(where)) {}
  std::string where_;
};

// A file that cannot be read or written (the input, the output, a font a
// writer reads, a picture too large to write): its message is the whole
// report.
struct FileFailure {
  std::string what;
};

// --- Colours and names -----------------------------------------------------

// An IRC colour number 0..98 or six hex digits (with or without '#').
std::optional<Colour> colourNamed(std::string_view text);

// A name with A..Z as a..z, for names given in any case.
std::string lowerAscii(std::string_view s);

// A number of up to six digits and nothing else; -1 where it is none.
int plainNumberOf(std::string_view text);

}  // namespace ircpaint::convert
