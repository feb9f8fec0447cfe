// A PNG read into pixels through libpng, for the picture tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ircpaint::convert_test {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

// A PNG of any kind libpng reads (a browser's screenshot, ansilove's
// picture, ours), as 8-bit RGB. Throws on a file it does not read.
Image readPng(const std::filesystem::path& file);

// The text chunks of a PNG (tEXt, zTXt, iTXt) that stand before its
// pixels: keyword and text (UTF-8 for iTXt, Latin-1 for the others).
std::vector<std::pair<std::string, std::string>> pngTexts(const std::filesystem::path& file);

// "#RRGGBB" as a colour, and back.
Rgb rgbOf(const std::string& hex);
std::string show(Rgb c);

// Whether two pixels differ by at most tolerance in each channel.
bool near(Rgb a, Rgb b, int tolerance = 3);

}  // namespace ircpaint::convert_test
