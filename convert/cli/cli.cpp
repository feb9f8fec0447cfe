// The command line of ircpaint-convert.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <istream>
#include <iterator>
#include <memory>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "convert/cli/convert.h"
#include "convert/cli/drive_names.h"
#include "convert/cli/output_file.h"
#include "convert/model/colours.h"
#include "convert/read/readers.h"
#include "convert/write/writers.h"
#include "files/item_format.h"

#ifndef IRCPAINT_VERSION
#define IRCPAINT_VERSION "unknown"
#endif

namespace ircpaint::convert {

namespace {

constexpr const char* Program = "ircpaint-convert";
// irssi 1.4 and WeeChat 3.8 send a message as two once it would pass 510
// bytes with the prefix the server puts before it (the nick, the user and a
// host of up to 63 bytes) and "PRIVMSG #channel :": 340 bytes pass whole
// from a nick of up to 30, a user of up to 10 and a channel of up to 40
// characters (measured in the channel tests).
constexpr std::size_t DefaultLineBudget = 340;

// The help, around the targets' own lines (each row of Targets gives its
// own).
constexpr const char* HelpUsage =
    "                        [--encoding NAME] [--line-budget N] [--crlf] [-q]\n"
    "                        [--ansi-colours 24|256|16] [--default-colours FG,BG]\n"
    "                        [--crop COLSxROWS+X+Y] [--scale N] [--font FILE]\n"
    "                        [--dos-aspect] [--columns N] [--ice on|off] [--hex]\n"
    "                        [--title TEXT] [--author TEXT] [--group TEXT]\n"
    "                        [--colours pc|export|screen] [-o OUT] INPUT\n"
    "\n"
    "Converts IRC art, of any size, in any of the encodings IRC clients use,\n"
    "the BBS scene's ANSI art (.ans), or an ircpaint art file (.mrc) or\n"
    "export for /play (.txt), into IRC text for today's UTF-8 clients, ANSI\n"
    "colours for a terminal, a web page or a picture, the scene's ANSI art,\n"
    "or an art file the editor loads. INPUT - reads standard input; without\n"
    "-o the result goes to standard output. INPUT and OUT may be the editor's\n"
    "names, C:\\mirc\\pic.mrc, in its drive folder ($IRCPAINT_DRIVE_C, else\n"
    "$XDG_DATA_HOME/ircpaint/drive_c). The input is read a block at a time\n"
    "and the output written as the rows come (a file with -o into a private\n"
    "file that takes its place once whole), so memory grows with one row, not\n"
    "the input; an svg of standard input to standard output waits in a file\n"
    "under $TMPDIR, since its size stands at its top; --to ans is held\n"
    "whole, since its record follows the art; ANSI art's cells are held, 4\n"
    "bytes each, since its cursor may go back up.\n"
    "\n";
constexpr const char* HelpAfterTargets =
    "  --from mrc      INPUT is an art file.\n"
    "  --from txt      INPUT is IRC text in code-page-437 bytes, as the\n"
    "                  editor's export.\n"
    "  --from irc      INPUT is IRC text, as a channel or a log holds it.\n"
    "                  Without --from the extension tells: .mrc an art file;\n"
    "                  .ans, .asc or .diz (in any case) ANSI art; any other\n"
    "                  IRC text. An export cell by cell as the editor\n"
    "                  writes it is read by that layout, so codes 3 and 15 come\n"
    "                  back; other IRC text by the clients' rules: Ctrl+C\n"
    "                  colours 0..98 (99 the default), Ctrl+D hex colours,\n"
    "                  Ctrl+O resets, Ctrl+B, Ctrl+], Ctrl+_, Ctrl+^, Ctrl+Q and\n"
    "                  Ctrl+V toggle bold, italics, underline, strike-through,\n"
    "                  monospace and reverse; a tab goes to the next multiple of\n"
    "                  8 columns; other control codes are left out, with one\n"
    "                  warning.\n"
    "  --from ans      INPUT is ANSI art: code-page-437 bytes and ANSI.SYS\n"
    "                  control sequences as the scene's viewers draw them, up\n"
    "                  to the first ^Z; its SAUCE record gives the width (else\n"
    "                  80), iCE colours and the title, author and group that\n"
    "                  svg and html take for the picture's title. A glyph in\n"
    "                  the last column moves the cursor to the next line at\n"
    "                  once, as ANSI.SYS does; unknown sequences are skipped,\n"
    "                  with one warning.\n"
    "                  Bold and iCE blink brighten only the PC's 16 colours;\n"
    "                  256 and 24-bit colours (PabloDraw's ESC[1;R;G;Bt too)\n"
    "                  stay exact in ansi, svg and html, and go to the nearest\n"
    "                  of IRC's 99 or the editor's 16, with one warning. A tab\n"
    "                  is the glyph where a drawing program saved the art (a\n"
    "                  record with a width or a font) or between glyphs of a\n"
    "                  row of blocks, else a move to the next multiple of 8; a\n"
    "                  lone CR in a piece with a record is the glyph. svg and\n"
    "                  html keep the art's whole width, and draw the SAUCE font\n"
    "                  IBM VGA50 (8 x 8) with square cells.\n"
    "  --columns N     ANSI art N columns wide, whatever its record says.\n"
    "  --ice on|off    ANSI art's blink as a bright background (on) or\n"
    "                  blinking (off), whatever its record says.\n"
    "  --hex           --to irc keeps ANSI art's 256 and 24-bit colours as\n"
    "                  Ctrl+D hex colours where no IRC colour is that one.\n"
    "  --title TEXT, --author TEXT, --group TEXT\n"
    "                  the SAUCE record's fields for --to ans.\n"
    "  --encoding NAME utf-8, utf-16le, utf-16be, cp1252 or cp437. Without it:\n"
    "                  a UTF-16 byte-order mark means UTF-16, valid UTF-8 is\n"
    "                  UTF-8, other text CP1252, or CP437 where most of its\n"
    "                  high bytes are that code page's blocks and lines.\n"
    "  --line-budget N bytes an IRC line may take before a warning (340):\n"
    "                  irssi 1.4 and WeeChat 3.8 send a message as two once it\n"
    "                  passes 510 bytes with the server's prefix (the nick, the\n"
    "                  user and a host of up to 63 bytes) and \"PRIVMSG\n"
    "                  #channel :\", so 340 bytes go whole from a nick of up to\n"
    "                  30, a user of up to 10 and a channel of up to 40\n"
    "                  characters.\n"
    "  --crlf          end irc and ansi lines with CR LF, not LF (WeeChat's\n"
    "                  /exec -o shows the CR of each line as a reversed M).\n"
    "  --ansi-colours 24|256|16\n"
    "                  24-bit colours (the default), or the nearest of the 256\n"
    "                  or the 16 colours of terminals without them.\n"
    "  --default-colours FG,BG\n"
    "                  the colours svg, html and png show for the client's\n"
    "                  defaults, as IRC numbers or hex RRGGBB (1,0: black on\n"
    "                  white).\n"
    "  --crop COLSxROWS+X+Y\n"
    "                  --to mrc takes the part of the art COLS wide and ROWS\n"
    "                  high from column X and row Y (counted from 0).\n"
    "  --colours pc|export|screen\n"
    "                  the colours an art file (.mrc) shows. pc (the default):\n"
    "                  as painted, each by the PC-to-IRC table below, the VGA's\n"
    "                  colours in ansi, svg and html (what ircpaint --ice\n"
    "                  shows). export: the IRC codes the editor's # writes,\n"
    "                  mIRC's colours of them in pictures. screen: as the\n"
    "                  editor's screen shows them, backgrounds 8..15 as 0..7,\n"
    "                  blink steady with a warning. Only --to mrc keeps blink.\n"
    "                  An export (.txt) is IRC text: its codes stay.\n"
    "  --scale N       --to png draws each pixel of the font as N x N pixels\n"
    "                  (1..8, 1 by default).\n"
    "  --font FILE     --to png draws with this font, a .psf, .psf.gz or\n"
    "                  .hex bitmap font, in place of the packaged one.\n"
    "  --dos-aspect    --to png draws every row 1.35 times as tall, as a VGA's\n"
    "                  720 x 400 text screen shows on a 4:3 monitor.\n"
    "  -o OUT, --output OUT\n"
    "                  write to OUT; - is standard output. A file is replaced\n"
    "                  only once the whole result is ready, keeping its mode\n"
    "                  (no partial file is left on a failure); a link is\n"
    "                  followed; a FIFO or device is written in place.\n"
    "                  Without --to, OUT's extension gives the target (.mrc,\n"
    "                  .txt or .irc, .html or .htm, .svg, .png, .ans or .asc);\n"
    "                  OUT may not be INPUT itself, under any name.\n"
    "  -o FOLDER/ INPUT...\n"
    "                  each input into FOLDER under its own name with the\n"
    "                  target's extension (pic.mrc to FOLDER/pic.html), for\n"
    "                  galleries; a bad input is told, the others written.\n"
    "  -q, --quiet     no warnings, so /exec -o sends only the art (a fault\n"
    "                  is still said, and the exit status tells it).\n"
    "  -h, --help      show this help.\n"
    "  -V, --version   show the version.\n"
    "\n"
    "Colours are mIRC's palette for 0..98. An art file and ANSI art keep\n"
    "their PC colours: --to mrc writes them unchanged, blink included (ANSI\n"
    "art over 70 x 15 needs --crop); --to irc maps them by one table, the\n"
    "PC-to-IRC table (black 1, blue 2, green 3, cyan 10, red 5, magenta 6,\n"
    "brown 7, light grey 15, dark grey 14, light blue 12, light green 9,\n"
    "light cyan 11, light red 4, light magenta 13, yellow 8, white 0); ansi,\n"
    "svg and html show the VGA's colours, ANSI art's defaults light grey on\n"
    "black. Blink without iCE colours shows steady outside an art file, with\n"
    "a warning. An export keeps its IRC codes (the editor's map sends light\n"
    "grey as 14, dark grey as 15, light red and light magenta both as 13);\n"
    "--to mrc reads them back as the editor's colours, IRC text from\n"
    "elsewhere by the PC-to-IRC table, other colours as the nearest.\n"
    "\n"
    "Exit status: 0 done, 1 bad input or a file that cannot be read or\n"
    "written, 2 bad usage.\n";

enum class Kind { Mrc, Txt, Cp437, Irc, Ans };

struct TargetRow;

struct Options {
  const TargetRow* target = nullptr;  // the default target when not given
  std::optional<Kind> from;
  std::size_t lineBudget = DefaultLineBudget;
  std::optional<Encoding> encoding;
  AnsiColours ansiColours = AnsiColours::True;
  PictureColours defaults;
  bool defaultsGiven = false;
  std::optional<Crop> crop;
  ArtColours artColours = ArtColours::Pc;
  // ANSI art: the width and iCE colours over the record's, and 24-bit
  // colours kept in IRC text.
  std::optional<int> columns;
  std::optional<bool> ice;
  bool hex = false;
  // The SAUCE record --to ans writes; an ANSI art's own where not given.
  std::optional<std::string> sauceTitle, sauceAuthor, sauceGroup;
  std::string sauceFont;
  int scale = 1;
  bool scaleGiven = false;
  bool dosAspect = false;
  std::optional<std::string> fontFile;
  // What the art is, for the picture's font and width.
  PackagedFont pictureFont = PackagedFont::Unifont;
  int pictureColumns = 0;
  std::optional<std::string> output;
  std::optional<std::string> input;
  // Inputs past the first, each converted into the folder -o names.
  std::vector<std::string> moreInputs;
  bool targetGiven = false;
  bool quiet = false;
  // The svg's size, where a first pass has told it; else where it goes
  // once known.
  SvgSize svgSize;
  // The PNG's size and colours, where a first pass has told them.
  PngPlan pngPlan;
  std::function<void(std::size_t, std::string_view)> svgPatch;
  bool crlf = false;
  bool help = false;
  bool version = false;
};

using RowDone = std::function<void(std::size_t, const IrcRowSize&)>;

// What a target's writer is made of: the options, where its output goes,
// the picture's title and the warnings' way out.
struct WriterRequest {
  const Options& options;
  std::string& out;
  const std::string& title;
  const Warn& warn;
  const RowDone& rowDone;
  // Takes out away to standard output, where the target writes it there
  // from inside its last row.
  const std::function<void()>& drain;
};

std::string_view lineEndOf(const Options& o) { return o.crlf ? CrLf : Lf; }

PngLook pngLookOf(const Options& o) {
  PngLook look;
  look.defaults = o.defaults;
  look.scale = o.scale;
  look.dosAspect = o.dosAspect;
  look.columns = o.pictureColumns;
  look.font = o.pictureFont;
  look.fontFile = o.fontFile.value_or("");
  look.plan = o.pngPlan;
  return look;
}

// A target of --to: one row each; a new target is a row here and a writer
// in convert/write.
struct TargetRow {
  std::string_view name;
  // The extensions of the files that hold it.
  std::array<std::string_view, 3> extensions;
  std::unique_ptr<CellSink> (*make)(const WriterRequest&);
  // Whether standard output may take its rows as they come; a picture
  // whose size stands at its top waits for its last row.
  bool streams;
  // How PC colours (ANSI art's, an art file's) reach it.
  PcColours pcColours;
  // Whether --crop goes with it.
  bool crops;
  // Whether --scale, --font and --dos-aspect go with it.
  bool bitmap;
  // Its lines of --help, after "--to NAME".
  const char* help;
  // Whether it shows ANSI art at the art's whole width (the record's, else
  // 80), so a centred logo stays centred.
  bool ansiArtFullWidth = false;
};

constexpr TargetRow Targets[] = {
    {"irc", {".txt", ".irc"},
     [](const WriterRequest& r) { return ircWriter(r.out, r.options.lineBudget, r.rowDone, lineEndOf(r.options)); },
     true, PcColours::Irc, false, false,
     "IRC codes with UTF-8 glyphs (the default): what every\n"
     "                  cell shows, default colours and attributes included, in\n"
     "                  the fewest bytes of codes (a colour no cell shows may\n"
     "                  change), LF line ends, rows not padded; blanks at the\n"
     "                  end of a row that show nothing are left out, a row\n"
     "                  ending in blanks that show ends with Ctrl+O, so servers\n"
     "                  that strip trailing blanks keep them, and an empty row\n"
     "                  is a lone Ctrl+O. No colour code is written inside a\n"
     "                  Ctrl+V span, which clients read two ways. Warns on\n"
     "                  standard error, in one line, about the lines longer\n"
     "                  than the line budget.\n"},
    {"ansi", {},
     [](const WriterRequest& r) { return ansiWriter(r.out, r.options.ansiColours, lineEndOf(r.options)); },
     true, PcColours::Vga, false, false,
     "SGR colours and attributes with UTF-8 glyphs for a\n"
     "                  terminal (cat shows the art); default colours are the\n"
     "                  terminal's own (SGR 39 and 49).\n"},
    {"svg", {".svg"},
     [](const WriterRequest& r) {
       SvgSize size = r.options.svgSize;
       size.patch = r.options.svgPatch;
       size.squareCells = r.options.pictureFont == PackagedFont::Vga8x8;
       return svgWriter(r.out, r.title, r.options.defaults, std::move(size));
     },
     false, PcColours::Vga, false, false,
     "a picture, cells of 10 x 20 pixels; blocks, shades and\n"
     "                  frame lines drawn as shapes, underline and strike-through\n"
     "                  as lines.\n",
     true},
    {"html", {".html", ".htm"},
     [](const WriterRequest& r) {
       return htmlWriter(r.out, r.title, r.options.defaults, r.options.pictureFont == PackagedFont::Vga8x8);
     },
     true, PcColours::Vga, false, false,
     "a web page with the art on the same cell grid.\n",
     true},
    {"mrc", {".mrc"},
     [](const WriterRequest& r) { return mrcWriter(r.out, r.options.crop, r.warn); },
     true, PcColours::Keep, true, false,
     "an art file the editor loads with @: the nearest of its\n"
     "                  16 colours, code page 437, at most 70 x 15 cells; one\n"
     "                  warning for each kind of thing it cannot keep.\n"},
    {"png", {".png"},
     [](const WriterRequest& r) { return pngWriter(r.out, r.title, pngLookOf(r.options), r.drain); },
     false, PcColours::Vga, false, true,
     "a picture to post where art is shown as an image: each\n"
     "                  cell drawn with a bitmap font read at run time, code page\n"
     "                  437 art (art files, exports, --from txt, --encoding\n"
     "                  cp437) and ANSI art with the VGA font of the console\n"
     "                  (8 x 16, /usr/share/consolefonts/default8x16.psf.gz of\n"
     "                  the Debian package console-data; 8 x 8 for ANSI art in\n"
     "                  SAUCE font IBM VGA50, cp865-8x8 and cp850-8x8 there),\n"
     "                  other IRC text with GNU Unifont (8 x 16, wide glyphs two\n"
     "                  cells, /usr/share/unifont/unifont.hex of the package\n"
     "                  unifont). Bold is a pixel thicker, italics lean a pixel,\n"
     "                  underline and strike-through are lines; ANSI art is 80\n"
     "                  or its SAUCE width wide. The title (SAUCE's, else the\n"
     "                  file's name) is its Title text. At most 32768 pixels a\n"
     "                  side. A first pass over the file gives the size and\n"
     "                  the colours, then each row is drawn as it is read and\n"
     "                  written through libpng (from standard input the cells\n"
     "                  are kept, 12 bytes each, until its end).\n"},
    {"ans", {".ans", ".asc"},
     [](const WriterRequest& r) {
       const Options& o = r.options;
       AnsRecord record{o.sauceTitle.value_or(""), o.sauceAuthor.value_or(""), o.sauceGroup.value_or(""),
                        o.pictureColumns};
       if (!o.sauceFont.empty()) record.font = o.sauceFont;
       return ansWriter(r.out, std::move(record), r.warn);
     },
     true, PcColours::Keep, false, false,
     "the BBS scene's ANSI art for its viewers (ansilove,\n"
     "                  PabloDraw): code-page-437 bytes, CR LF, SGR in the PC's\n"
     "                  16 colours, bold for a bright fore, iCE colours (blink)\n"
     "                  for a bright back, the cursor moved over runs of blanks,\n"
     "                  then ^Z and a SAUCE record: --title, --author, --group\n"
     "                  (else ANSI art's own), the width (ANSI art's, else the\n"
     "                  widest row, at least 80), the lines, the iCE flag, the\n"
     "                  font (ANSI art's, else IBM VGA). An art file keeps its\n"
     "                  own 16 colours; IRC's 16 go by ANSI art's one table;\n"
     "                  other colours to the nearest, with one warning.\n",
     false},
};

// The names of the targets that pass a test, as "a, b or c".
template <class Test>
std::string targetNames(Test test) {
  std::vector<std::string_view> names;
  for (const TargetRow& t : Targets) {
    if (test(t)) names.push_back(t.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

std::string helpText() {
  std::string text = std::string("Usage: ") + Program + " [--to ";
  for (const TargetRow& t : Targets) text += std::string(t.name) + (&t == std::end(Targets) - 1 ? "" : "|");
  text += "] [--from mrc|txt|irc|ans]\n";
  text += HelpUsage;
  for (const TargetRow& t : Targets) {
    const std::string head = "  --to " + std::string(t.name);
    text += head + std::string(head.size() < 18 ? 18 - head.size() : 1, ' ') + t.help;
  }
  return text + HelpAfterTargets;
}

struct UsageError {
  std::string what;
};

std::optional<std::size_t> positiveNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::size_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (n == 0) return std::nullopt;
  return n;
}

std::string lower(const std::string& s) { return lowerAscii(s); }

// The options that take a value, each with what it makes of it.
void setTarget(Options& o, std::string_view, const std::string& value) {
  const std::string v = lower(value);
  for (const TargetRow& t : Targets) {
    if (v == t.name) {
      o.target = &t;
      o.targetGiven = true;
      return;
    }
  }
  throw UsageError{"--to takes " + targetNames([](const TargetRow&) { return true; }) + ", not '" + value + "'"};
}

void setFrom(Options& o, std::string_view, const std::string& value) {
  const std::string v = lower(value);
  if (v == "mrc") o.from = Kind::Mrc;
  else if (v == "txt") o.from = Kind::Cp437;
  else if (v == "irc") o.from = Kind::Irc;
  else if (v == "ans") o.from = Kind::Ans;
  else throw UsageError{"--from takes mrc, txt, irc or ans, not '" + value + "'"};
}

void setLineBudget(Options& o, std::string_view, const std::string& value) {
  const auto n = positiveNumber(value);
  if (!n) throw UsageError{"--line-budget takes a number of bytes from 1 on, not '" + value + "'"};
  o.lineBudget = *n;
}

void setEncoding(Options& o, std::string_view, const std::string& value) {
  o.encoding = encodingNamed(value);
  if (!o.encoding) throw UsageError{"--encoding takes utf-8, utf-16le, utf-16be, cp1252 or cp437, not '" + value + "'"};
}

void setAnsiColours(Options& o, std::string_view, const std::string& value) {
  const std::string v = lower(value);
  if (v == "24" || v == "24bit" || v == "true") o.ansiColours = AnsiColours::True;
  else if (v == "256") o.ansiColours = AnsiColours::Palette256;
  else if (v == "16") o.ansiColours = AnsiColours::Basic16;
  else throw UsageError{"--ansi-colours takes 24, 256 or 16, not '" + value + "'"};
}

void setDefaultColours(Options& o, std::string_view, const std::string& value) {
  const auto comma = value.find(',');
  const auto fore = comma == std::string::npos ? std::nullopt : colourNamed(value.substr(0, comma));
  const auto back = comma == std::string::npos ? std::nullopt : colourNamed(value.substr(comma + 1));
  if (!fore || !back) {
    throw UsageError{"--default-colours takes FG,BG, each an IRC colour 0..98 or hex RRGGBB, not '" + value + "'"};
  }
  o.defaults = {*fore, *back};
  o.defaultsGiven = true;
}

void setCrop(Options& o, std::string_view, const std::string& value) {
  o.crop = cropNamed(value);
  if (!o.crop) throw UsageError{"--crop takes COLSxROWS+X+Y, as 70x15+10+0, not '" + value + "'"};
}

void setArtColours(Options& o, std::string_view, const std::string& value) {
  const std::string v = lower(value);
  if (v == "pc") o.artColours = ArtColours::Pc;
  else if (v == "export") o.artColours = ArtColours::Export;
  else if (v == "screen") o.artColours = ArtColours::Screen;
  else throw UsageError{"--colours takes pc, export or screen, not '" + value + "'"};
}

void setColumns(Options& o, std::string_view, const std::string& value) {
  const auto n = positiveNumber(value);
  if (!n || *n > 65535) throw UsageError{"--columns takes a number of columns from 1 to 65535, not '" + value + "'"};
  o.columns = static_cast<int>(*n);
}

void setIce(Options& o, std::string_view, const std::string& value) {
  const std::string v = lower(value);
  if (v == "on") o.ice = true;
  else if (v == "off") o.ice = false;
  else throw UsageError{"--ice takes on or off, not '" + value + "'"};
}

void setScale(Options& o, std::string_view, const std::string& value) {
  const auto n = positiveNumber(value);
  if (!n || *n > 8) throw UsageError{"--scale takes a whole number of pixels from 1 to 8, not '" + value + "'"};
  o.scale = static_cast<int>(*n);
  o.scaleGiven = true;
}

void setFont(Options& o, std::string_view name, const std::string& value) {
  if (value.empty()) throw UsageError{"option '" + std::string(name) + "' needs a file name"};
  o.fontFile = value;
}

void setSauceField(Options& o, std::string_view name, const std::string& value) {
  (name == "--title" ? o.sauceTitle : name == "--author" ? o.sauceAuthor : o.sauceGroup) = value;
}

void setOutput(Options& o, std::string_view name, const std::string& value) {
  if (value.empty()) throw UsageError{"option '" + std::string(name) + "' needs a file name"};
  o.output = value;
}

struct ValueOption {
  std::string_view name;
  void (*set)(Options&, std::string_view name, const std::string& value);
};

constexpr ValueOption ValueOptions[] = {
    {"--to", setTarget},
    {"--from", setFrom},
    {"--line-budget", setLineBudget},
    {"--encoding", setEncoding},
    {"--ansi-colours", setAnsiColours},
    {"--default-colours", setDefaultColours},
    {"--crop", setCrop},
    {"--colours", setArtColours},
    {"--columns", setColumns},
    {"--ice", setIce},
    {"--title", setSauceField},
    {"--author", setSauceField},
    {"--group", setSauceField},
    {"--scale", setScale},
    {"--font", setFont},
    {"-o", setOutput},
    {"--output", setOutput},
};

const ValueOption* valueOptionNamed(std::string_view name) {
  for (const ValueOption& v : ValueOptions) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

// A name that stands for a folder, as the many inputs' outputs go to: one
// ending in / (without it a folder is refused as an output, as the shell
// refuses it).
bool isFolderName(const std::string& name) { return !name.empty() && name.back() == '/'; }

// The extension of a name, a C:\ name's too, in lower case; "" for none.
std::string extensionOf(const std::string& name) {
  const std::string base = name.substr(name.find_last_of(isDriveName(name) ? "\\/" : "/") + 1);
  const std::size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : lower(base.substr(dot));
}

// The output's extension gives the target where --to does not, and --to
// may not say otherwise: -o pic.mrc is an art file or nothing.
void followOutputsExtension(Options& o) {
  const std::string ext = extensionOf(*o.output);
  if (ext.empty()) return;
  for (const TargetRow& t : Targets) {
    if (std::find(t.extensions.begin(), t.extensions.end(), ext) == t.extensions.end()) continue;
    if (o.targetGiven && o.target != &t) {
      throw UsageError{"--to " + std::string(o.target->name) + " writes no " + ext + " file (" + ext + " is --to " +
                       std::string(t.name) + ")"};
    }
    o.target = &t;
    return;
  }
}

Options parseArguments(const std::vector<std::string>& args) {
  Options o;
  o.target = &Targets[0];
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
      if (o.input) {
        o.moreInputs.push_back(a);
      } else {
        o.input = a;
      }
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version" || a == "-V") {
      o.version = true;
    } else if (a == "--quiet" || a == "-q") {
      o.quiet = true;
    } else if (a == "--crlf") {
      o.crlf = true;
    } else if (a == "--hex") {
      o.hex = true;
    } else if (a == "--dos-aspect") {
      o.dosAspect = true;
    } else {
      // An option with a value, given as "--to svg" or "--to=svg".
      std::string name = a;
      std::optional<std::string> value;
      if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
      }
      const ValueOption* option = valueOptionNamed(name);
      if (!option) throw UsageError{"unknown option '" + a + "'"};
      if (!value) {
        if (i + 1 >= args.size()) throw UsageError{"option '" + name + "' needs a value"};
        value = args[++i];
      }
      option->set(o, name, *value);
    }
  }
  // The output's extension gives a target not given; one given that it
  // contradicts is told after what goes with it.
  const bool named = o.output && *o.output != "-" && !isFolderName(*o.output);
  if (!o.moreInputs.empty() && !(o.output && isFolderName(*o.output))) {
    throw UsageError{"more than one input given ('" + *o.input + "' and '" + o.moreInputs.front() +
                     "'); -o FOLDER/ takes them, one output each"};
  }
  if (named && !o.targetGiven) followOutputsExtension(o);
  if (o.crop && !o.target->crops) {
    throw UsageError{"--crop goes with --to " + targetNames([](const TargetRow& t) { return t.crops; })};
  }
  if ((o.scaleGiven || o.fontFile || o.dosAspect) && !o.target->bitmap) {
    const char* option = o.scaleGiven ? "--scale" : o.fontFile ? "--font" : "--dos-aspect";
    throw UsageError{std::string(option) + " goes with --to " + targetNames([](const TargetRow& t) { return t.bitmap; })};
  }
  if (named && o.targetGiven) followOutputsExtension(o);
  return o;
}

Kind inputKind(const Options& o) {
  if (o.from) return *o.from;
  const std::string ext = lower(std::filesystem::path(*o.input).extension().string());
  if (ext == ".mrc") return Kind::Mrc;
  if (ext == ".ans" || ext == ".asc" || ext == ".diz") return Kind::Ans;
  if (*o.input == "-") throw UsageError{"standard input needs --from mrc, txt, irc or ans"};
  return Kind::Txt;
}

// The input, a block at a time: standard input or a file.
class InputSource : public ByteSource {
 public:
  InputSource(const std::string& name, std::istream& in) : name_(name), in_(in) {
    if (name != "-") {
      fd_ = ::open(hostPathOfName(name, false).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) throw FileFailure{name + ": cannot open: " + std::strerror(errno)};
    }
  }
  ~InputSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  std::size_t read(char* to, std::size_t size) override {
    if (fd_ < 0) {
      in_.read(to, static_cast<std::streamsize>(size));
      return static_cast<std::size_t>(in_.gcount());
    }
    for (;;) {
      const ssize_t got = ::read(fd_, to, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw FileFailure{name_ + ": cannot read: " + std::strerror(errno)};
    }
  }

 private:
  std::string name_;
  std::istream& in_;
  int fd_ = -1;
};

// The first bytes of an input, read ahead, then the rest.
class ReadAhead : public ByteSource {
 public:
  ReadAhead(ByteSource& in, std::size_t size) : in_(in) {
    head_.resize(size);
    std::size_t have = 0;
    while (have < size) {
      const std::size_t got = in_.read(head_.data() + have, size - have);
      if (got == 0) break;
      have += got;
    }
    head_.resize(have);
    whole_ = have < size;
  }
  const std::string& head() const { return head_; }
  bool whole() const { return whole_; }
  std::size_t read(char* to, std::size_t size) override {
    if (at_ < head_.size()) {
      const std::size_t n = std::min(size, head_.size() - at_);
      std::memcpy(to, head_.data() + at_, n);
      at_ += n;
      return n;
    }
    return in_.read(to, size);
  }

