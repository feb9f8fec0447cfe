#include "terminal/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cwchar>

#include "base/utf8.h"
#include "pc/cp437.h"

namespace ircpaint::terminal {

namespace {

// What the line-drawing set and plain ASCII offer for a glyph. line: a frame,
// line or shade character, always taken from the line-drawing set (double
// lines as single ones, the three shades as its checkerboard); otherwise the
// line-drawing character serves only where the locale lacks the glyph.
struct Stand {
  char32_t character;
  char lineSet;  // DEC special graphics byte, 0: none
  bool line;
  char plain;    // ASCII stand-in, 0: none
};

constexpr Stand stands[] = {
    {0x2500, 'q', true, 0}, {0x2502, 'x', true, 0}, {0x250C, 'l', true, 0}, {0x2510, 'k', true, 0},
    {0x2514, 'm', true, 0}, {0x2518, 'j', true, 0}, {0x251C, 't', true, 0}, {0x2524, 'u', true, 0},
    {0x252C, 'w', true, 0}, {0x2534, 'v', true, 0}, {0x253C, 'n', true, 0},
    {0x2550, 'q', true, 0}, {0x2551, 'x', true, 0},
    {0x2552, 'l', true, 0}, {0x2553, 'l', true, 0}, {0x2554, 'l', true, 0},
    {0x2555, 'k', true, 0}, {0x2556, 'k', true, 0}, {0x2557, 'k', true, 0},
    {0x2558, 'm', true, 0}, {0x2559, 'm', true, 0}, {0x255A, 'm', true, 0},
    {0x255B, 'j', true, 0}, {0x255C, 'j', true, 0}, {0x255D, 'j', true, 0},
    {0x255E, 't', true, 0}, {0x255F, 't', true, 0}, {0x2560, 't', true, 0},
    {0x2561, 'u', true, 0}, {0x2562, 'u', true, 0}, {0x2563, 'u', true, 0},
    {0x2564, 'w', true, 0}, {0x2565, 'w', true, 0}, {0x2566, 'w', true, 0},
    {0x2567, 'v', true, 0}, {0x2568, 'v', true, 0}, {0x2569, 'v', true, 0},
    {0x256A, 'n', true, 0}, {0x256B, 'n', true, 0}, {0x256C, 'n', true, 0},
    {0x2591, 'a', true, 0}, {0x2592, 'a', true, 0}, {0x2593, 'a', true, 0},
    {0x2666, '`', false, 0}, {0x00B0, 'f', false, 0}, {0x00B1, 'g', false, 0},
    {0x2264, 'y', false, '<'}, {0x2265, 'z', false, '>'}, {0x03C0, '{', false, 0},
    {0x00A3, '}', false, 0}, {0x00B7, '~', false, '.'}, {0x2219, '~', false, '.'},
    {0x221F, 'm', false, 0},
    {0x2191, 0, false, '^'}, {0x2193, 0, false, 'v'}, {0x2192, 0, false, '>'}, {0x2190, 0, false, '<'},
    {0x2194, 0, false, '-'}, {0x2195, 0, false, '|'}, {0x21A8, 0, false, '|'},
    {0x25B2, 0, false, '^'}, {0x25BC, 0, false, 'v'}, {0x25BA, 0, false, '>'}, {0x25C4, 0, false, '<'},
    {0x2588, 0, false, '#'}, {0x2584, 0, false, '#'}, {0x2580, 0, false, '#'}, {0x258C, 0, false, '#'},
    {0x2590, 0, false, '#'}, {0x25A0, 0, false, '#'}, {0x25AC, 0, false, '-'},
    {0x203C, 0, false, '!'}, {0x2261, 0, false, '='}, {0x2248, 0, false, '~'},
    {0x25CB, 0, false, 'o'}, {0x2022, 0, false, 'o'}, {0x263C, 0, false, '*'},
};

const Stand* standFor(char32_t c) {
  for (const Stand& s : stands) {
    if (s.character == c) return &s;
  }
  return nullptr;
}

ShownGlyph chooseGlyph(char32_t c, const CharsetLookup& lookup) {
  // Every locale's character set has ASCII.
  if (c >= 0x20 && c < 0x7F) return {std::string(1, static_cast<char>(c)), false};
  const Stand* stand = standFor(c);
  if (stand && stand->line) return {std::string(1, stand->lineSet), true};
  if (auto bytes = lookup.exact(c)) return {*bytes, false};
  if (stand && stand->lineSet) return {std::string(1, stand->lineSet), true};
  if (auto bytes = lookup.nearest(c)) return {*bytes, false};
  if (stand && stand->plain) return {std::string(1, stand->plain), false};
  return {"?", false};
}

bool isUtf8(std::string_view codeset) {
  std::string name;
  for (const char ch : codeset) {
    if (ch == '-' || ch == '_') continue;
    name.push_back(ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
  }
  return name == "UTF8";
}

// One iconv conversion from UTF-8 to the locale's character set.
class Converter {
 public:
  explicit Converter(const std::string& to)
      : cd_(::iconv_open(to.c_str(), "UTF-8")), open_(reinterpret_cast<std::intptr_t>(cd_) != -1) {}
  ~Converter() {
    if (open_) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::optional<std::string> convert(const std::string& text) {
    if (!open_) return std::nullopt;
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string in = text;
    char buffer[32];
    char* inPointer = in.data();
    std::size_t inLeft = in.size();
    char* outPointer = buffer;
    std::size_t outLeft = sizeof buffer;
    if (::iconv(cd_, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    // A stateful set ends back in its first state.
    if (::iconv(cd_, nullptr, nullptr, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(outPointer - buffer));
  }

 private:
  iconv_t cd_;
  bool open_;
};

// The bytes are one printable character of the current locale that takes
// one column; gives that character.
std::optional<wchar_t> oneColumn(const std::string& bytes) {
  std::mbstate_t state{};
  wchar_t w = 0;
  const std::size_t n = std::mbrtowc(&w, bytes.data(), bytes.size(), &state);
  if (n == 0 || n != bytes.size() || ::wcwidth(w) != 1) return std::nullopt;
  return w;
}

}  // namespace

Charset::Charset(std::array<ShownGlyph, 256> glyphs, std::vector<std::pair<std::string, std::uint8_t>> typed)
    : glyphs_(std::move(glyphs)), typed_(std::move(typed)) {}

Charset::Typed Charset::typed(std::string_view bytes, bool complete) const {
  for (const auto& [text, code] : typed_) {
    if (bytes.starts_with(text)) return {false, text.size(), code};
  }
  for (const auto& entry : typed_) {
    if (entry.first.size() > bytes.size() && std::string_view(entry.first).starts_with(bytes)) {
      if (!complete) return {true, 0, std::nullopt};
      return {false, bytes.size(), std::nullopt};
    }
  }
  return {false, 1, std::nullopt};
}

Charset chooseCharset(const CharsetLookup& lookup) {
  std::array<ShownGlyph, 256> glyphs;
  for (int code = 0; code < 256; ++code) {
    glyphs[static_cast<std::size_t>(code)] = chooseGlyph(pc::cp437ShownCharacter(static_cast<std::uint8_t>(code)), lookup);
  }
  // Typed characters outside ASCII: those the set has of the codes 128..255.
  std::vector<std::pair<std::string, std::uint8_t>> typed;
  for (int code = 128; code < 256; ++code) {
    const auto bytes = lookup.exact(pc::cp437ToUnicode(static_cast<std::uint8_t>(code)));
    if (bytes && !bytes->empty() && static_cast<unsigned char>((*bytes)[0]) >= 0x80) {
      typed.emplace_back(*bytes, static_cast<std::uint8_t>(code));
    }
  }
  return Charset(std::move(glyphs), std::move(typed));
}

std::shared_ptr<const Charset> localeCharset() {
  const char* name = std::setlocale(LC_CTYPE, "");
  // A locale that is not installed leaves the program in C.
  if (!name) return nullptr;
  const std::string locale = name;
  std::shared_ptr<const Charset> charset;
  const std::string codeset = ::nl_langinfo(CODESET);
  if (locale != "C" && locale != "POSIX" && !isUtf8(codeset)) {
    Converter exact(codeset);
    Converter nearest(codeset + "//TRANSLIT");
    CharsetLookup lookup;
    lookup.exact = [&exact](char32_t c) -> std::optional<std::string> {
      auto bytes = exact.convert(encodeUtf8(c));
      if (!bytes || !oneColumn(*bytes)) return std::nullopt;
      return bytes;
    };
    lookup.nearest = [&nearest](char32_t c) -> std::optional<std::string> {
      auto bytes = nearest.convert(encodeUtf8(c));
      if (!bytes) return std::nullopt;
      // The transliteration's stand-in for "none" is not a nearest character.
      const auto w = oneColumn(*bytes);
      if (!w || *w == L'?') return std::nullopt;
      return bytes;
    };
    charset = std::make_shared<const Charset>(chooseCharset(lookup));
  }
  // The rest of the program keeps the plain C rules for characters.
  std::setlocale(LC_CTYPE, "C");
  return charset;
}

}  // namespace ircpaint::terminal
