// Drawing IRC and ANSI art into a PNG with a bitmap font, through libpng.
#include "convert/write/writers.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <csetjmp>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "convert/model/irc_art.h"
#include "convert/write/picture.h"

namespace ircpaint::convert {

namespace {

// A cell as kept until the end: its glyph and its look, the colours as RGB
// (reverse applied), the attributes drawn in the fore's top byte, the width
// in the back's.
struct KeptCell {
  char32_t glyph;
  std::uint32_t fore;
  std::uint32_t back;
  std::uint32_t foreRgb() const { return fore & 0xFFFFFF; }
  std::uint32_t backRgb() const { return back & 0xFFFFFF; }
  std::uint8_t attributes() const { return static_cast<std::uint8_t>(fore >> 24); }
  int width() const { return static_cast<int>(back >> 24); }
};

// Output rows per font row under the DOS aspect: 1.35, in hundredths.
constexpr long DosAspectHundredths = 135;
// Where the lines of an attribute lie in a cell of h rows.
int underlineRow(int h) { return h - 2; }
int strikeRow(int h) { return h / 2; }

// The title as Latin-1, where every character of it is one.
bool latin1Of(const std::string& utf8, std::string& latin1) {
  for (const char32_t c : decodeUtf8(utf8, Utf8Rule::Strict)) {
    if (c > 0xFF || c == 0) return false;
    latin1 += static_cast<char>(c);
  }
  return true;
}

// libpng's end of a write: bytes onto the string, a failure of that back to
// the setjmp as libpng's own error.
struct Output {
  std::string* out;
  bool failed = false;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* o = static_cast<Output*>(png_get_io_ptr(png));
  try {
    o->out->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    o->failed = true;
    png_error(png, "out of memory");
  }
}

void flushNothing(png_structp) {}

void quietWarning(png_structp, png_const_charp) {}

class PngWriter : public CellSink {
 public:
  PngWriter(std::string& out, std::string_view title, BitmapFont font, const PngLook& look, std::function<void()> drain)
      : out_(out), title_(validUtf8(title)), font_(std::move(font)), look_(look), paint_{look.defaults},
        drain_(std::move(drain)), output_{&out} {
    cellWidth_ = font_.cellWidth();
    cellHeight_ = font_.cellHeight();
    columns_ = std::max(0, look_.columns);
    blank_ = paint_.of(Cell{}).back;
    if (!look_.plan.known) guard(columns_, 1);
    if (look_.plan.known) {
      // The size and the colours are known: refused at once, else drawn
      // as the rows come.
      columns_ = std::max(columns_, look_.plan.columns);
      guard(columns_, look_.plan.rows);
      palette_ = look_.plan.colours;
      if (std::find(palette_.begin(), palette_.end(), blank_) == palette_.end()) palette_.insert(palette_.begin(), blank_);
    }
  }
  ~PngWriter() override {
    if (png_) png_destroy_write_struct(&png_, &info_);
  }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  void cells(std::span<const Cell> run) override {
    for (const Cell& c : run) {
      const Painted p = paint_.of(c);
      row_.push_back(KeptCell{c.glyph, p.fore | static_cast<std::uint32_t>(p.attributes) << 24,
                              p.back | static_cast<std::uint32_t>(std::min<int>(c.width, 2)) << 24});
      rowColumns_ += std::min<int>(c.width, 2);
    }
    guard(rowColumns_, rowsGiven_ + 1);
  }

  void endRow() override {
    columns_ = std::max(columns_, rowColumns_);
    rowColumns_ = 0;
    ++rowsGiven_;
    guard(columns_, rowsGiven_);
    if (look_.plan.known) {
      if (columns_ > std::max<long>(look_.plan.columns, look_.columns) || rowsGiven_ > look_.plan.rows) changed();
      if (!png_) start(look_.plan.rows, palette_.size() <= 256);
      emitCellRow(row_, rowsGiven_ - 1);
      row_.clear();
      return;
    }
    row_.shrink_to_fit();
    rows_.push_back(std::move(row_));
    row_ = {};
  }

  void finish() override {
    if (!row_.empty()) endRow();
    if (look_.plan.known) {
      if (!png_) start(look_.plan.rows, palette_.size() <= 256);
    } else {
      start(static_cast<long>(rows_.size()), collectPalette());
      for (std::size_t r = 0; r < rows_.size(); ++r) {
        emitCellRow(rows_[r], static_cast<long>(r));
        // Each row of cells is drawn once; its memory goes with it.
        std::vector<KeptCell>().swap(rows_[r]);
      }
    }
    end();
  }