 private:
  ByteSource& in_;
  std::string head_;
  std::size_t at_ = 0;
  bool whole_ = false;
};

// Takes cells and keeps none: for a look at what an input is.
struct NoCells : CellSink {
  void cells(std::span<const Cell>) override {}
  void endRow() override {}
  void finish() override {}
};

// The size of an art in cells: its rows and its widest row's columns.
struct SizeOfArt : CellSink {
  long columns = 0, rows = 0, column = 0;
  void cells(std::span<const Cell> run) override {
    for (const Cell& c : run) column += c.width;
  }
  void endRow() override {
    columns = std::max(columns, column);
    column = 0;
    ++rows;
  }
  void finish() override {}
};

// An export of the editor is at most this long.
constexpr std::size_t ExportBytes = 1 << 16;
constexpr std::size_t ArtFileBytes = ArtFileReadLimit;

// The cells of an input that is no ANSI art: an art file, the editor's
// export by its layout, or IRC text (read on from ahead).
void readArt(const Options& o, Kind kind, Encoding encoding, ByteSource& source, ReadAhead* ahead, CellSink& sink,
             const Warn& warn) {
  if (kind == Kind::Mrc) {
    std::string bytes;
    char block[65536];
    // The editor reads no more than its art's items: a 70 x 15 art is some
    // 36 KB, so what lies past 16 MiB is never read.
    while (bytes.size() < ArtFileBytes) {
      const std::size_t got = source.read(block, sizeof block);
      if (got == 0) break;
      bytes.append(block, got);
    }
    readArtFileCells(bytes, sink, o.target->pcColours, o.artColours, warn);
  } else if (!(ahead->whole() && readExportLayout(ahead->head(), sink, encoding, o.target->pcColours))) {
    readIrcText(*ahead, sink, warn, encoding);
  }
}

std::unique_ptr<CellSink> writerFor(const Options& o, std::string& out, const std::string& title, const Warn& warn,
                                    const RowDone& rowDone, const std::function<void()>& drain) {
  return o.target->make(WriterRequest{o, out, title, warn, rowDone, drain});
}

// The output takes the result a part at a time as the rows come, so
// memory holds about one row of it; a picture whose size stands at its top
// (svg) has it written there at the end, which only a file can take: into
// standard output it goes whole.
class PartsToOutput : public CellSink {
 public:
  PartsToOutput(std::unique_ptr<CellSink> writer, std::string& result, OutputFile& output, std::size_t& given)
      : writer_(std::move(writer)), result_(result), output_(output), given_(given) {}
  void cells(std::span<const Cell> run) override { writer_->cells(run); }
  void repeat(const Cell& cell, std::size_t count) override { writer_->repeat(cell, count); }
  void endRow() override {
    writer_->endRow();
    if (result_.size() >= PartBytes) {
      output_.write(result_);
      given_ += result_.size();
      result_.clear();
    }
  }
  void finish() override { writer_->finish(); }

