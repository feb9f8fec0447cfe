/*
 * Decodes PNGs for the tests in two separate ways, and formats and compares colours. Pixels come
 * through libpng's simplified API, which reports failure by return value; text chunks need the
 * low-level API, whose errors jump back by longjmp. Both readers turn failure into
 * std::runtime_error.
 */
#include "png_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ircpaint::convert_test {

Image readPng(const std::filesystem::path& file) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, file.c_str())) {
    throw std::runtime_error("not a PNG libpng reads: " + std::string(png.message));
  }
  // Set before the buffer is sized, because PNG_IMAGE_SIZE computes from the format: three bytes a
  // pixel here, so a 2 x 2 picture takes 12.
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
    const std::string what = png.message;
    png_image_free(&png);
    throw std::runtime_error("PNG does not read: " + what);
  }
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.reserve(bytes.size() / 3);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) image.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
  return image;
}

namespace {

void quiet(png_structp, png_const_charp) {}

// libpng requires that an error handler not return; this one lands in the setjmp of pngTexts with
// 1.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

std::vector<std::pair<std::string, std::string>> pngTexts(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + file.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
  png_infop info = png_create_info_struct(png);
  std::vector<std::pair<std::string, std::string>> texts;
  // Volatile because it changes after setjmp: a plain local would be indeterminate after a
  // longjmp.
  volatile bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    png_textp text = nullptr;
    const int count = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < count; ++i) {
      // For iTXt libpng leaves text_length at 0 and gives the size in itxt_length.
      const std::size_t length = text[i].compression >= PNG_ITXT_COMPRESSION_NONE ? text[i].itxt_length : text[i].text_length;
      texts.emplace_back(text[i].key, std::string(text[i].text, length));
    }
    ok = true;
  }
  // Reached on success and after a jump alike, so the throw waits until both struct and file are
  // released.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  if (!ok) throw std::runtime_error("PNG does not read: " + file.string());
  return texts;
}

Rgb rgbOf(const std::string& hex) {
  // Skips the '#': "#FF8000" parses as 0xFF8000 and splits into 255, 128, 0.
  const auto v = std::stoi(hex.substr(1), nullptr, 16);
  return {(v >> 16) & 255, (v >> 8) & 255, v & 255};
}

std::string show(Rgb c) {
  // Seven characters and the terminating null; the masks below keep each channel to two digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(c.r & 255), static_cast<unsigned>(c.g & 255),
                static_cast<unsigned>(c.b & 255));
  return text;
}

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace ircpaint::convert_test