 private:
  long pixelWidth(long columns, int scale) const { return std::max(1L, columns) * cellWidth_ * scale; }
  long pixelHeight(long rows, int scale, bool dosAspect) const {
    const long h = std::max(1L, rows) * cellHeight_ * scale;
    return dosAspect ? h * DosAspectHundredths / 100 : h;
  }
  long pixelWidth(long columns) const { return pixelWidth(columns, look_.scale); }
  long pixelHeight(long rows) const { return pixelHeight(rows, look_.scale, look_.dosAspect); }
  bool fits(long columns, long rows, int scale, bool dosAspect) const {
    return pixelWidth(columns, scale) <= MaxPictureSide && pixelHeight(rows, scale, dosAspect) <= MaxPictureSide;
  }

  // Refuses a picture past the largest side, before any pixel is drawn.
  // Where the first pass told the art's size the sizes are the picture's;
  // else they are the art's so far. The advice is only one that fits.
  void guard(long columns, long rows) const {
    if (fits(columns, rows, look_.scale, look_.dosAspect)) return;
    const bool whole = look_.plan.known;
    const std::string atLeast = whole ? "" : "at least ";
    std::string advice;
    for (int s = look_.scale - 1; s >= 1 && advice.empty(); --s) {
      if (fits(columns, rows, s, look_.dosAspect)) advice = " at --scale " + std::to_string(s);
    }
    for (int s = look_.scale; look_.dosAspect && s >= 1 && advice.empty(); --s) {
      if (fits(columns, rows, s, false)) {
        advice = (s < look_.scale ? " at --scale " + std::to_string(s) : std::string()) + " without --dos-aspect";
      }
    }
    advice = advice.empty() ? "--to svg draws art of any size" : (whole ? "it fits" : "the art so far fits") + advice;
    throw FileFailure{"the picture would be " + atLeast + std::to_string(pixelWidth(columns)) + " x " + atLeast +
                      std::to_string(pixelHeight(rows)) + " pixels, over the " + std::to_string(MaxPictureSide) +
                      " pixels a side PNG readers take (" + advice + ")"};
  }

  // The art's colours: a palette where they are 256 or fewer.
  bool collectPalette() {
    palette_.clear();
    auto note = [&](std::uint32_t rgb) {
      if (std::find(palette_.begin(), palette_.end(), rgb) != palette_.end()) return true;
      if (palette_.size() == 256) return false;
      palette_.push_back(rgb);
      return true;
    };
    note(blank_);
    std::uint32_t lastFore = blank_, lastBack = blank_;
    for (const auto& row : rows_) {
      for (const KeptCell& c : row) {
        if (c.foreRgb() != lastFore && !note(lastFore = c.foreRgb())) return false;
        if (c.backRgb() != lastBack && !note(lastBack = c.backRgb())) return false;
      }
    }
    return true;
  }

  std::uint8_t indexOf(std::uint32_t rgb) {
    if (rgb == lastRgb_) return lastIndex_;
    const auto at = std::find(palette_.begin(), palette_.end(), rgb);
    if (at == palette_.end()) changed();
    lastRgb_ = rgb;
    lastIndex_ = static_cast<std::uint8_t>(at - palette_.begin());
    return lastIndex_;
  }

  // The art differs from what the first pass over it found.
  [[noreturn]] static void changed() {
    throw FileFailure{"the input changed while it was read: its picture cannot be drawn"};
  }

  // The rows of pixels of one row of cells, in the PNG's own bytes at one
  // pixel per font pixel: two palette indices a byte (16 colours or
  // fewer), one a byte, or RGB.
  enum class Format { Nibbles, Bytes, Rgb };

  struct PixelRows {
    Format format;
    long width = 0;       // pixels
    long rowBytes = 0;
    std::vector<png_byte> bytes;
    // 8 pixels of a glyph row as masks of their bytes: 0xF (or 0xFF) where
    // the fore shows.
    std::array<std::uint32_t, 256> nibbleMasks{};
    std::array<std::uint64_t, 256> byteMasks{};

