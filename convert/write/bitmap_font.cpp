// Reading the console's PSF fonts and GNU Unifont's .hex for the pictures.
#include "convert/write/bitmap_font.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/utf8.h"
#include "convert/model/irc_art.h"
#include "pc/cp437.h"

namespace ircpaint::convert {

namespace {

// Reads bitmap fonts into one common form, a BitmapFont holding glyph rows and a map from
// characters to glyph numbers. loadFontFile reads the whole file, inflates it if it is gzipped and
// picks the PSF or the hex reader by the first bytes; loadPackagedFont adds fixed paths and
// completes one of the fonts. The readers add a glyph before mapping characters to its number,
// since a lookup uses that number as an index without checking it. Failures are thrown as
// FileFailure with a message naming the font.
constexpr std::size_t MaxFontBytes = std::size_t{64} << 20;
// A glyph row is kept in one 32-bit word, which sets this limit.
constexpr int MaxGlyphPixels = 32;
// Sizes the row buffer in addGlyphs, so the PSF readers check a font's height against it before
// calling there.
constexpr int MaxGlyphRows = 64;

// Without the cast a byte such as 0xB5 could be negative where char is signed, and would spoil the
// shifts and comparisons.
unsigned byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

std::uint32_t littleEndian32(std::string_view s, std::size_t at) {
  return byteAt(s, at) | byteAt(s, at + 1) << 8 | byteAt(s, at + 2) << 16 | static_cast<std::uint32_t>(byteAt(s, at + 3)) << 24;
}

// Glyph n's rows of `height` rows, `rowBytes` bytes each, from `at`.
void addGlyphs(BitmapFont& font, std::string_view bytes, std::size_t at, std::size_t count, int width, int height) {
  // Rows are padded to whole bytes: a width of 10 takes 2 bytes a row.
  const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
  std::uint32_t rows[MaxGlyphRows];
  for (std::size_t n = 0; n < count; ++n) {
    for (int y = 0; y < height; ++y) {
      std::uint32_t row = 0;
      for (std::size_t b = 0; b < rowBytes; ++b) {
        // The first byte lands in bits 31 to 24, the next in 23 to 16, so the leftmost pixel is
        // bit 31 whatever the width. Four bytes at most keep the shift from going below 0.
        row |= static_cast<std::uint32_t>(byteAt(bytes, at + (n * static_cast<std::size_t>(height) + static_cast<std::size_t>(y)) * rowBytes + b))
               << (24 - 8 * b);
      }
      rows[y] = row;
    }
    font.addGlyph(rows, width);
  }
}

// A font without a Unicode table holds code page 437 in its order.
void mapCp437Order(BitmapFont& font) {
  // Code 0 gets no glyph. The glyphs have to be added already, as their count ends the loop in a
  // smaller font; in one of 512 the upper half stays unmapped.
  for (int code = 1; code < 256 && static_cast<std::uint32_t>(code) < font.glyphCount(); ++code) {
    font.map(pc::cp437ToUnicode(static_cast<std::uint8_t>(code)), static_cast<std::uint32_t>(code));
  }
}

FileFailure bad(const std::string& name, const std::string& what) { return FileFailure{name + ": " + what}; }

// Reads header bytes 2 and 3 unchecked; readPsfFont has made sure there are at least four.
BitmapFont readPsf1(std::string_view bytes, const std::string& name) {
  const unsigned mode = byteAt(bytes, 2);
  const int height = static_cast<int>(byteAt(bytes, 3));
  const std::size_t count = mode & 1 ? 512 : 256;
  if (height == 0 || height > MaxGlyphRows) throw bad(name, "a PSF font with glyphs " + std::to_string(height) + " rows high");
  // 256 glyphs of 16 rows put the table at 4 + 4096 = 4100, at one byte a row.
  const std::size_t tableAt = 4 + count * static_cast<std::size_t>(height);
  if (bytes.size() < tableAt) throw bad(name, "the PSF font is cut short");
  BitmapFont font(8, height);
  addGlyphs(font, bytes, 4, count, 8, height);
  if ((mode & 6) == 0) {
    mapCp437Order(font);
    return font;
  }
  // Per glyph its characters as 16-bit codes, 0xFFFE before a sequence
  // (not mapped), 0xFFFF after the last.
  std::uint32_t glyph = 0;
  bool inSequence = false;
  // A table that ends early is no error: the glyphs it does not reach are left without characters,
  // and an odd last byte is ignored.
  for (std::size_t at = tableAt; at + 1 < bytes.size() && glyph < count; at += 2) {
    const unsigned code = byteAt(bytes, at) | byteAt(bytes, at + 1) << 8;
    if (code == 0xFFFF) {
      ++glyph;
      inSequence = false;
    } else if (code == 0xFFFE) {
      inSequence = true;
    } else if (!inSequence) {
      // One glyph may serve several characters, so the number moves on only at 0xFFFF.
      font.map(static_cast<char32_t>(code), glyph);
    }
  }
  return font;
}

BitmapFont readPsf2(std::string_view bytes, const std::string& name) {
  if (bytes.size() < 32) throw bad(name, "the PSF font is cut short");
  const std::uint32_t headerSize = littleEndian32(bytes, 8), flags = littleEndian32(bytes, 12);
  const std::uint32_t count = littleEndian32(bytes, 16), glyphBytes = littleEndian32(bytes, 20);
  const std::uint32_t height = littleEndian32(bytes, 24), width = littleEndian32(bytes, 28);
  if (width == 0 || width > MaxGlyphPixels || height == 0 || height > MaxGlyphRows) {
    throw bad(name, "a PSF font with glyphs of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels (at most " + std::to_string(MaxGlyphPixels) + " x " + std::to_string(MaxGlyphRows) + ")");
  }
  // The stated glyph size must match the one addGlyphs works out: 10 by 20 pixels need 2 * 20 = 40
  // bytes. Otherwise its offsets would not fit the data.
  if (glyphBytes != (width + 7) / 8 * height || count == 0 || count > 0x110000) throw bad(name, "a PSF font of an unread kind");
  const std::size_t glyphsSize = static_cast<std::size_t>(count) * glyphBytes;
  const std::size_t tableAt = glyphsSize + headerSize;
  // The glyphs start where the header says it ends, so a header longer than 32 bytes is skipped
  // over. The size check has to come before addGlyphs, which reads without bounds checks.
  if (headerSize < 32 || bytes.size() < tableAt) throw bad(name, "the PSF font is cut short");
  BitmapFont font(static_cast<int>(width), static_cast<int>(height));
  addGlyphs(font, bytes, headerSize, count, static_cast<int>(width), static_cast<int>(height));
  if ((flags & 1) == 0) {
    mapCp437Order(font);
    return font;
  }
  // Per glyph its characters in UTF-8, 0xFE before a sequence (not mapped),
  // 0xFF after the last.
  std::uint32_t glyph = 0;
  bool inSequence = false;
  for (std::size_t at = tableAt; at < bytes.size() && glyph < count;) {
    // Neither 0xFF nor 0xFE occurs in UTF-8, so both can be tested before decoding.
    const unsigned b = byteAt(bytes, at);
    if (b == 0xFF) {
      ++glyph, ++at;
      inSequence = false;
      continue;
    }
    if (b == 0xFE) {
      inSequence = true;
      ++at;
      continue;
    }
    const Utf8Step step = decodeUtf8Step(bytes.substr(at), Utf8Rule::Strict);
    if (step.status == Utf8Status::Character && !inSequence) font.map(step.code, glyph);
    // At least one byte is passed even when nothing decodes, so a malformed table cannot hold the
    // loop in place.
    at += std::max<std::size_t>(1, step.length);
  }
  return font;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Returns only a complete stream; data that is cut short, damaged or too large when inflated
// throws.
std::string inflated(std::string_view bytes, const std::string& name) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer rather than its own
  // format.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw bad(name, "cannot inflate");
  std::string out;
  char block[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(block, sizeof block - z.avail_out);
    // The limit on the file does not bound what it inflates to, so the output is checked after
    // each block. This also overrides a stream end reached in that same block.
    if (out.size() > MaxFontBytes) status = Z_MEM_ERROR;
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) throw bad(name, "the gzipped font does not inflate");
  return out;
}

// Sets error only on failure, so the caller has to pass it in as 0. After a failed read the bytes
// got so far are still returned and mean nothing without that check.
std::string fileBytes(const std::string& path, int& error) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return bytes;
  }
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    // A signal interrupted the read before any data came; it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
    if (bytes.size() > MaxFontBytes) {
      error = EFBIG;
      break;
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace

// Copies cellHeight() rows from the caller, who must not pass rows of this same font, as the
// insertion may move them. The number returned is the glyph's index.
std::uint32_t BitmapFont::addGlyph(const std::uint32_t* rows, int pixels) {
  rows_.insert(rows_.end(), rows, rows + height_);
  pixels_.push_back(static_cast<std::uint8_t>(pixels));
  return static_cast<std::uint32_t>(pixels_.size() - 1);
}

void BitmapFont::map(char32_t c, std::uint32_t glyphNumber) {
  if (c < 0x10000) {
    // The direct table is made at the first character below 0x10000, so glyph() has to allow for
    // an empty one.
    if (plane0_.empty()) plane0_.assign(0x10000, 0);
    plane0_[c] = glyphNumber + 1;
    return;
  }
  // Number 0 sorts first among pairs with this character, so the search lands on its entry if
  // there is one, else on the place that keeps the list sorted.
  const auto at = std::lower_bound(beyond_.begin(), beyond_.end(), std::pair{c, std::uint32_t{0}});
  if (at != beyond_.end() && at->first == c) at->second = glyphNumber;
  else beyond_.insert(at, {c, glyphNumber});
}

const std::uint32_t* BitmapFont::rowsOf(std::uint32_t number) const {
  return rows_.data() + static_cast<std::size_t>(number) * static_cast<std::size_t>(height_);
}

std::optional<BitmapFont::Glyph> BitmapFont::glyph(char32_t c) const {
  std::uint32_t number = 0;
  if (c < 0x10000) {
    if (plane0_.empty() || plane0_[c] == 0) return std::nullopt;
    number = plane0_[c] - 1;
  } else {
    const auto at = std::lower_bound(beyond_.begin(), beyond_.end(), std::pair{c, std::uint32_t{0}});
    if (at == beyond_.end() || at->first != c) return std::nullopt;
    number = at->second;
  }
  // The rows point into this font's own storage: a later addGlyph may move them, and they end with
  // the font.
  return Glyph{rowsOf(number), pixels_[number]};
}

std::optional<BitmapFont::Glyph> BitmapFont::glyphOrStandIn(char32_t c) const {
  if (auto g = glyph(c)) return g;
  if (auto g = glyph(U'\uFFFD')) return g;
  return glyph(U'?');
}

BitmapFont readPsfFont(std::string_view bytes, const std::string& name) {
  if (bytes.size() >= 4 && byteAt(bytes, 0) == 0x36 && byteAt(bytes, 1) == 0x04) return readPsf1(bytes, name);
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "\x72\xB5\x4A\x86") return readPsf2(bytes, name);
  throw bad(name, "not a PSF font");
}

BitmapFont readHexFont(std::string_view text, const std::string& name) {
  BitmapFont font(8, 16);
  std::size_t lineNumber = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(':');
    // Makes the exception but does not throw it; each use does.
    auto fault = [&](const std::string& what) { return bad(name, "line " + std::to_string(lineNumber) + ": " + what); };
    if (colon == std::string_view::npos || colon == 0 || colon > 6) throw fault("not a glyph line XXXX:HEX");
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < colon; ++i) {
      const int v = hexValue(line[i]);
      if (v < 0) throw fault("not a glyph line XXXX:HEX");
      code = code << 4 | static_cast<std::uint32_t>(v);
    }
    const std::string_view digits = line.substr(colon + 1);
    // Six hex digits reach 0xFFFFFF, so the code is checked against Unicode's last one, 0x10FFFF.
    if ((digits.size() != 32 && digits.size() != 64) || code > 0x10FFFF) throw fault("a glyph of 32 or 64 hex digits");
    const int wide = digits.size() == 64 ? 2 : 1;
    std::uint32_t rows[16];
    for (int y = 0; y < 16; ++y) {
      std::uint32_t row = 0;
      for (int d = 0; d < 2 * wide; ++d) {
        // A wide glyph has 4 digits a row, so its row 3 is digits 12 to 15.
        const int v = hexValue(digits[static_cast<std::size_t>(y * 2 * wide + d)]);
        if (v < 0) throw fault("a glyph of 32 or 64 hex digits");
        row = row << 4 | static_cast<std::uint32_t>(v);
      }
      // Moves the row up to bit 31: a narrow row "18" becomes 0x18000000, a wide "0180" becomes
      // 0x01800000.
      rows[y] = row << (32 - 8 * wide);
    }
    font.map(static_cast<char32_t>(code), font.addGlyph(rows, 8 * wide));
  }
  return font;
}

