// DOS names on the host: their host form, letter case, and wildcards.
#include <limits.h>

#include <cerrno>
#include <optional>

#include "base/utf8.h"
#include "drive/drive.h"
#include "drive/drive_names.h"
#include "pc/cp437.h"

namespace ircpaint::drive {

namespace {

// Host names may hold any bytes: a byte that does not start a sequence is a
// character of its own.
std::u32string decode(std::string_view s) { return decodeUtf8(s, Utf8Rule::Lenient); }

char32_t fold(char32_t c) { return pc::foldLetterCase(c); }

bool globMatch(const std::u32string& p, std::size_t pi, const std::u32string& n, std::size_t ni) {
  // Iterative match with backtracking to the last "*".
  std::size_t starP = std::u32string::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == U'*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == U'?' || fold(p[pi]) == fold(n[ni]))) {
      ++pi;
      ++ni;
    } else if (starP != std::u32string::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

}  // namespace

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

int checkedHostName(std::string_view part, std::string& out) {
  std::string name;
  for (unsigned char c : part) {
    // NUL cannot be in a host name.
    if (c == 0) return EINVAL;
    if (c < 128) {
      name += static_cast<char>(c);
    } else {
      name += encodeUtf8(pc::cp437ToUnicode(c));
    }
  }
  if (name.size() > NAME_MAX) return ENAMETOOLONG;
  out = std::move(name);
  return 0;
}

namespace {

// The byte of a character of a name: ASCII as itself, any other character
// as its code 128..255.
std::optional<char> nameByte(char32_t c) {
  if (c < 128) return static_cast<char>(c);
  if (auto code = pc::unicodeToCp437High(c)) return static_cast<char>(*code);
  return std::nullopt;
}

}  // namespace

std::string toCp437(std::string_view host) {
  std::string out;
  for (char32_t c : decode(host)) out += nameByte(c).value_or('?');
  return out;
}

std::optional<std::string> dosPathOfHostText(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const Utf8Step step = decodeUtf8Step(text, Utf8Rule::Strict);
    if (step.status != Utf8Status::Character) return std::nullopt;
    const auto byte = nameByte(step.code);
    if (!byte) return std::nullopt;
    out += *byte;
    text.remove_prefix(step.length);
  }
  return out;
}

bool sameName(std::string_view a, std::string_view b) {
  const std::u32string x = decode(a), y = decode(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (fold(x[i]) != fold(y[i])) return false;
  }
  return true;
}

bool dosNameMatches(std::string_view pattern, std::string_view name) {
  const std::u32string p = decode(pattern), n = decode(name);
  if (globMatch(p, 0, n, 0)) return true;
  if (p.size() >= 2 && p.substr(p.size() - 2) == U".*" && n.find(U'.') == std::u32string::npos) {
    return globMatch(p.substr(0, p.size() - 2), 0, n, 0);
  }
  return false;
}

}  // namespace ircpaint::drive