    static long bytesOf(Format f, long w) { return f == Format::Nibbles ? (w + 1) / 2 : f == Format::Bytes ? w : 3 * w; }
    PixelRows(Format f, long w, int h) : format(f), width(w), rowBytes(bytesOf(f, w)) {
      bytes.resize(static_cast<std::size_t>(rowBytes * h));
      for (unsigned bits = 0; bits < 256; ++bits) {
        png_byte nibbles[4] = {}, wholes[8] = {};
        for (int x = 0; x < 8; ++x) {
          if (!(bits & (0x80u >> x))) continue;
          nibbles[x / 2] |= static_cast<png_byte>(x % 2 ? 0x0F : 0xF0);
          wholes[x] = 0xFF;
        }
        std::memcpy(&nibbleMasks[bits], nibbles, 4);
        std::memcpy(&byteMasks[bits], wholes, 8);
      }
    }
    png_byte* row(long y) { return bytes.data() + y * rowBytes; }
    std::uint32_t get(long y, long x) {
      const png_byte* r = row(y);
      switch (format) {
        case Format::Nibbles: return x % 2 ? r[x / 2] & 0x0Fu : r[x / 2] >> 4u;
        case Format::Bytes: return r[x];
        case Format::Rgb: break;
      }
      return static_cast<std::uint32_t>(r[3 * x]) << 16 | static_cast<std::uint32_t>(r[3 * x + 1]) << 8 | r[3 * x + 2];
    }
    static void put(Format format, png_byte* r, long x, std::uint32_t v) {
      switch (format) {
        case Format::Nibbles:
          r[x / 2] = static_cast<png_byte>(x % 2 ? (r[x / 2] & 0xF0) | v : (r[x / 2] & 0x0F) | v << 4);
          return;
        case Format::Bytes: r[x] = static_cast<png_byte>(v); return;
        case Format::Rgb: break;
      }
      r[3 * x] = static_cast<png_byte>(v >> 16);
      r[3 * x + 1] = static_cast<png_byte>(v >> 8);
      r[3 * x + 2] = static_cast<png_byte>(v);
    }
    // Pixels from..to of row y in one colour.
    void fill(long y, long from, long to, std::uint32_t v) {
      png_byte* r = row(y);
      if (format == Format::Bytes) {
        std::memset(r + from, static_cast<int>(v), static_cast<std::size_t>(to - from));
        return;
      }
      if (format == Format::Nibbles) {
        for (; from < to && from % 2; ++from) put(format, r, from, v);
        const long pairs = (to - from) / 2;
        std::memset(r + from / 2, static_cast<int>(v * 0x11), static_cast<std::size_t>(pairs));
        from += 2 * pairs;
      }
      for (; from < to; ++from) put(format, r, from, v);
    }
    // A glyph row of 8 pixels at a multiple of 8: fore where the bits are
    // set, back elsewhere, all at once.
    bool eight(long y, long left, std::uint32_t bits, std::uint32_t fore, std::uint32_t back) {
      png_byte* r = row(y);
      if (format == Format::Nibbles) {
        const std::uint32_t m = nibbleMasks[bits >> 24], f = fore * 0x11111111u, b = back * 0x11111111u;
        const std::uint32_t v = (f & m) | (b & ~m);
        std::memcpy(r + left / 2, &v, 4);
        return true;
      }
      if (format == Format::Bytes) {
        const std::uint64_t m = byteMasks[bits >> 24], f = fore * 0x0101010101010101ull, b = back * 0x0101010101010101ull;
        const std::uint64_t v = (f & m) | (b & ~m);
        std::memcpy(r + left, &v, 8);
        return true;
      }
      return false;
    }
  };

