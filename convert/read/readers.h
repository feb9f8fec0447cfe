// The converter's readers: each turns one kind of input into the model's
// cells (convert/model/irc_art.h says how to add one).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/model/irc_art.h"

namespace ircpaint::convert {

// How the glyphs of IRC text are written. Guess: a UTF-16 byte-order mark
// means UTF-16, a UTF-8 one is dropped; else each line that is valid UTF-8
// is UTF-8 and any other CP1252, as mIRC reads them, or CP437 where code
// page 437's blocks and shades are most of their high bytes and Latin
// letters are not.
enum class Encoding { Guess, Utf8, Utf16Le, Utf16Be, Cp1252, Cp437 };

// The encoding a name given to --encoding stands for (utf-8, utf-16le,
// utf-16be, utf-16, cp1252, cp437 and their usual other names).
std::optional<Encoding> encodingNamed(std::string_view name);

// IRC text by the clients' rules: colour codes Ctrl+C and Ctrl+D, resets
// Ctrl+O, attribute toggles, tabs to the next multiple of 8; one row per
// line, each line starting at the defaults, a line of codes alone an empty
// row. Other control codes are dropped with one warning; a guessed code
// page is told in one too.
void readIrcText(ByteSource& in, CellSink& sink, const Warn& warn, Encoding encoding = Encoding::Guess);


// ANSI art (".ans", ".asc", ".diz"): code-page-437 bytes and control
// sequences as the scene's viewers draw them, ending at the first ^Z; a
// SAUCE record at the end and its comment block are metadata.
struct AnsiArtInfo {
  bool sauce = false;  // the bytes end in a SAUCE record
  // From the record, as UTF-8 without the padding.
  std::string title, author, group;
  std::vector<std::string> comments;
  int width = 80;        // TInfo1 of character data, else 80
  bool widthGiven = false;  // TInfo1 was given (not 0)
  int lines = 0;         // TInfo2 of character data; 0 when not given
  bool iceColours = false;  // ANSiFlags bit 0: blink is a bright background
  std::string font;          // TInfoS of character data, as "IBM VGA50"; empty when not given
  std::size_t artBytes = 0;  // the art's bytes, before ^Z, comments and record
  // The pixel height of a cell 8 pixels wide in the record's font: 8 for
  // "IBM VGA50", else 16.
  int cellHeight() const;
};
AnsiArtInfo ansiArtInfo(std::string_view bytes);

// The <title> of an ANSI art's picture: "TITLE by AUTHOR / GROUP" of what
// the record holds, the fallback (the file's name) where it has no title.
std::string ansiArtTitle(const AnsiArtInfo& info, std::string_view fallback);

// How the PC colours of ANSI art reach the cells.
enum class PcColours {
  Keep,  // Colour::pc, blink included, for the editor's art file and ANSI art
  Irc,   // by the PC-to-IRC table; blink dropped with a warning
  Vga,   // the VGA's RGB as 24-bit colours; blink dropped with a warning
};

// The PC colour n (0..15) as `colours` asks.
Colour pcColourAs(int n, PcColours colours);

// The editor's export for /play: when the bytes follow its layout (every
// cell ^C fore,back CHAR ^O) throughout, the cells by that layout, codes 3
// and 15 as glyphs too; false, and nothing given to sink, where they do not.
// Its codes stay IRC colours (an export is IRC text), but for the editor's
// art file (Keep), which takes the editor colours the export's map gave them.
bool readExportLayout(std::string_view bytes, CellSink& sink, Encoding encoding = Encoding::Guess,
                      PcColours colours = PcColours::Irc);

// Which colours an art file's cells show (--colours).
enum class ArtColours {
  Pc,      // the colours as painted
  Export,  // the IRC colours the editor's export writes for them
  Screen,  // as the editor's screen shows them: backgrounds 8..15 as 0..7
};

// An art file (".mrc"), read by the editor's own item rules. Refuses a size
// the canvas cannot hold and a cell the editor could not draw.
Art readArtFile(std::string_view bytes);

// The cells of an editor's art, each code's Unicode glyph in the colours
// `shown` asks for, reaching the writer as `colours` says: Irc by the
// PC-to-IRC table (the export's map for ArtColours::Export), Vga as the VGA's
// RGB (mIRC's colours of the export's codes for ArtColours::Export), Keep as
// the editor's own colours. A fore of 16..31 blinks: only Keep keeps it,
// else it shows its colour steady (with one warning for the screen's).
void sendArt(const Art& art, CellSink& sink, PcColours colours, ArtColours shown, const Warn& warn);

// An art file's bytes through sendArt. Throws BadInput.
void readArtFileCells(std::string_view bytes, CellSink& sink, PcColours colours, ArtColours shown, const Warn& warn);

// Reads ANSI art into rows of cells: as wide as the record says (else 80),
// as high as the last row written to, each row without its trailing blanks
// in the default colours (light grey on black), but for the editor's art
// file (Keep), where every row goes on to the widest in those blanks, since
// the editor's own blank is another colour. Unknown sequences are
// skipped with one warning. Throws BadInput only for art past the rows the
// reader holds.
void readAnsiArt(std::string_view bytes, CellSink& sink, const Warn& warn, PcColours colours);

// A reading of ANSI art for a target, with the command line's overrides of
// what the record says. Bold and iCE blink brighten only the PC's 16
// colours; 256 and 24-bit colours stay exact for pictures and terminals
// (Vga), go to the nearest of IRC's 99 (Irc; with ircHex kept as 24-bit
// unless an IRC colour is that very one) or of the PC's 16 (Keep), with
// one warning.
struct AnsiReading {
  PcColours colours = PcColours::Vga;
  // Every row as wide as the art (the record's width, else 80), for
  // pictures that keep a centred logo centred.
  bool fullWidth = false;
  std::optional<int> columns;  // the width, over the record's
  std::optional<bool> ice;     // iCE colours, over the record's
  bool ircHex = false;
};
void readAnsiArt(std::string_view bytes, CellSink& sink, const Warn& warn, const AnsiReading& how);

}  // namespace ircpaint::convert
