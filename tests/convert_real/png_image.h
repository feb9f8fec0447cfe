// A PNG screenshot read into pixels, for the browser tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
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

// 8-bit RGB or RGBA, as a browser writes its screenshots, or indexed
// colours, as ansilove writes its pictures; not interlaced. Throws on
// anything else.
Image readPng(const std::filesystem::path& file);

// "#RRGGBB" as a colour, and back.
Rgb rgbOf(const std::string& hex);
std::string show(Rgb c);

// Whether two pixels differ by at most tolerance in each channel.
bool near(Rgb a, Rgb b, int tolerance = 3);

}  // namespace ircpaint::convert_test