  // One row of cells into the rows of pixels.
  void drawCells(const std::vector<KeptCell>& row, PixelRows& pixels, auto colourOf) {
    long column = 0, lastLeft = 0, lastSpan = 0;
    const int h = cellHeight_;
    for (const KeptCell& c : row) {
      long left = column * cellWidth_, span = c.width() * cellWidth_;
      const std::uint32_t fore = colourOf(c.foreRgb()), back = colourOf(c.backRgb());
      const bool mark = c.width() == 0;
      if (mark) {
        // A mark that joins the glyph before it is drawn over that glyph.
        left = lastLeft, span = lastSpan;
        if (span == 0) continue;
      } else {
        column += c.width();
        lastLeft = left, lastSpan = span;
      }
      const std::uint8_t attributes = c.attributes();
      const auto glyph = c.glyph == U' ' ? std::nullopt : font_.glyphOrStandIn(c.glyph);
      const long drawn = std::min<long>(span, 32);
      const std::uint32_t inside = drawn == 32 ? 0xFFFFFFFF : ~(0xFFFFFFFFu >> drawn);
      for (int y = 0; y < h; ++y) {
        std::uint32_t bits = glyph ? glyph->rows[y] : 0;
        // Italics lean: the upper half one pixel to the right.
        if ((attributes & Italics) && y < h / 2) bits >>= 1;
        // Bold is one pixel thicker, as IRC clients draw it, not brighter.
        if (attributes & Bold) bits |= bits >> 1;
        bits &= inside;
        if (((attributes & Underline) && y == underlineRow(h)) || ((attributes & StrikeThrough) && y == strikeRow(h))) {
          pixels.fill(y, left, left + span, fore);
          continue;
        }
        if (!mark && span == 8 && left % 8 == 0 && pixels.eight(y, left, bits, fore, back)) continue;
        if (!mark) pixels.fill(y, left, left + span, back);
        png_byte* r = pixels.row(y);
        for (long x = left; bits != 0; bits <<= 1, ++x) {
          if (bits & 0x80000000u) PixelRows::put(pixels.format, r, x, fore);
        }
      }
    }
    // Past the row's last cell, the blank.
    const std::uint32_t blank = colourOf(blank_);
    for (int y = 0; y < h; ++y) pixels.fill(y, column * cellWidth_, pixels.width, blank);
  }

  // The output row y's row of cells.
  long cellRowOf(long y) const {
    const long fontRow = look_.dosAspect ? y * 100 / (DosAspectHundredths * look_.scale) : y / look_.scale;
    return fontRow / cellHeight_;
  }

  // Begins the picture, rows of cells high, its colours a palette or RGB.
  void start(long rows, bool indexed) {
    const long columns = std::max(1L, columns_);
    rows = std::max(1L, rows);
    guard(columns, rows);
    indexed_ = indexed;
    width_ = columns * cellWidth_;
    outWidth_ = pixelWidth(columns);
    outHeight_ = pixelHeight(rows);
    format_ = !indexed ? Format::Rgb : palette_.size() <= 16 ? Format::Nibbles : Format::Bytes;
    pixels_ = std::make_unique<PixelRows>(format_, width_, cellHeight_);
    if (look_.scale > 1) scaled_.resize(static_cast<std::size_t>(PixelRows::bytesOf(format_, outWidth_)));
    std::vector<png_color> colours;
    for (const std::uint32_t c : palette_) {
      colours.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    }
    std::string latin1;
    const bool plainTitle = latin1Of(title_, latin1);
    std::string key = "Title";
    png_text text{};
    text.compression = plainTitle ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
    text.key = key.data();
    text.text = plainTitle ? latin1.data() : title_.data();
    text.text_length = plainTitle ? latin1.size() : 0;
    text.itxt_length = plainTitle ? 0 : title_.size();
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    info_ = png_ ? png_create_info_struct(png_) : nullptr;
    if (!info_) throw std::bad_alloc();
    writeHeader(colours, text);
  }

  // One row of cells drawn, then every output row it gives.
  void emitCellRow(const std::vector<KeptCell>& cells, long cellRow) {
    if (indexed_) {
      drawCells(cells, *pixels_, [&](std::uint32_t c) -> std::uint32_t { return indexOf(c); });
    } else {
      drawCells(cells, *pixels_, [](std::uint32_t c) { return c; });
    }
    for (; nextY_ < outHeight_ && cellRowOf(nextY_) == cellRow; ++nextY_) writeRow(lineOf(nextY_));
  }

  // The output row y of the row of cells in pixels_.
  png_byte* lineOf(long y) {
    const int scale = look_.scale;
    const long fontRow = look_.dosAspect ? y * 100 / (DosAspectHundredths * scale) : y / scale;
    const long row = fontRow % cellHeight_;
    if (scale == 1) return pixels_->row(row);
    for (long x = 0; x < width_; ++x) {
      const std::uint32_t v = pixels_->get(row, x);
      for (int s = 0; s < scale; ++s) PixelRows::put(format_, scaled_.data(), x * scale + s, v);
    }
    return scaled_.data();
  }

  // Rows the art did not give show the blank; then the end.
  void end() {
    static const std::vector<KeptCell> noCells;
    while (nextY_ < outHeight_) emitCellRow(noCells, cellRowOf(nextY_));
    writeEnd();
  }

  // The libpng calls: each has its own setjmp, and no object with a
  // destructor lives between it and the calls that may jump back to it.
  void failed() const {
    if (output_.failed) throw std::bad_alloc();
    throw FileFailure{"cannot make the picture: libpng failed"};
  }

