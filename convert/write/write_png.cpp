// Drawing IRC and ANSI art into a PNG with a bitmap font, through libpng.
#include "convert/write/writers.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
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
        drain_(std::move(drain)) {
    cellWidth_ = font_.cellWidth();
    cellHeight_ = font_.cellHeight();
    columns_ = std::max(0, look_.columns);
    blank_ = paint_.of(Cell{}).back;
    guard(columns_, 1);
  }

  void cells(std::span<const Cell> run) override {
    for (const Cell& c : run) {
      const Painted p = paint_.of(c);
      row_.push_back(KeptCell{c.glyph, p.fore | static_cast<std::uint32_t>(p.attributes) << 24,
                              p.back | static_cast<std::uint32_t>(std::min<int>(c.width, 2)) << 24});
      rowColumns_ += std::min<int>(c.width, 2);
    }
    guard(rowColumns_, static_cast<long>(rows_.size()) + 1);
  }

  void endRow() override {
    columns_ = std::max(columns_, rowColumns_);
    rowColumns_ = 0;
    row_.shrink_to_fit();
    rows_.push_back(std::move(row_));
    row_ = {};
    guard(columns_, static_cast<long>(rows_.size()));
  }

  void finish() override {
    if (!row_.empty()) endRow();
    draw();
  }

 private:
  long pixelWidth(long columns) const { return std::max(1L, columns) * cellWidth_ * look_.scale; }
  long pixelHeight(long rows) const {
    const long h = std::max(1L, rows) * cellHeight_ * look_.scale;
    return look_.dosAspect ? h * DosAspectHundredths / 100 : h;
  }

  // Refuses a picture past the largest side, before any pixel is drawn.
  void guard(long columns, long rows) const {
    const long w = pixelWidth(columns), h = pixelHeight(rows);
    if (w <= MaxPictureSide && h <= MaxPictureSide) return;
    throw FileFailure{"the picture would be " + std::string(w > MaxPictureSide ? "at least " : "") + std::to_string(w) +
                      " x " + std::string(h > MaxPictureSide ? "at least " : "") + std::to_string(h) +
                      " pixels, over the " + std::to_string(MaxPictureSide) +
                      " pixels a side PNG readers take: a smaller --scale or --crop of the art would fit"};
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
    lastRgb_ = rgb;
    lastIndex_ = static_cast<std::uint8_t>(std::find(palette_.begin(), palette_.end(), rgb) - palette_.begin());
    return lastIndex_;
  }

  // One row of cells into cellHeight_ rows of pixels, each an index or an
  // RGB value.
  template <typename Pixel>
  void drawCells(const std::vector<KeptCell>& row, std::vector<Pixel>& pixels, long width, auto colourOf) {
    const Pixel blank = colourOf(blank_);
    std::fill(pixels.begin(), pixels.end(), blank);
    long column = 0, lastLeft = 0, lastSpan = 0;
    const int h = cellHeight_;
    for (const KeptCell& c : row) {
      long left = column * cellWidth_, span = c.width() * cellWidth_;
      const Pixel fore = colourOf(c.foreRgb());
      if (c.width() == 0) {
        // A mark that joins the glyph before it is drawn over that glyph.
        left = lastLeft, span = lastSpan;
        if (span == 0) continue;
      } else {
        const Pixel back = colourOf(c.backRgb());
        for (int y = 0; y < h; ++y) std::fill_n(pixels.begin() + y * width + left, span, back);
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
        Pixel* at = pixels.data() + y * width + left;
        if (((attributes & Underline) && y == underlineRow(h)) || ((attributes & StrikeThrough) && y == strikeRow(h))) {
          std::fill_n(at, span, fore);
          continue;
        }
        for (; bits != 0; bits <<= 1, ++at) {
          if (bits & 0x80000000u) *at = fore;
        }
      }
    }
  }

  void draw() {
    const long columns = std::max(1L, columns_), rows = std::max<long>(1, static_cast<long>(rows_.size()));
    const long width = columns * cellWidth_;
    const long outWidth = pixelWidth(columns), outHeight = pixelHeight(rows);
    guard(columns, rows);
    const bool indexed = collectPalette();
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> rgb;
    if (indexed) indices.resize(static_cast<std::size_t>(width * cellHeight_));
    else rgb.resize(static_cast<std::size_t>(width * cellHeight_));
    std::vector<png_byte> line(static_cast<std::size_t>(outWidth * (indexed ? 1 : 3)));
    static const std::vector<KeptCell> noCells;

    // Fills line with output row y; the font rows of cell row `have` are
    // in the buffers.
    long have = -1;
    auto makeLine = [&](long y) {
      const long fontRow = look_.dosAspect ? y * 100 / (DosAspectHundredths * look_.scale) : y / look_.scale;
      const long cellRow = fontRow / cellHeight_;
      if (cellRow != have) {
        const auto& cells = cellRow < static_cast<long>(rows_.size()) ? rows_[static_cast<std::size_t>(cellRow)] : noCells;
        if (indexed) {
          drawCells(cells, indices, width, [&](std::uint32_t c) { return indexOf(c); });
        } else {
          drawCells(cells, rgb, width, [](std::uint32_t c) { return c; });
        }
        // Each row of cells is drawn once; its memory goes with it.
        if (cellRow < static_cast<long>(rows_.size())) std::vector<KeptCell>().swap(rows_[static_cast<std::size_t>(cellRow)]);
        have = cellRow;
      }
      const long from = (fontRow % cellHeight_) * width;
      const int scale = look_.scale;
      png_byte* to = line.data();
      for (long x = 0; x < width; ++x) {
        if (indexed) {
          to = std::fill_n(to, scale, indices[static_cast<std::size_t>(from + x)]);
          continue;
        }
        const std::uint32_t c = rgb[static_cast<std::size_t>(from + x)];
        for (int s = 0; s < scale; ++s) {
          *to++ = static_cast<png_byte>(c >> 16);
          *to++ = static_cast<png_byte>(c >> 8);
          *to++ = static_cast<png_byte>(c);
        }
      }
    };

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
    Output output{&out_};
    const std::function<void(long)> rowMaker = makeLine;
    write(output, outWidth, outHeight, indexed, colours, text, rowMaker, line.data());
  }

  // The libpng part: no object with a destructor lives between its setjmp
  // and the calls that may jump back to it.
  void write(Output& output, long outWidth, long outHeight, bool indexed, std::vector<png_color>& colours,
             png_text& text, const std::function<void(long)>& makeLine, png_byte* line) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
      png_destroy_write_struct(&png, nullptr);
      throw std::bad_alloc();
    }
    struct Done {
      png_structp* png;
      png_infop* info;
      ~Done() { png_destroy_write_struct(png, info); }
    } done{&png, &info};
    if (setjmp(png_jmpbuf(png))) {
      if (output.failed) throw std::bad_alloc();
      throw FileFailure{"cannot make the picture: libpng failed"};
    }
    png_set_write_fn(png, &output, writeBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(outWidth), static_cast<png_uint_32>(outHeight),
                 indexed && colours.size() <= 16 ? 4 : 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_set_text(png, info, &text, 1);
    // Flat colours: runs pack them best and fastest, with no filter.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    if (indexed && colours.size() <= 16) png_set_packing(png);
    for (long y = 0; y < outHeight; ++y) {
      makeLine(y);
      png_write_row(png, line);
      if (drain_ && out_.size() >= DrainBytes) drain_();
    }
    png_write_end(png, info);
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
};

}  // namespace

bool pngAvailable() { return true; }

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
