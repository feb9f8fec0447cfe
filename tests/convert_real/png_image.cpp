/*
 * Decodes a PNG held in memory into a flat, row-by-row list of colours. The chunk walk gathers the
 * header fields, the palette and the joined compressed data. Only then is the data inflated in one
 * go, each row unfiltered against the row above it, and its bytes turned into pixels. Anything the
 * reader does not handle ends in an exception. Small helpers turn colours into text and back and
 * compare them.
 */
#include "png_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ircpaint::convert_test {

namespace {

// Needs four bytes from at on. Each goes through unsigned char first: where char is signed, a byte
// of 0x80 or more would otherwise widen to a negative number and set all the higher bits. Bytes 00
// 00 01 2C give 300.
std::uint32_t bigEndian(const std::string& s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Picks the neighbour closest to a + b - c, where a is left, b above and c above left. The order
// of the tests settles ties, a before b before c, and must match the encoder's. With a 10, b 20, c
// 15 the estimate is 15, so c wins.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

Image readPng(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A file that
  // cannot be opened leaves the string empty and fails the signature check.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) throw std::runtime_error("not a PNG");
  Image image;
  int channels = 0;
  int depth = 8;
  std::vector<Rgb> palette;
  std::string compressed;
  // A chunk takes 12 bytes besides its data: length, type and checksum, four each.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = bigEndian(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) throw std::runtime_error("PNG cut short");
    const std::string data = bytes.substr(at + 8, length);
    if (type == "IHDR") {
      image.width = static_cast<int>(bigEndian(data, 0));
      image.height = static_cast<int>(bigEndian(data, 4));
      depth = static_cast<unsigned char>(data[8]);
      const int colourType = static_cast<unsigned char>(data[9]);
      // 8-bit RGB or RGBA, or a palette of 1, 2, 4 or 8 bits (ansilove's).
      const bool rgb = depth == 8 && (colourType == 2 || colourType == 6);
      const bool indexed = colourType == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8);
      if (!(rgb || indexed) || data[12] != 0) throw std::runtime_error("PNG of an unread kind");
      channels = colourType == 2 ? 3 : colourType == 6 ? 4 : 1;
    } else if (type == "PLTE") {
      for (std::size_t i = 0; i + 2 < data.size(); i += 3) {
        palette.push_back({static_cast<unsigned char>(data[i]), static_cast<unsigned char>(data[i + 1]),
                           static_cast<unsigned char>(data[i + 2])});
      }
    } else if (type == "IDAT") {
      // The image data may be split over several IDAT chunks at any byte, so it inflates only once
      // joined.
      compressed += data;
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (channels == 0) throw std::runtime_error("PNG without a header");
  const bool indexed = channels == 1;
  if (indexed && palette.empty()) throw std::runtime_error("PNG without its palette");
  // Rows are padded to whole bytes: 10 pixels of 1 bit need 2 bytes.
  const std::size_t stride =
      (static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels * depth) + 7) / 8;
  // The filters look back a whole pixel, or a byte where pixels are smaller.
  const std::size_t back = static_cast<std::size_t>(std::max(1, channels * depth / 8));
  // Each row has one more byte in front, naming its filter.
  std::string raw((stride + 1) * static_cast<std::size_t>(image.height), '\0');
  uLongf rawLength = static_cast<uLongf>(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLength, reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      rawLength != raw.size()) {
    throw std::runtime_error("PNG data does not inflate");
  }
  // The row above the first counts as zeros.
  std::vector<int> previous(stride, 0), line(stride, 0);
  image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * (stride + 1);
    const int filter = static_cast<unsigned char>(raw[row]);
    for (std::size_t i = 0; i < stride; ++i) {
      const int x = static_cast<unsigned char>(raw[row + 1 + i]);
      const int a = i >= back ? line[i - back] : 0;
      const int b = previous[i];
      const int c = i >= back ? previous[i - back] : 0;
      int v = x;
      switch (filter) {
        case 0: break;
        case 1: v = x + a; break;
        case 2: v = x + b; break;
        case 3: v = x + (a + b) / 2; break;
        case 4: v = x + paeth(a, b, c); break;
        default: throw std::runtime_error("PNG filter " + std::to_string(filter));
      }
      // Filter sums wrap at a byte: 200 + 100 is stored as 44.
      line[i] = v & 255;
    }
    for (int x = 0; x < image.width; ++x) {
      if (indexed) {
        const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(depth);
        // The leftmost pixel sits in the highest bits. At depth 4, pixel 1 starts at bit 4, so the
        // shift is 0 and the mask 15 takes the low half of byte 0.
        const int index = (line[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1 << depth) - 1);
        if (static_cast<std::size_t>(index) >= palette.size()) throw std::runtime_error("PNG index past its palette");
        image.pixels.push_back(palette[static_cast<std::size_t>(index)]);
        continue;
      }
      const std::size_t p = static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      // A fourth channel, alpha, is dropped.
      image.pixels.push_back({line[p], line[p + 1], line[p + 2]});
    }
    // The old row left in line does no harm, as each byte is rewritten before the next ones look
    // back at it.
    previous.swap(line);
  }
  return image;
}

// The first character is skipped unread; "#0A141E" gives 10, 20, 30.
Rgb rgbOf(const std::string& hex) {
  const auto v = std::stoi(hex.substr(1), nullptr, 16);
  return {(v >> 16) & 255, (v >> 8) & 255, v & 255};
}

std::string show(Rgb c) {
  // Seven characters and the closing null; the masks below keep each channel to two digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(c.r & 255), static_cast<unsigned>(c.g & 255),
                static_cast<unsigned>(c.b & 255));
  return text;
}

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace ircpaint::convert_test