  void writeHeader(std::vector<png_color>& colours, png_text& text) {
    if (setjmp(png_jmpbuf(png_))) failed();
    png_set_write_fn(png_, &output_, writeBytes, flushNothing);
    png_set_IHDR(png_, info_, static_cast<png_uint_32>(outWidth_), static_cast<png_uint_32>(outHeight_),
                 format_ == Format::Nibbles ? 4 : 8, indexed_ ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed_) png_set_PLTE(png_, info_, colours.data(), static_cast<int>(colours.size()));
    png_set_text(png_, info_, &text, 1);
    // Flat colours: zlib's fastest level packs them well (better and
    // faster than runs alone), with no filter.
    png_set_filter(png_, 0, PNG_FILTER_NONE);
    png_set_compression_level(png_, 1);
    png_write_info(png_, info_);
  }

  void writeRow(png_byte* line) {
    if (setjmp(png_jmpbuf(png_))) failed();
    png_write_row(png_, line);
    if (drain_ && out_.size() >= DrainBytes) drain_();
  }

  void writeEnd() {
    if (setjmp(png_jmpbuf(png_))) failed();
    png_write_end(png_, info_);
    if (drain_) drain_();
  }

  static constexpr std::size_t DrainBytes = 1 << 16;
  std::string& out_;
  std::string title_;
  BitmapFont font_;
  PngLook look_;
  PictureLook paint_;
  std::function<void()> drain_;
  int cellWidth_ = 8, cellHeight_ = 16;
  long columns_ = 0, rowColumns_ = 0;
  std::uint32_t blank_ = 0;
  std::vector<KeptCell> row_;
  std::vector<std::vector<KeptCell>> rows_;
  std::vector<std::uint32_t> palette_;
  std::uint32_t lastRgb_ = 0xFFFFFFFF;
  std::uint8_t lastIndex_ = 0;
  long rowsGiven_ = 0;
  // The picture once begun.
  Output output_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool indexed_ = true;
  Format format_ = Format::Rgb;
  long width_ = 0, outWidth_ = 0, outHeight_ = 0, nextY_ = 0;
  std::unique_ptr<PixelRows> pixels_;
  std::vector<png_byte> scaled_;
};

// Notes the size and the colours of an art.
class PngPlanner : public CellSink {
 public:
  PngPlanner(PngPlan& plan, PictureColours defaults) : plan_(plan), paint_{defaults} {
    plan_ = PngPlan{};
    note(paint_.of(Cell{}).back);
  }
  void cells(std::span<const Cell> run) override {
    for (const Cell& c : run) {
      const Painted p = paint_.of(c);
      if (p.fore != lastFore_) note(lastFore_ = p.fore);
      if (p.back != lastBack_) note(lastBack_ = p.back);
      column_ += std::min<int>(c.width, 2);
    }
  }
  void endRow() override {
    plan_.columns = std::max(plan_.columns, column_);
    column_ = 0;
    ++plan_.rows;
  }
  void finish() override { plan_.known = true; }

 private:
  void note(std::uint32_t rgb) {
    if (plan_.colours.size() > 256) return;
    if (std::find(plan_.colours.begin(), plan_.colours.end(), rgb) == plan_.colours.end()) plan_.colours.push_back(rgb);
  }
  PngPlan& plan_;
  PictureLook paint_;
  std::uint32_t lastFore_ = 0xFFFFFFFF, lastBack_ = 0xFFFFFFFF;
  long column_ = 0;
};

}  // namespace

bool pngAvailable() { return true; }

std::unique_ptr<CellSink> pngPlanner(PngPlan& plan, PictureColours defaults) {
  return std::make_unique<PngPlanner>(plan, defaults);
}

std::unique_ptr<CellSink> pngWriterInFont(std::string& out, std::string_view title, BitmapFont font,
                                          const PngLook& look, std::function<void()> drain) {
  return std::make_unique<PngWriter>(out, title, std::move(font), look, std::move(drain));
}

std::unique_ptr<CellSink> pngWriter(std::string& out, std::string_view title, const PngLook& look,
                                    std::function<void()> drain) {
  BitmapFont font = look.fontFile.empty() ? loadPackagedFont(look.font) : loadFontFile(look.fontFile);
  return pngWriterInFont(out, title, std::move(font), look, std::move(drain));
}

}  // namespace ircpaint::convert