 private:
  static constexpr std::size_t PartBytes = 1 << 16;
  std::unique_ptr<CellSink> writer_;
  std::string& result_;
  OutputFile& output_;
  std::size_t& given_;
};

std::string wholeInput(ByteSource& source) {
  std::string bytes;
  char block[65536];
  while (const std::size_t got = source.read(block, sizeof block)) bytes.append(block, got);
  return bytes;
}

// The files the command reads and writes, as the host names them: "-" for
// standard input and output.
struct FileNames {
  std::string input;
  std::string output;
};

FileNames fileNames(const Options& o) { return {*o.input, o.output.value_or("-")}; }

// The lines over the budget, told in one warning at the end.
class BudgetTally {
 public:
  explicit BudgetTally(std::size_t budget) : budget_(budget) {}
  void count(std::size_t row, const IrcRowSize& line) {
    if (line.bytes <= budget_) return;
    if (lines_++ == 0) first_ = row, firstLine_ = line;
    longest_ = std::max(longest_, line.bytes);
  }
  void report(const Warn& warn) const {
    if (lines_ == 0) return;
    std::string text = std::to_string(lines_) + (lines_ == 1 ? " line is" : " lines are") +
                       " longer than the line budget of " + std::to_string(budget_) + " bytes: ";
    text += (lines_ == 1 ? "line " : "the first line ") + std::to_string(first_ + 1) + ", " +
            std::to_string(firstLine_.bytes) + " bytes";
    if (firstLine_.cellsPastBudget > 0) {
      text += ", its last " + std::to_string(firstLine_.cellsPastBudget) +
              (firstLine_.cellsPastBudget == 1 ? " cell" : " cells") + " past the budget";
    }
    if (lines_ > 1) text += "; the longest " + std::to_string(longest_) + " bytes";
    warn(text + ". irssi and WeeChat send a message of more than about 350 to 410 bytes (510 less the sender's"
                " and the channel's names) as two, which breaks the art");
  }

