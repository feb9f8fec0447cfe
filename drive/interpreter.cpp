#include "drive/interpreter.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "drive/drive.h"

namespace ircpaint::drive {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct Reader {
  std::string_view s;
  std::size_t at = 0;

  void skipBlanks() {
    while (at < s.size() && isBlank(s[at])) ++at;
  }
  bool atEnd() const { return at == s.size(); }
  // A word, matched without regard to case, followed by a blank or the end.
  bool word(std::string_view w) {
    if (s.size() - at < w.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (upper(s[at + i]) != w[i]) return false;
    }
    const std::size_t after = at + w.size();
    if (after < s.size() && !isBlank(s[after]) && s[after] != '"') return false;
    at = after;
    return true;
  }
  // One argument: quoted (anything but a quote inside) or bare (up to a
  // blank, with no redirection or pipe character in it).
  std::optional<std::string_view> argument() {
    if (atEnd()) return std::nullopt;
    if (s[at] == '"') {
      const std::size_t close = s.find('"', at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      const std::string_view arg = s.substr(at + 1, close - at - 1);
      at = close + 1;
      return arg;
    }
    const std::size_t start = at;
    while (at < s.size() && !isBlank(s[at])) {
      const char c = s[at];
      if (c == '<' || c == '>' || c == '|' || c == '"') break;
      ++at;
    }
    if (at == start) return std::nullopt;
    return s.substr(start, at - start);
  }
};

struct Listing {
  std::string_view pattern;
  std::string_view output;
};

std::optional<Listing> parse(std::string_view line) {
  Reader r{line};
  r.skipBlanks();
  if (!r.word("DIR")) return std::nullopt;
  r.skipBlanks();
  if (!r.word("/B")) return std::nullopt;
  r.skipBlanks();
  const auto pattern = r.argument();
  if (!pattern || pattern->empty()) return std::nullopt;
  r.skipBlanks();
  if (r.atEnd() || line[r.at] != '>') return std::nullopt;
  ++r.at;
  r.skipBlanks();
  const auto output = r.argument();
  if (!output || output->empty()) return std::nullopt;
  r.skipBlanks();
  if (!r.atEnd()) return std::nullopt;
  return Listing{*pattern, *output};
}

// The redirection comes first, as with a real interpreter: the output file
// is made (or emptied) before the listing runs. The errno of a listing that
// could not be finished, or 0.
int runListing(const Listing& l) {
  int fd = -1;
  int e = hostOpenExisting(l.output, Access::Write, fd);
  if (e == 0) {
    if (const int t = hostfs::hostTruncate(fd)) {
      hostfs::hostClose(fd);
      return t;
    }
  } else if (e == ENOENT && hostFolderExists(l.output)) {
    if (const int c = hostCreate(l.output, fd)) return c;
  } else {
    // No folder for it, or a path that names none: no output file.
    return 0;
  }
  std::vector<std::string> names;
  std::string text;
  const int listed = hostList(l.pattern, names);
  // A path that names no possible file lists nothing, as a real listing
  // finds nothing there; only a folder that could not be read is a failure.
  const bool nothingThere = listed == ENOENT || listed == ENOTDIR || listed == EINVAL ||
                            listed == ENAMETOOLONG || listed == ENODEV || listed == EISDIR;
  if (listed != 0 && !nothingThere) {
    hostfs::hostClose(fd);
    return listed;
  }
  for (const auto& n : names) text += n + "\r\n";
  std::size_t stored = 0;
  int written = text.empty() ? 0 : hostfs::hostWrite(fd, text.data(), text.size(), stored);
  if (written == 0 && stored < text.size()) written = ENOSPC;
  const int closed = hostfs::hostClose(fd);
  return written ? written : closed;
}

}  // namespace

std::string listingCommand(std::string_view pattern, std::string_view outputPath) {
  std::string line = "DIR /B \"";
  line += pattern;
  line += "\" > ";
  line += outputPath;
  return line;
}

int runCommand(std::string_view commandLine, int& listingFailure) {
  listingFailure = 0;
  if (commandLine.size() > MaxCommandLine) return E2BIG;
  if (const auto listing = parse(commandLine)) listingFailure = runListing(*listing);
  return 0;
}

}  // namespace ircpaint::drive