BitmapFont loadFontFile(const std::string& path) {
  int error = 0;
  std::string bytes = fileBytes(path, error);
  if (error != 0) throw FileFailure{path + ": cannot read the font: " + std::strerror(error)};
  if (bytes.size() >= 2 && byteAt(bytes, 0) == 0x1F && byteAt(bytes, 1) == 0x8B) bytes = inflated(bytes, path);
  // No hex font can be taken for PSF here: 0x36 is the digit 6, but the 0x04 after it cannot occur
  // in a glyph line's code.
  if (bytes.size() >= 4 && (bytes.compare(0, 2, "\x36\x04") == 0 || bytes.compare(0, 4, "\x72\xB5\x4A\x86") == 0)) {
    return readPsfFont(bytes, path);
  }
  return readHexFont(bytes, path);
}

FontPlace fontPlace(PackagedFont font) {
  switch (font) {
    case PackagedFont::Vga8x16: return {"/usr/share/consolefonts/default8x16.psf.gz", "console-data"};
    case PackagedFont::Vga8x8: return {"/usr/share/consolefonts/cp865-8x8.psf.gz", "console-data"};
    case PackagedFont::Unifont: return {"/usr/share/unifont/unifont.hex", "unifont"};
  }
  return {"", ""};
}

BitmapFont loadPackagedFont(PackagedFont which) {
  const FontPlace place = fontPlace(which);
  // Tested separately so that a missing file gets advice on installing it; a file that exists but
  // cannot be read is reported by loadFontFile.
  if (::access(place.path, F_OK) != 0) {
    throw FileFailure{std::string("the font ") + place.path + " is missing: install the Debian package " + place.package +
                      " (or name another font with --font FILE)"};
  }
  BitmapFont font = loadFontFile(place.path);
  if (which == PackagedFont::Vga8x8) {
    // The console's 8 x 8 VGA font is in code page 865, which has Nordic
    // letters where 437 has the cent, the yen and the right angle quote;
    // those three come from its code page 850 font, drawn the same.
    const std::string cp850 = "/usr/share/consolefonts/cp850-8x8.psf.gz";
    const BitmapFont other = loadFontFile(cp850);
    for (const auto& [c, code] : {std::pair{U'\u00A2', 0xBD}, std::pair{U'\u00A5', 0xBE}, std::pair{U'\u00BB', 0xAF}}) {
      // A font without a Unicode table was mapped in code page 437's order, so the character 437
      // has at 0xBD finds whatever is drawn in slot 0xBD, here the cent of code page 850.
      if (const auto g = other.glyph(pc::cp437ToUnicode(static_cast<std::uint8_t>(code)))) {
        // The glyph is copied in under a new number and the character pointed at it; the old glyph
        // stays stored.
        font.map(c, font.addGlyph(g->rows, g->pixels));
      }
    }
  }
  return font;
}

}  // namespace ircpaint::convert
