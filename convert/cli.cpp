// The command line of ircpaint-convert.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "convert/convert.h"
#include "convert/drive_names.h"
#include "convert/output_file.h"

#ifndef IRCPAINT_VERSION
// Used only when the build defines no version of its own; --version prints it.
#define IRCPAINT_VERSION "unknown"
#endif

namespace ircpaint::convert {

namespace {

constexpr const char* Program = "ircpaint-convert";
// The help text spells this number out as (400), so change both together.
constexpr std::size_t DefaultLineBudget = 400;

constexpr const char* HelpText =
    "Usage: ircpaint-convert [--to irc|ansi|svg|html|mrc] [--from mrc|txt|irc]\n"
    "                        [--line-budget N] [-o OUT] INPUT\n"
    "\n"
    "Converts an ircpaint art file (.mrc), an export for /play (.txt) or IRC\n"
    "text (.irc) for today's UTF-8 IRC clients, terminals and web pages, or\n"
    "IRC art into an art file. INPUT - reads standard input; without -o the\n"
    "result goes to standard output. INPUT and OUT may be the editor's names,\n"
    "C:\\mirc\\pic.mrc, in its drive folder ($IRCPAINT_DRIVE_C, else\n"
    "$XDG_DATA_HOME/ircpaint/drive_c).\n"
    "\n"
    "  --to irc        IRC colour codes with UTF-8 glyphs (the default): for\n"
    "                  each row the fewest bytes of codes that show every cell\n"
    "                  right, CR LF line ends. Warns on standard error about\n"
    "                  each line longer than the line budget.\n"
    "  --to ansi       ANSI colours and UTF-8 glyphs for a terminal (cat shows\n"
    "                  the art), ending each line with a reset.\n"
    "  --to svg        a picture in the VGA colours, cells of 10 x 20 pixels;\n"
    "                  blocks, shades and frame lines drawn as shapes.\n"
    "  --to html       a web page with the art in the VGA colours.\n"
    "  --to mrc        an art file the editor loads with @, from IRC art of at\n"
    "                  most 70 x 15 cells.\n"
    "  --from mrc      INPUT is an art file.\n"
    "  --from txt      INPUT is IRC text in code-page-437 bytes, as the\n"
    "                  editor's export.\n"
    "  --from irc      INPUT is IRC text in UTF-8, as --to irc writes it or a\n"
    "                  channel or a log holds it.\n"
    "                  Without --from the extension tells: .mrc an art file;\n"
    "                  .txt or .irc IRC text, UTF-8 where it is valid UTF-8\n"
    "                  with a character above 127. An export cell by cell as\n"
    "                  the editor writes it is read by that layout, so codes 3\n"
    "                  and 15 come back; other IRC text by the clients' rules.\n"
    "  --line-budget N bytes an IRC line may take before a warning (400).\n"
    "  -o OUT          write to OUT; - is standard output. A file is replaced\n"
    "                  only once the whole result is ready, keeping its mode\n"
    "                  (no partial file is left on a failure); a link is\n"
    "                  followed; a FIFO or device is written in place.\n"
    "  --help          show this help.\n"
    "  --version       show the version.\n"
    "\n"
    "Colours are those of the editor: its IRC map sends both light red (12)\n"
    "and light magenta (13) to IRC colour 13, so they come out alike; an\n"
    "export's 13 reads back as 13, and IRC 7 (which the editor never writes)\n"
    "as brown. ansi, svg and html show the art as the editor's screen does:\n"
    "the background as colour mod 8, a fore of 16..31 as fore - 16, blinking\n"
    "in ansi and html. Text of IRC text outside colour codes takes the\n"
    "colours of the blank cell, black on bright white; IRC colours 16..98\n"
    "read as the nearest of 0..15, 99 as the blank cell's colour.\n"
    "\n"
    "Exit status: 0 done, 1 bad input or a file that cannot be read or\n"
    "written, 2 bad usage.\n";

// Txt comes only from a file extension and leaves the choice of encoding to readExport. Note that
// --from txt gives Cp437, not Txt, so that option fixes the encoding instead.
enum class Kind { Mrc, Txt, Cp437, Irc };
enum class Target { Irc, Ansi, Svg, Html, Mrc };

// An empty optional means the argument was not given: no from makes the extension decide, no
// output means standard output, and no input is a usage error unless help or version was asked
// for.
struct Options {
  Target target = Target::Irc;
  std::optional<Kind> from;
  std::size_t lineBudget = DefaultLineBudget;
  std::optional<std::string> output;
  std::optional<std::string> input;
  bool help = false;
  bool version = false;
};

// Thrown for a bad command line and caught in runConverter, which adds the program name and a
// pointer to --help and returns 2.
struct UsageError {
  std::string what;
};

// Accepts plain digits only, so signs, spaces and an empty text give nullopt, and so does zero.
// The limit of nine digits keeps the sum at 999999999 or less, which cannot overflow even a 32-bit
// size. Leading zeros pass: "007" is 7.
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

// Changes the ASCII letters only, so the result does not depend on the locale and other bytes stay
// as they are.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Reads every argument before anything is acted on, so a wrong option is still an error beside
// --help. When an option is repeated the last value wins, but a second input is refused.
Options parseArguments(const std::vector<std::string>& args) {
  Options o;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is an input (standard input), not an option. After "--" every argument is an
    // input, which allows names that begin with a dash. The test for an empty argument comes
    // before the look at its first character.
    if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
      if (o.input) throw UsageError{"more than one input given ('" + *o.input + "' and '" + a + "')"};
      o.input = a;
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a == "--version") {
      o.version = true;
      continue;
    }
    // An option with a value, given as "--to svg" or "--to=svg".
    std::string name = a;
    std::optional<std::string> value;
    // Only names with two dashes are split, at the first equals sign: "--output=a=b" gives the
    // name "--output" and the value "a=b". "-o=x" stays whole and is reported as an unknown
    // option.
    if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    }
    if (name != "--to" && name != "--from" && name != "--line-budget" && name != "-o" && name != "--output") {
      throw UsageError{"unknown option '" + a + "'"};
    }
    // The next argument is taken whatever it looks like, so "-o -" works and "--to --from"
    // complains about the value '--from'. "--to=" already has a value, the empty one, and takes
    // nothing more.
    if (!value) {
      if (i + 1 >= args.size()) throw UsageError{"option '" + name + "' needs a value"};
      value = args[++i];
    }
    if (name == "--to") {
      const std::string v = lower(*value);
      if (v == "irc") o.target = Target::Irc;
      else if (v == "ansi") o.target = Target::Ansi;
      else if (v == "svg") o.target = Target::Svg;
      else if (v == "html") o.target = Target::Html;
      else if (v == "mrc") o.target = Target::Mrc;
      else throw UsageError{"--to takes irc, ansi, svg, html or mrc, not '" + *value + "'"};
    } else if (name == "--from") {
      const std::string v = lower(*value);
      if (v == "mrc") o.from = Kind::Mrc;
      else if (v == "txt") o.from = Kind::Cp437;
      else if (v == "irc") o.from = Kind::Irc;
      else throw UsageError{"--from takes mrc, txt or irc, not '" + *value + "'"};
    } else if (name == "--line-budget") {
      const auto n = positiveNumber(*value);
      if (!n) throw UsageError{"--line-budget takes a number of bytes from 1 on, not '" + *value + "'"};
      o.lineBudget = *n;
    } else {
      if (value->empty()) throw UsageError{"option '" + name + "' needs a file name"};
      o.output = *value;
    }
  }
  return o;
}