 private:
  std::size_t budget_;
  std::size_t lines_ = 0, first_ = 0, longest_ = 0;
  IrcRowSize firstLine_;
};

// An output that is the input itself, under any name (a link, a C:\ name,
// another path), would lose the art before it is read: refused, as cp
// refuses a file onto itself.
void refuseOutputOverInput(const FileNames& names) {
  if (names.output == "-") return;
  struct stat in, out;
  // Standard input may be the file too (< pic.mrc).
  if (names.input == "-" ? ::fstat(STDIN_FILENO, &in) != 0 || !S_ISREG(in.st_mode)
                         : ::stat(hostPathOfName(names.input, false).c_str(), &in) != 0) {
    return;
  }
  if (::stat(hostPathOfName(names.output, true).c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    throw FileFailure{names.output + ": cannot write: it is the input, " +
                      (names.input == "-" ? std::string("standard input") : names.input)};
  }
}

std::string titleOf(const std::string& input) {
  if (isDriveName(input)) return input.substr(input.find_last_of('\\') + 1);
  return input == "-" ? std::string("ircpaint art") : std::filesystem::path(input).filename().string();
}

// The output in a folder for an input: the input's name without its
// folder and extension, and the target's extension.
std::string outputInFolder(const std::string& folder, const std::string& input, const TargetRow& target) {
  std::string base = input.substr(input.find_last_of(isDriveName(input) ? "\\/" : "/") + 1);
  if (const std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  const std::string extension = target.extensions[0].empty() ? "." + std::string(target.name) : std::string(target.extensions[0]);
  const char separator = isDriveName(folder) ? '\\' : '/';
  return folder + (folder.back() == separator ? "" : std::string(1, separator)) + base + extension;
}

int convertOne(Options o, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace

int runConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err) {
  Options o;
  std::vector<Options> runs;
  try {
    o = parseArguments(args);
    if (o.help) {
      out << helpText();
      return 0;
    }
    if (o.version) {
      out << Program << ' ' << IRCPAINT_VERSION << '\n';
      return 0;
    }
    if (!o.input) throw UsageError{"no input given"};
    if (o.output && isFolderName(*o.output)) {
      // One output in the folder for each input, of the input's name.
      std::vector<std::string> inputs{*o.input};
      inputs.insert(inputs.end(), o.moreInputs.begin(), o.moreInputs.end());
      std::vector<std::string> outputs;
      for (const std::string& input : inputs) {
        if (input == "-") throw UsageError{"standard input has no name for its output in " + *o.output};
        Options each = o;
        each.input = input;
        each.output = outputInFolder(*o.output, input, *o.target);
        if (std::find(outputs.begin(), outputs.end(), *each.output) != outputs.end()) {
          throw UsageError{"two inputs would both be written to " + *each.output};
        }
        outputs.push_back(*each.output);
        runs.push_back(each);
      }
    } else {
      runs.push_back(o);
    }
    for (const Options& each : runs) inputKind(each);
  } catch (const UsageError& e) {
    err << Program << ": " << e.what << " (see --help)\n";
    return 2;
  }
  // The folder the outputs go to must be there: one line says it is not.
  if (o.output && isFolderName(*o.output)) {
    try {
      struct stat st;
      const int got = ::stat(hostPathOfName(*o.output, true).c_str(), &st);
      const int e = errno;
      if (got != 0 || !S_ISDIR(st.st_mode)) {
        err << Program << ": " << *o.output << ": cannot write: "
            << (got == 0 || e == ENOTDIR ? "it is not a folder"
                : e == ENOENT              ? "the folder does not exist"
                                           : std::strerror(e))
            << '\n';
        return 1;
      }
    } catch (const FileFailure& e) {
      err << Program << ": " << e.what << '\n';
      return 1;
    }
  }
  // As cp does: every input is tried, and a fault in one is the status.
  int status = 0;
  for (const Options& each : runs) status = std::max(status, convertOne(each, in, out, err));
  return status;
}

namespace {

// One input into its output.
int convertOne(Options o, std::istream& in, std::ostream& out, std::ostream& err) {
  const Kind kind = inputKind(o);

  const FileNames names = fileNames(o);
  const std::string& input = names.input;
  const std::string shownName = input == "-" ? std::string("standard input") : input;
  const Warn warn = [&](const std::string& what) {
    if (!o.quiet) err << Program << ": warning: " << shownName << ": " << what << '\n';
  };
  BudgetTally tally(o.lineBudget);
  const RowDone rowDone = [&](std::size_t row, const IrcRowSize& line) { tally.count(row, line); };
  try {
    refuseOutputOverInput(names);
    InputSource source(input, in);
    OutputFile output(hostPathOfName(names.output, true), out, err, o.quiet ? nullptr : &err);
    std::string result;
    // The bytes of the result the output has taken.
    std::size_t given = 0;
    // A target that writes its rows at the end (png) hands them on as it
    // makes them.
    const std::function<void()> drain = [&] {
      output.write(result);
      given += result.size();
      result.clear();
    };
    // The svg's size, once known: in the part still held, or in the file.
    o.svgPatch = [&](std::size_t at, std::string_view bytes) {
      if (at >= given) {
        result.replace(at - given, bytes.size(), bytes);
      } else {
        output.patch(at, bytes);
      }
    };
    const auto outputFor = [&](std::unique_ptr<CellSink> writer) -> std::unique_ptr<CellSink> {
      if (!o.target->streams && !output.canPatch() && !o.svgSize.known) return writer;
      return std::make_unique<PartsToOutput>(std::move(writer), result, output, given);
    };
    const auto done = [&] {
      drain();
      output.commit();
      tally.report(warn);
    };
    // Code page 437 art is drawn in the PC's own font.
    if (kind == Kind::Mrc || kind == Kind::Cp437 || kind == Kind::Ans || o.encoding == Encoding::Cp437) {
      o.pictureFont = PackagedFont::Vga8x16;
    }
    if (kind == Kind::Ans) {
      // The record at the end names the art; the cursor may go back up to
      // any row, so the whole art is read before the first row is given.
      const std::string bytes = wholeInput(source);
      const AnsiArtInfo info = ansiArtInfo(bytes);
      Options shown = o;
      if (!o.defaultsGiven) shown.defaults = {Colour::hex(vgaRgb(7)), Colour::hex(vgaRgb(0))};
      // The screen the art was drawn on: its width, and the VGA's 50-line
      // font of 8 x 8 where the record names it.
      shown.pictureColumns = o.columns.value_or(info.width);
      shown.sauceTitle = o.sauceTitle.value_or(info.title);
      shown.sauceAuthor = o.sauceAuthor.value_or(info.author);
      shown.sauceGroup = o.sauceGroup.value_or(info.group);
      shown.sauceFont = info.font;
      if (info.cellHeight() == 8) shown.pictureFont = PackagedFont::Vga8x8;
      if (o.target->name == "svg" && !output.canPatch()) output.holdForPatching();
      AnsiReading how;
      how.colours = o.target->pcColours;
      how.fullWidth = o.target->ansiArtFullWidth;
      how.columns = o.columns;
      how.ice = o.ice;
      how.ircHex = o.hex;
      // The picture's size and colours stand at its top: a first pass over
      // the art tells them, so its rows are drawn as they come.
      if (o.target->bitmap) readAnsiArt(bytes, *pngPlanner(shown.pngPlan, shown.defaults), [](const std::string&) {}, how);
      const auto writer = outputFor(writerFor(shown, result, ansiArtTitle(info, titleOf(input)), warn, rowDone, drain));
      readAnsiArt(bytes, *writer, warn, how);
      done();
      return 0;
    }
    const Encoding encoding = o.encoding ? *o.encoding : kind == Kind::Cp437 ? Encoding::Cp437 : Encoding::Guess;
    std::optional<ReadAhead> ahead;
    if (kind != Kind::Mrc) {
      ahead.emplace(source, ExportBytes + 1);
      // The editor's export is code page 437 art too: a picture of it is in
      // the PC's font.
      NoCells none;
      if (o.target->bitmap && ahead->whole() && readExportLayout(ahead->head(), none, encoding, o.target->pcColours)) {
        o.pictureFont = PackagedFont::Vga8x16;
      }
    }
    // The svg's size stands at its top: where the output cannot have it
    // written there at the end, a first pass over the file tells it, so the
    // rows go out as they come; standard input, read once, has the picture
    // wait in a file.
    if (o.target->name == "svg" && !output.canPatch() && input == "-") output.holdForPatching();
    if (o.target->name == "svg" && !output.canPatch()) {
      InputSource again(input, in);
      std::optional<ReadAhead> aheadAgain;
      if (kind != Kind::Mrc) aheadAgain.emplace(again, ExportBytes + 1);
      SizeOfArt size;
      readArt(o, kind, encoding, again, aheadAgain ? &*aheadAgain : nullptr, size, [](const std::string&) {});
      o.svgSize.known = true;
      o.svgSize.columns = size.columns;
      o.svgSize.rows = size.rows;
    }
    // So do the PNG's size and colours: from a file, a first pass tells
    // them, so its rows are drawn as they come; standard input's cells are
    // kept until its end.
    if (o.target->bitmap && input != "-") {
      InputSource again(input, in);
      std::optional<ReadAhead> aheadAgain;
      if (kind != Kind::Mrc) aheadAgain.emplace(again, ExportBytes + 1);
      readArt(o, kind, encoding, again, aheadAgain ? &*aheadAgain : nullptr, *pngPlanner(o.pngPlan, o.defaults),
              [](const std::string&) {});
    }
    const auto writer = outputFor(writerFor(o, result, titleOf(input), warn, rowDone, drain));
    readArt(o, kind, encoding, source, ahead ? &*ahead : nullptr, *writer, warn);
    done();
  } catch (const BadInput& e) {
    err << Program << ": " << shownName << ": " << e.where() << ": " << e.what() << '\n';
    return 1;
  } catch (const FileFailure& e) {
    err << Program << ": " << e.what << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    // The writer has dropped its private file on the way out.
    err << Program << ": " << shownName << ": out of memory\n";
    return 1;
  }
  return 0;
}

}  // namespace

}  // namespace ircpaint::convert
