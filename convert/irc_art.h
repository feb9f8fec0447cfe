// The converter's own model of IRC art: a grid of cells of any size, each a
// Unicode glyph with its display width, a foreground and a background (an
// IRC colour 0..98, a 24-bit colour, or the client's default) and the
// attributes IRC clients show. Every reader fills it, every writer reads it,
// one row at a time: a reader hands its cells to a CellSink as it reads
// them, a long row in as many parts as it likes, so no one holds more than
// a row (a writer may keep its own output).
//
// To add a reader: decode the input into Cells and call sink.cells(...) for
// each run of a row, sink.endRow() after each row and sink.finish() once at
// the end; report what cannot be kept with Warn, and refuse an unreadable
// input with BadInput.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  // 0..15, and for a foreground 16..31 the colour n - 16 blinking. Only the
  // ANSI art reader gives these, and only to the editor's art file
  // (PcColours::Keep below); for every other writer it gives IRC or 24-bit
  // colours.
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
  // The current row is complete; it may have had no cells.
  virtual void endRow() = 0;
  // No more rows.
  virtual void finish() = 0;
};

// The cells of a whole art, kept: for a writer that needs them all, and for
// tests.
class CellGrid : public CellSink {
 public:
  std::vector<std::vector<Cell>> rows;
  void cells(std::span<const Cell> run) override { current_.insert(current_.end(), run.begin(), run.end()); }
  void endRow() override { rows.push_back(std::move(current_)), current_.clear(); }
  void finish() override {}

 private:
  std::vector<Cell> current_;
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

// Bytes already in memory.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char* to, std::size_t size) override;

 private:
  std::string_view bytes_;
};

// --- Readers -------------------------------------------------------------

// How the glyphs of IRC text are written. Guess: a UTF-16 byte-order mark
// means UTF-16, a UTF-8 one is dropped, valid UTF-8 is UTF-8, other bytes
// are CP1252, or CP437 when most of their high bytes are code page 437's
// blocks, shades and lines.
enum class Encoding { Guess, Utf8, Utf16Le, Utf16Be, Cp1252, Cp437 };

// The encoding a name given to --encoding stands for (utf-8, utf-16le,
// utf-16be, utf-16, cp1252, cp437 and their usual other names).
std::optional<Encoding> encodingNamed(std::string_view name);

// IRC text by the clients' rules: colour codes Ctrl+C and Ctrl+D, resets
// Ctrl+O, attribute toggles, tabs to the next multiple of 8; one row per
// line, each line starting at the defaults. Other control codes are dropped
// with one warning. Empty lines after the last row are no part of the art.
void readIrcText(ByteSource& in, CellSink& sink, const Warn& warn, Encoding encoding = Encoding::Guess);

// The editor's export for /play: when the bytes follow its layout (every
// cell ^C fore,back CHAR ^O) throughout, the cells by that layout, codes 3
// and 15 as glyphs too; false, and nothing given to sink, where they do not.
bool readExportLayout(std::string_view bytes, CellSink& sink, Encoding encoding = Encoding::Guess);

// The editor's art file (".mrc"): each cell's colours through the editor's
// IRC colour map, as its export writes them. Throws BadInput (convert.h).
void readArtFileCells(std::string_view bytes, CellSink& sink);

// ANSI art (".ans", ".asc", ".diz"): code-page-437 bytes and control
// sequences as the scene's viewers draw them, ending at the first ^Z; a
// SAUCE record at the end and its comment block are metadata.
struct AnsiArtInfo {
  bool sauce = false;  // the bytes end in a SAUCE record
  // From the record, as UTF-8 without the padding.
  std::string title, author, group;
  std::vector<std::string> comments;
  int width = 80;        // TInfo1 of character data, else 80
  int lines = 0;         // TInfo2 of character data; 0 when not given
  bool iceColours = false;  // ANSiFlags bit 0: blink is a bright background
  std::size_t artBytes = 0;  // the art's bytes, before ^Z, comments and record
};
AnsiArtInfo ansiArtInfo(std::string_view bytes);

// The <title> of an ANSI art's picture: "TITLE by AUTHOR / GROUP" of what
// the record holds, the fallback (the file's name) where it has no title.
std::string ansiArtTitle(const AnsiArtInfo& info, std::string_view fallback);

// How the PC colours of ANSI art reach the cells.
enum class PcColours {
  Keep,  // Colour::pc, blink included, for the editor's art file
  Irc,   // by the PC-to-IRC table; blink dropped with a warning
  Vga,   // the VGA's RGB as 24-bit colours; blink dropped with a warning
};

// Reads ANSI art into rows of cells: as wide as the record says (else 80),
// as high as the last row written to, each row without its trailing blanks
// in the default colours (light grey on black), but for the editor's art
// file (Keep), where every row goes on to the widest in those blanks, since
// the editor's own blank is another colour. Unknown sequences are
// skipped with one warning. Throws BadInput only for art past the rows the
// reader holds.
void readAnsiArt(std::string_view bytes, CellSink& sink, const Warn& warn, PcColours colours);

// --- Writers -------------------------------------------------------------

// The size of one row's IRC line, its line end left out: all its bytes,
// and the bytes up to the end of each of its cells.
struct IrcRowSize {
  std::size_t bytes = 0;
  std::size_t cells = 0;
  // Cells whose bytes reach past the budget, when the row is over it.
  std::size_t cellsPastBudget = 0;
};

// IRC text: for each row the fewest bytes of codes that show every cell,
// one CR LF line per row, a row's trailing blanks kept through servers that
// strip them. rowDone, when given, hears about every row.
std::unique_ptr<CellSink> ircWriter(std::string& out, std::size_t lineBudget,
                                    std::function<void(std::size_t row, const IrcRowSize&)> rowDone = {});

enum class AnsiColours { True, Palette256, Basic16 };
// SGR for a terminal: default colours as the terminal's own.
std::unique_ptr<CellSink> ansiWriter(std::string& out, AnsiColours colours);

// The colours a picture shows for the client's defaults.
struct PictureColours {
  Colour fore = Colour::irc(1);
  Colour back = Colour::irc(0);
};
std::unique_ptr<CellSink> htmlWriter(std::string& out, std::string_view title, PictureColours defaults);
std::unique_ptr<CellSink> svgWriter(std::string& out, std::string_view title, PictureColours defaults);

// A part of a larger art: COLSxROWS+X+Y, X and Y counted from 0.
struct Crop {
  int columns = 0, rows = 0, x = 0, y = 0;
};
std::optional<Crop> cropNamed(std::string_view text);

// The editor's art file: nearest of its 16 colours, code page 437, at most
// 70 x 15 cells (after the crop). Throws BadInput on a larger art.
std::unique_ptr<CellSink> mrcWriter(std::string& out, std::optional<Crop> crop, const Warn& warn);

// --- Colours and names -----------------------------------------------------

// An IRC colour number 0..98 or six hex digits (with or without '#').
std::optional<Colour> colourNamed(std::string_view text);

// The value of a hex digit, or -1.
int hexDigitValue(char32_t c);

// A name with A..Z as a..z, for names given in any case.
std::string lowerAscii(std::string_view s);

// 0xRRGGBB of a colour; the default given for Colour::byDefault().
std::uint32_t rgbOf(Colour c, std::uint32_t defaultRgb);

}  // namespace ircpaint::convert