// The caller must have checked that an input is present, as it is dereferenced here. Case does not
// matter, so PIC.MRC is an art file. A file named just ".mrc" has no extension for std::filesystem
// and needs --from.
Kind inputKind(const Options& o) {
  if (o.from) return *o.from;
  const std::string ext = lower(std::filesystem::path(*o.input).extension().string());
  if (ext == ".mrc") return Kind::Mrc;
  if (ext == ".txt" || ext == ".irc") return Kind::Txt;
  if (*o.input == "-") throw UsageError{"standard input needs --from mrc, --from txt or --from irc"};
  throw UsageError{"cannot tell the kind of '" + *o.input + "' by its extension; give --from mrc, txt or irc"};
}

// Collects blocks until read returns 0, since one read may return less than was asked for. A read
// interrupted by a signal is tried again; any other error throws and drops what was gathered. The
// descriptor stays the caller's to close.
std::string readAll(int fd, const std::string& name) {
  std::string bytes;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileFailure{name + ": cannot read: " + std::strerror(errno)};
    }
    if (got == 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  return bytes;
}

// Standard input comes from the stream passed in, not from descriptor 0, so a caller can supply
// its own. Error messages show the name as the user typed it, not the host path it was turned
// into.
std::string readInput(const std::string& name, std::istream& in) {
  if (name == "-") {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const int fd = ::open(hostPathOfName(name, false).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileFailure{name + ": cannot open: " + std::strerror(errno)};
  // Closes the descriptor on both ways out, the normal return and a throw from readAll.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  return readAll(fd, name);
}

std::string titleOf(const std::string& input) {
  // A backslash does not separate folders for std::filesystem on POSIX systems, so drive names are
  // cut by hand: C:\mirc\pic.mrc becomes pic.mrc. With no backslash, npos + 1 wraps to 0 and the
  // whole name is kept.
  if (isDriveName(input)) return input.substr(input.find_last_of('\\') + 1);
  return input == "-" ? std::string("ircpaint art") : std::filesystem::path(input).filename().string();
}

}  // namespace

// Works in two stages: the command line is settled first, with status 2 on failure, and only then
// is the input read, converted and written, with status 1 on failure. Exceptions of other types
// pass through to the caller.
int runConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err) {
  Options o;
  Kind kind = Kind::Mrc;
  try {
    o = parseArguments(args);
    // Help comes before version, and both before the check for an input, so neither needs one.
    if (o.help) {
      out << HelpText;
      return 0;
    }
    if (o.version) {
      out << Program << ' ' << IRCPAINT_VERSION << '\n';
      return 0;
    }
    if (!o.input) throw UsageError{"no input given"};
    kind = inputKind(o);
  } catch (const UsageError& e) {
    err << Program << ": " << e.what << " (see --help)\n";
    return 2;
  }

  const std::string& input = *o.input;
  const std::string shownName = input == "-" ? std::string("standard input") : input;
  try {
    const std::string bytes = readInput(input, in);
    // The last branch, for Txt, passes no TextKind, which is how readExport is left to find the
    // encoding itself.
    const Art art = kind == Kind::Mrc     ? readArtFile(bytes)
                    : kind == Kind::Cp437 ? readExport(bytes, TextKind::Cp437)
                    : kind == Kind::Irc   ? readExport(bytes, TextKind::Utf8)
                                          : readExport(bytes);
    std::string result;
    // Each target builds its whole result in memory, so input that cannot be read or converted
    // fails before any output is written.
    switch (o.target) {
      case Target::Irc: {
        std::vector<IrcLineSize> sizes;
        result = toIrc(art, &sizes);
        for (std::size_t y = 0; y < sizes.size(); ++y) {
          const IrcLineSize& line = sizes[y];
          // A line of exactly the budget is fine. The count below walks back from the last cell
          // and stops at the first that fits, which relies on the cell ends rising along the line.
          // With a budget of 400 and ends 390, 398, 405 and 412 it counts 2. The warning changes
          // neither the result nor the exit status.
          if (line.bytes <= o.lineBudget) continue;
          // The cells whose bytes reach past the budget.
          std::size_t over = 0;
          while (over < line.cellEnds.size() && line.cellEnds[line.cellEnds.size() - 1 - over] > o.lineBudget) ++over;
          err << Program << ": warning: " << shownName << ": line " << (y + 1) << " is " << line.bytes
              << " bytes, over the budget of " << o.lineBudget << " bytes for one IRC line by "
              << (line.bytes - o.lineBudget) << " bytes: its last " << over << (over == 1 ? " cell" : " cells")
              << " lie past it\n";
        }
        break;
      }
      case Target::Ansi:
        result = toAnsi(art);
        break;
      case Target::Svg:
        result = toSvg(art, titleOf(input));
        break;
      case Target::Html:
        result = toHtml(art, titleOf(input));
        break;
      case Target::Mrc:
        result = toArtFile(art);
        break;
    }
    // Without -o the name is "-", so leaving it out and giving "-o -" take the same path. The call
    // stays inside the try so that a FileFailure thrown while writing also ends with status 1.
    writeOutput(hostPathOfName(o.output.value_or("-"), true), result, out, err);
  } catch (const BadInput& e) {
    // The input's name is added here, next to the place inside it that the exception reports. The
    // FileFailure texts made in this file already begin with a name, so the handler below adds
    // only the program's.
    err << Program << ": " << shownName << ": " << e.where() << ": " << e.what() << '\n';
    return 1;
  } catch (const FileFailure& e) {
    err << Program << ": " << e.what << '\n';
    return 1;
  }
  return 0;
}

}  // namespace ircpaint::convert
