// --to png read back with libpng: ANSI art of the scene's shapes against
// ansilove's PNG of the same file, IRC art cell by cell against mIRC's
// palette, and the picture's size, scale, title and refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "convert/ansi_art_files.h"
#include "convert/convert_support.h"
#include "convert/model/colours.h"
#include "convert/read/readers.h"
#include "convert/write/bitmap_font.h"
#include "convert/write/writers.h"
#include "outside_program.h"
#include "pc/cp437.h"
#include "png_image.h"
#include "support/program_run.h"

namespace ircpaint {
namespace {

using namespace convert_test;
using convert::PackagedFont;

bool fontsInstalled() {
  for (const PackagedFont f : {PackagedFont::Vga8x16, PackagedFont::Vga8x8, PackagedFont::Unifont}) {
    if (!std::filesystem::exists(convert::fontPlace(f).path)) return false;
  }
  return true;
}

#define NEED_FONTS()                                                                                  \
  if (!fontsInstalled()) {                                                                           \
    if (programsRequired()) FAIL() << "console-data or unifont is not installed";                    \
    GTEST_SKIP() << "console-data or unifont is not installed (tools/test-all installs them)";       \
  }

Rgb rgbOfValue(std::uint32_t v) { return {static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255), static_cast<int>(v & 255)}; }

// The glyphs in which the console's VGA font differs from the IBM VGA font
// ansilove draws: their letters and signs are drawn a little otherwise
// (the block, shade and line glyphs are the same). Codes of code page 437.
const std::set<int> OtherIn8x16 = {29,  45,  48,  64,  77,  84,  86,  87,  88,  89,  90,  96,  102, 109, 118,
                                   119, 120, 124, 126, 128, 135, 143, 144, 145, 155, 157, 158, 159, 166, 167,
                                   171, 172, 227, 228, 230, 232, 233, 241, 244, 245, 246, 250, 252, 253, 254};
// In the 8 x 8 font only æ.
const std::set<int> OtherIn8x8 = {145};

struct Piece {
  std::string name;
  std::string bytes;
  int columns = 80;
  // ansilove's screen for it: iCE colours, the 50-line font, or what the
  // record says (-S).
  std::vector<std::string> ansiloveOptions;
  bool vga50 = false;
  int scale = 1;  // ours --scale, ansilove's -R
};

// Every glyph the file can hold (all but LF, CR, TAB, ^Z and ESC), in 16
// rows of 16, each in colours of its own: bright fores by bold, bright or
// blinking backs by blink.
std::string everyGlyphFile() {
  std::string s = "\x1B[0m";
  for (int code = 0; code < 256; ++code) {
    const int fore = code % 16, back = (code / 16 + code) % 16;
    if (code == '\n' || code == '\r' || code == '\t' || code == 0x1A || code == 0x1B) {
      s += ' ';
    } else {
      s += sgrOf(PcCell{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(fore), static_cast<std::uint8_t>(back)});
      s += static_cast<char>(code);
    }
    if (code % 16 == 15) s += "\x1B[0m\r\n";
  }
  return s;
}

std::string withSauce(std::string bytes, SauceFields f, const std::string& font = "") {
  std::string tail = sauceTail(f, bytes.size());
  // TInfoS, the last 22 bytes of the record.
  tail.replace(tail.size() - 22, font.size(), font);
  return bytes + tail;
}

// The test's own pieces, then the collection of the scene's shapes that
// ansilove reads as their artists drew them.
std::vector<Piece> picturePieces() {
  std::vector<Piece> pieces;
  {
    const PcArt art = drawnPiece(80, 30, false, 41);
    SauceFields f;
    f.lines = 30;
    pieces.push_back({"80 columns", withSauce(ansiFile(art, Layout::Lines), f), 80, {}});
  }
  {
    const PcArt art = drawnPiece(160, 40, true, 42);
    SauceFields f;
    f.width = 160, f.lines = 40, f.ice = true;
    pieces.push_back({"160 columns, iCE", withSauce(ansiFile(art, Layout::Positioned, 42), f), 160, {"-i", "-c", "160"}});
  }
  pieces.push_back({"every glyph, blink steady", everyGlyphFile(), 80, {}});
  {
    SauceFields f;
    f.ice = true;
    pieces.push_back({"every glyph, iCE", withSauce(everyGlyphFile(), f), 80, {"-i"}});
  }
  {
    const PcArt art = drawnPiece(80, 50, false, 43);
    SauceFields f;
    f.lines = 50;
    pieces.push_back({"VGA50", withSauce(ansiFile(art, Layout::Lines) + everyGlyphFile(), f, "IBM VGA50"), 80,
                      {"-f", "80x50"}, true});
  }
  pieces.push_back({"every glyph, scale 3", everyGlyphFile(), 80, {"-R", "3"}, false, 3});
  for (const ScenePiece& p : scenePieces()) {
    if (p.ansiloveReadsIt) pieces.push_back({p.name, p.bytes, p.width, {"-S"}, p.cellHeight == 8});
  }
  return pieces;
}

// The code page 437 code each cell of an ANSI art shows, by our reader.
std::vector<std::vector<int>> codesOf(const std::string& bytes) {
  convert::CellGrid grid;
  convert::readAnsiArt(bytes, grid, [](const std::string&) {}, convert::PcColours::Keep);
  std::vector<std::vector<int>> codes;
  for (const auto& row : grid.rows) {
    codes.emplace_back();
    for (const convert::Cell& c : row) {
      const auto code = pc::unicodeToCp437(c.glyph);
      codes.back().push_back(code ? *code : 32);
    }
  }
  return codes;
}

std::set<std::tuple<int, int, int>> coloursIn(const Image& image, int left, int top, int w, int h) {
  std::set<std::tuple<int, int, int>> colours;
  for (int y = top; y < top + h; ++y) {
    for (int x = left; x < left + w; ++x) {
      const Rgb c = image.at(x, y);
      colours.insert({c.r, c.g, c.b});
    }
  }
  return colours;
}

TEST(PngPicture, AnsiArtIsPixelForPixelAnsiloves) {
  NEED_FONTS();
  const auto ansilove = findProgram("ansilove");
  if (!ansilove) {
    if (programsRequired()) FAIL() << "ansilove is not installed; tools/test-all installs it";
    GTEST_SKIP() << "ansilove is not installed (tools/test-all installs it)";
  }
  testing_support::TempDrive drive;
  for (const Piece& p : picturePieces()) {
    SCOPED_TRACE(p.name);
    const auto file = drive.root() / "art.ans", ours = drive.root() / "ours.png", theirs = drive.root() / "theirs.png";
    std::filesystem::remove(theirs);
    std::ofstream(file, std::ios::binary) << p.bytes;
    std::vector<std::string> argv = {ansilove->string(), "-q", "-b", "8"};
    argv.insert(argv.end(), p.ansiloveOptions.begin(), p.ansiloveOptions.end());
    argv.insert(argv.end(), {"-o", theirs.string(), file.string()});
    Child child(argv, {"PATH=/usr/bin:/bin"}, drive.root() / "ansilove.log");
    const auto status = child.waitFor(std::chrono::seconds(60));
    ASSERT_TRUE(status && *status == 0 && std::filesystem::exists(theirs)) << "ansilove made no picture";
    const Converted run =
        runConvert({"--to", "png", "--scale", std::to_string(p.scale), "-o", ours.string(), file.string()});
    ASSERT_EQ(run.status, 0) << run.err;

    const Image a = readPng(theirs), b = readPng(ours);
    const int cw = 8 * p.scale, ch = (p.vga50 ? 8 : 16) * p.scale;
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    ASSERT_EQ(b.width, p.columns * cw);
    const auto codes = codesOf(p.bytes);
    ASSERT_EQ(static_cast<int>(codes.size()) * ch, b.height);
    const std::set<int>& other = p.vga50 ? OtherIn8x8 : OtherIn8x16;
    int wrong = 0, exact = 0, coloursOnly = 0;
    for (int row = 0; row < b.height / ch; ++row) {
      for (int column = 0; column < p.columns; ++column) {
        const auto& line = codes[static_cast<std::size_t>(row)];
        const int code = column < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(column)] : 32;
        const int left = column * cw, top = row * ch;
        if (other.count(code)) {
          // A glyph drawn otherwise: the same two colours.
          ++coloursOnly;
          if (coloursIn(a, left, top, cw, ch) != coloursIn(b, left, top, cw, ch) && wrong++ < 8) {
            ADD_FAILURE() << "cell " << column + 1 << "," << row + 1 << " (code " << code << "): other colours";
          }
          continue;
        }
        ++exact;
        for (int y = top; y < top + ch; ++y) {
          for (int x = left; x < left + cw; ++x) {
            if (a.at(x, y) != b.at(x, y)) {
              if (wrong++ < 8) {
                ADD_FAILURE() << "cell " << column + 1 << "," << row + 1 << " (code " << code << ") pixel " << x - left
                              << "," << y - top << ": ansilove " << show(a.at(x, y)) << ", ours " << show(b.at(x, y));
              }
              y = top + ch;
              break;
            }
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(exact, coloursOnly);
  }
}

// The cell at column x, row y of a picture of 8 x 16 cells.
Rgb pixelOf(const Image& image, int column, int row, int x, int y) { return image.at(column * 8 + x, row * 16 + y); }

struct IrcCase {
  std::string code;  // what comes before the glyph
  int fore, back;    // IRC colours, -1 the default
  std::uint32_t foreHex = 0, backHex = 0;
};

TEST(PngPicture, EveryIrcColourAndAttributeShowsInMircsPalette) {
  NEED_FONTS();
  testing_support::TempDrive drive;
  // Each line: cells of ▀ (the upper half the fore, the lower the back),
  // every colour on some back, then hex colours, the default, and the
  // attributes.
  std::vector<std::vector<IrcCase>> want;
  for (int fore = 0; fore < 99; ++fore) {
    std::vector<IrcCase> line;
    for (int k = 0; k < 8; ++k) {
      const int back = (fore * 7 + k * 13) % 100;  // 99: the default
      line.push_back({"\x03" + std::to_string(fore) + "," + std::to_string(back), fore, back == 99 ? -1 : back});
    }
    want.push_back(line);
  }
  want.push_back({{"\x04" "123456,ABCDEF", -2, -2, 0x123456, 0xABCDEF}, {"\x03", -1, -1}, {"\x03" "99,5", -1, 5},
                  {"\x03" "4\x0f", -1, -1}, {"\x11", -1, -1}, {"\x03" "9,2\x02", 9, 2}, {"\x03" "7,3\x16", 3, 7}});
  // With 300 colours more the picture is in RGB, not a palette.
  for (const bool manyColours : {false, true}) {
    SCOPED_TRACE(manyColours ? "RGB" : "palette");
    if (manyColours) {
      std::vector<IrcCase> line;
      for (std::uint32_t k = 0; k < 300; ++k) {
        char code[32];
        std::snprintf(code, sizeof code, "\x04%06X,%06X", k * 40503 % 0xFFFFFF, k * 7919);
        line.push_back({code, -2, -2, k * 40503 % 0xFFFFFF, k * 7919});
      }
      want.push_back(line);
    }
    std::string text;
    for (const auto& line : want) {
      for (const IrcCase& c : line) text += c.code + "\xE2\x96\x80\x0f";
      text += "\r\n";
    }
    const auto file = drive.root() / "colours.irc", picture = drive.root() / "colours.png";
    std::ofstream(file, std::ios::binary) << text;
    const Converted run = runConvert({"--to", "png", "-o", picture.string(), file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image image = readPng(picture);
    ASSERT_EQ(image.width, (manyColours ? 300 : 8) * 8);
    ASSERT_EQ(image.height, static_cast<int>(want.size()) * 16);
    auto rgbOf = [](int irc, std::uint32_t hex, std::uint32_t byDefault) {
      return rgbOfValue(irc == -2 ? hex : irc == -1 ? byDefault : convert::ircRgb(irc));
    };
    for (std::size_t row = 0; row < want.size(); ++row) {
      for (std::size_t column = 0; column < want[row].size(); ++column) {
        const IrcCase& c = want[row][column];
        SCOPED_TRACE("cell " + std::to_string(column + 1) + "," + std::to_string(row + 1));
        // Black on white where the art says nothing.
        const Rgb fore = rgbOf(c.fore, c.foreHex, 0x000000), back = rgbOf(c.back, c.backHex, 0xFFFFFF);
        const int x = static_cast<int>(column), y = static_cast<int>(row);
        for (const int py : {0, 3, 7}) EXPECT_EQ(pixelOf(image, x, y, 4, py), fore) << show(fore);
        for (const int py : {8, 12, 15}) EXPECT_EQ(pixelOf(image, x, y, 4, py), back) << show(back);
      }
    }
  }
}

// Runs the converter on IRC text to a picture and reads it back.
Image pictureOf(const std::string& text, std::vector<std::string> options = {}) {
  testing_support::TempDrive drive;
  const auto file = drive.root() / "art.irc", picture = drive.root() / "art.png";
  std::ofstream(file, std::ios::binary) << text;
  std::vector<std::string> args = {"--to", "png", "-o", picture.string()};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(file.string());
  const Converted run = runConvert(args);
  EXPECT_EQ(run.status, 0) << run.err;
  if (run.status != 0) return {};
  return readPng(picture);
}

// The fore-coloured pixels of a cell, as text rows of '#' and '.'.
std::vector<std::string> inked(const Image& image, int column, int cells, Rgb fore) {
  std::vector<std::string> rows;
  for (int y = 0; y < 16; ++y) {
    std::string r;
    for (int x = column * 8; x < (column + cells) * 8; ++x) r += image.at(x, y) == fore ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

TEST(PngPicture, AttributesAreDrawnAsIrcClientsShowThem) {
  NEED_FONTS();
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  // | in Unifont: one pixel wide, at the fifth column from row 4 down.
  const auto plain = inked(pictureOf("|"), 0, 1, black);
  EXPECT_EQ(plain[8], "....#...");
  EXPECT_EQ(plain[1], "........");
  // Bold: one pixel thicker, to the right; never brighter.
  const auto bold = inked(pictureOf("\x02|"), 0, 1, black);
  EXPECT_EQ(bold[8], "....##..");
  // Underline and strike-through: lines across the cell.
  EXPECT_EQ(inked(pictureOf("\x1F "), 0, 1, black)[14], "########");
  EXPECT_EQ(inked(pictureOf("\x1E "), 0, 1, black)[8], "########");
  EXPECT_EQ(inked(pictureOf("\x1E "), 0, 1, black)[14], "........");
  // Italics: the upper half leans one pixel to the right.
  const auto italic = inked(pictureOf("\x1D\xE2\x96\x88"), 0, 1, black);
  EXPECT_EQ(italic[0], ".#######");
  EXPECT_EQ(italic[15], "########");
  // Reverse: the default colours swapped.
  EXPECT_EQ(inked(pictureOf("\x16 "), 0, 1, black)[3], "########");
  // --default-colours: white on black.
  EXPECT_EQ(inked(pictureOf(" |", {"--default-colours", "0,1"}), 1, 1, white)[8], "....#...");
}

TEST(PngPicture, AWideGlyphCoversTwoCells) {
  NEED_FONTS();
  const Image image = pictureOf("\x03" "4,12\xE4\xB8\x80\xE2\x96\x88\r\nab");
  // 一 and █ take three cells; "ab" is two.
  ASSERT_EQ(image.width, 24);
  ASSERT_EQ(image.height, 32);
  const Rgb red = rgbOfValue(convert::ircRgb(4)), blue = rgbOfValue(convert::ircRgb(12));
  // Its stroke runs across both cells, 15 pixels of row 7.
  const auto stroke = inked(image, 0, 2, red);
  EXPECT_EQ(stroke[7], "###############.");
  EXPECT_EQ(image.at(15, 3), blue);
  // The block after it fills the third cell.
  for (const int x : {16, 19, 23}) EXPECT_EQ(image.at(x, 8), red);
  // A shorter row ends in the default background.
  EXPECT_EQ(image.at(20, 20), (Rgb{255, 255, 255}));
}

TEST(PngPicture, ScaleAndDosAspectRepeatTheFontsPixels) {
  NEED_FONTS();
  const std::string text = "\x03" "4,2ab\x02" "c\r\n\x03" "8\xE2\x96\x92\xE2\x96\x84";
  const Image one = pictureOf(text);
  for (const int scale : {2, 3, 8}) {
    SCOPED_TRACE(scale);
    const Image big = pictureOf(text, {"--scale", std::to_string(scale)});
    ASSERT_EQ(big.width, one.width * scale);
    ASSERT_EQ(big.height, one.height * scale);
    int differ = 0;
    for (int y = 0; y < big.height; ++y) {
      for (int x = 0; x < big.width; ++x) differ += big.at(x, y) != one.at(x / scale, y / scale);
    }
    EXPECT_EQ(differ, 0);
  }
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const Image tall = pictureOf(text, {"--dos-aspect", "--scale", std::to_string(scale)});
    ASSERT_EQ(tall.width, one.width * scale);
    ASSERT_EQ(tall.height, one.height * scale * 135 / 100);
    int differ = 0;
    for (int y = 0; y < tall.height; ++y) {
      for (int x = 0; x < tall.width; ++x) differ += tall.at(x, y) != one.at(x / scale, y * 100 / (135 * scale));
    }
    EXPECT_EQ(differ, 0);
  }
}

TEST(PngPicture, TheTitleIsTheRecordsElseTheFilesName) {
  NEED_FONTS();
  testing_support::TempDrive drive;
  SauceFields f;
  f.title = "Night Drive", f.author = "sk", f.group = "blocktronics";
  struct Case {
    std::string file, bytes, title;
  };
  const std::vector<Case> cases = {
      {"drive.ans", withSauce("\x1B[31mX", f), "Night Drive by sk / blocktronics"},
      {"plain.ans", "\x1B[31mX", "plain.ans"},
      {"my art.irc", "\x03" "4hi", "my art.irc"},
      {"\xE4\xB8\x80.irc", "hi", "\xE4\xB8\x80.irc"},  // beyond Latin-1: an iTXt chunk
      {"caf\xC3\xA9.irc", "hi", "caf\xE9.irc"},        // Latin-1 in a tEXt chunk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto file = drive.root() / c.file, picture = drive.root() / "title.png";
    std::ofstream(file, std::ios::binary) << c.bytes;
    const Converted run = runConvert({"--to", "png", "-o", picture.string(), file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto texts = pngTexts(picture);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, "Title");
    EXPECT_EQ(texts[0].second, c.title);
  }
}

TEST(PngPicture, APictureTooLargeOrAFontMissingIsRefusedBeforeAnyPixel) {
  NEED_FONTS();
  testing_support::TempDrive drive;
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    int status;
    const char* says;
  };
  const std::string rows2049 = [] {
    std::string s;
    for (int i = 0; i < 2049; ++i) s += "x\r\n";
    return s;
  }();
  const std::vector<Case> cases = {
      {"4096 columns: 32768 pixels", std::string(4096, 'x'), {}, 0, ""},
      // The picture's true size, and only advice that would do.
      {"4097 columns", std::string(4097, 'x'), {}, 1,
       "the picture would be 32776 x 16 pixels, over the 32768 pixels a side PNG readers take (--to svg draws art of "
       "any size)\n"},
      {"2049 rows", rows2049, {}, 1, "8 x 32784 pixels, over the 32768 pixels a side PNG readers take (--to svg"},
      {"513 columns at scale 8", std::string(513, 'x'), {"--scale", "8"}, 1, "be 32832 x 128 pixels, over the 32768 "
       "pixels a side PNG readers take (it fits at --scale 7)\n"},
      {"2049 rows at scale 3", rows2049, {"--scale", "3"}, 1, "be 24 x 98352 pixels, over the 32768 pixels a side "
       "PNG readers take (--to svg draws art of any size)\n"},
      {"1549 rows at the DOS aspect", rows2049.substr(3 * 500), {"--dos-aspect"}, 1, "be 8 x 33458 pixels, over the "
       "32768 pixels a side PNG readers take (it fits without --dos-aspect)\n"},
      {"1549 rows at the DOS aspect, scale 2", rows2049.substr(3 * 500), {"--dos-aspect", "--scale", "2"}, 1,
       "(it fits at --scale 1 without --dos-aspect)\n"},
      {"a font that is not there", "x", {"--font", (drive.root() / "none.psf").string()}, 1,
       "none.psf: cannot read the font: No such file or directory"},
      {"scale 9", "x", {"--scale", "9"}, 2, "--scale takes a whole number of pixels from 1 to 8, not '9'"},
      {"scale 0", "x", {"--scale", "0"}, 2, "--scale takes"},
      {"scale without png", "x", {"--scale", "2", "--to", "svg"}, 2, "--scale goes with --to png"},
      {"font without png", "x", {"--font", "f.hex", "--to", "html"}, 2, "--font goes with --to png"},
      {"dos aspect without png", "x", {"--dos-aspect", "--to", "irc"}, 2, "--dos-aspect goes with --to png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = drive.root() / "art.irc", picture = drive.root() / "art.png";
    std::filesystem::remove(picture);
    std::ofstream(file, std::ios::binary) << c.text;
    std::vector<std::string> args = {"--to", "png", "-o", picture.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(file.string());
    const Converted run = runConvert(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // A refused picture leaves no file.
    EXPECT_EQ(std::filesystem::exists(picture), c.status == 0);
  }
  // From standard input, read once, only the art so far is known.
  const Converted fromIn = runConvert({"--to", "png", "--scale", "4", "--from", "irc", "-"}, std::string(1500, 'x'));
  EXPECT_EQ(fromIn.status, 1);
  EXPECT_EQ(fromIn.err, "ircpaint-convert: the picture would be at least 48000 x at least 64 pixels, over the 32768 "
                        "pixels a side PNG readers take (the art so far fits at --scale 2)\n");
}

TEST(PngPicture, CodePage437ArtIsDrawnInTheVgaFont) {
  NEED_FONTS();
  // The same glyphs by the VGA font (--from txt, --encoding cp437, the
  // editor's export) and by Unifont (other IRC text): 'A' differs between
  // the two.
  const std::string cp437 = "\x03" "1,0A\xDB";
  const Image vga = pictureOf(cp437, {"--from", "txt"});
  const Image uni = pictureOf("\x03" "1,0A\xE2\x96\x88", {"--from", "irc"});
  const Image named = pictureOf(cp437, {"--encoding", "cp437"});
  // The editor's export for /play, known by its layout.
  const Image exported = pictureOf("\x03" "1,00A\x0f\x03" "1,00\xDB\x0f\r\n");
  const convert::BitmapFont font = convert::loadPackagedFont(PackagedFont::Vga8x16);
  const auto a = font.glyph(U'A');
  const Rgb black{0, 0, 0};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool ink = (a->rows[y] << x & 0x80000000u) != 0;
      EXPECT_EQ(vga.at(x, y) == black, ink) << x << "," << y;
      EXPECT_EQ(named.at(x, y) == black, ink) << x << "," << y;
      EXPECT_EQ(exported.at(x, y) == black, ink) << x << "," << y;
    }
  }
  EXPECT_NE(inked(vga, 0, 1, black), inked(uni, 0, 1, black));
  EXPECT_EQ(inked(vga, 1, 1, black), inked(uni, 1, 1, black));
}

TEST(PngPicture, StandardOutputTakesThePictureInPartsByteForByteAsTheFile) {
  NEED_FONTS();
  testing_support::TempDrive drive;
  const PcArt art = drawnPiece(160, 40, true, 44);
  SauceFields f;
  f.width = 160, f.lines = 40, f.ice = true;
  const auto file = drive.root() / "big.ans", picture = drive.root() / "big.png";
  std::ofstream(file, std::ios::binary) << withSauce(ansiFile(art, Layout::Lines), f);
  const Converted toFile = runConvert({"--to", "png", "--scale", "8", "-o", picture.string(), file.string()});
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  const Converted toOut = runConvert({"--to", "png", "--scale", "8", file.string()});
  ASSERT_EQ(toOut.status, 0) << toOut.err;
  std::ifstream in(picture, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // More than one part of 64 KiB went out.
  EXPECT_GT(bytes.size(), std::size_t{1} << 17);
  EXPECT_EQ(toOut.out, bytes);
  // From standard input, which is read once, the cells are kept to the
  // end: the same picture.
  std::ifstream artIn(file, std::ios::binary);
  const std::string ans((std::istreambuf_iterator<char>(artIn)), std::istreambuf_iterator<char>());
  const Converted fromIn = runConvert({"--to", "png", "--scale", "8", "--from", "ans", "-"}, ans);
  ASSERT_EQ(fromIn.status, 0) << fromIn.err;
  const auto again = drive.root() / "again.png";
  std::ofstream(again, std::ios::binary) << fromIn.out;
  const Image a = readPng(picture), b = readPng(again);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_TRUE(a.pixels == b.pixels);
  const std::string irc = "\x03" "4,2wide \xE4\xB8\x80\r\n\x02" "bold\r\n";
  const auto ircFile = drive.root() / "art.irc";
  std::ofstream(ircFile, std::ios::binary) << irc;
  ASSERT_EQ(runConvert({"--to", "png", "-o", picture.string(), ircFile.string()}).status, 0);
  const Converted ircIn = runConvert({"--to", "png", "--from", "irc", "-"}, irc);
  ASSERT_EQ(ircIn.status, 0) << ircIn.err;
  std::ofstream(again, std::ios::binary) << ircIn.out;
  EXPECT_TRUE(readPng(picture).pixels == readPng(again).pixels);
}

TEST(PngPicture, AnArtOtherThanItsFirstPassFoundIsRefused) {
  NEED_FONTS();
  // The first pass saw one row of two cells in black on white; the art
  // that comes has another colour, a wider row or another row.
  struct Case {
    const char* name;
    std::vector<std::vector<convert::Cell>> rows;
  };
  const convert::Cell plain{U'a', convert::Colour::irc(1), convert::Colour::irc(0)};
  const convert::Cell red{U'a', convert::Colour::irc(4), convert::Colour::irc(0)};
  const std::vector<Case> cases = {
      {"the same", {{plain, plain}}},
      {"another colour", {{plain, red}}},
      {"a wider row", {{plain, plain, plain}}},
      {"another row", {{plain}, {plain}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    convert::PngLook look;
    {
      auto planner = convert::pngPlanner(look.plan, look.defaults);
      planner->cells(cases[0].rows[0]);
      planner->endRow();
      planner->finish();
    }
    ASSERT_TRUE(look.plan.known);
    EXPECT_EQ(look.plan.columns, 2);
    EXPECT_EQ(look.plan.rows, 1);
    std::string out;
    const auto writer = convert::pngWriterInFont(out, "art", convert::loadPackagedFont(PackagedFont::Unifont), look);
    try {
      for (const auto& row : c.rows) {
        writer->cells(row);
        writer->endRow();
      }
      writer->finish();
      EXPECT_EQ(&c, &cases[0]) << "drawn";
    } catch (const convert::FileFailure& e) {
      EXPECT_NE(&c, &cases[0]) << e.what;
      EXPECT_EQ(e.what, "the input changed while it was read: its picture cannot be drawn");
    }
  }
}

TEST(PngPicture, AnArtFileIsDrawnInTheVgaFontAsPaintedOrAsExported) {
  NEED_FONTS();
  testing_support::TempDrive drive;
  // An art file of the editor's by --to mrc: light red on blue, then a
  // full block.
  const auto text = drive.root() / "art.irc", mrc = drive.root() / "art.mrc", picture = drive.root() / "art.png";
  std::ofstream(text, std::ios::binary) << "\x03" "4,2A\xE2\x96\x88";
  ASSERT_EQ(runConvert({"--to", "mrc", "-o", mrc.string(), text.string()}).status, 0);
  const convert::BitmapFont font = convert::loadPackagedFont(PackagedFont::Vga8x16);
  const auto a = font.glyph(U'A');
  // As painted, the VGA's light red (12) on blue (1); as its export sends
  // it, mIRC's 13 (the editor's map sends light red there) on 2.
  for (const auto& [colours, fore, back] : {std::tuple{"pc", convert::vgaRgb(12), convert::vgaRgb(1)},
                                            std::tuple{"export", convert::ircRgb(13), convert::ircRgb(2)}}) {
    SCOPED_TRACE(colours);
    const Converted run = runConvert({"--colours", colours, "-o", picture.string(), mrc.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image image = readPng(picture);
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool ink = (a->rows[y] << x & 0x80000000u) != 0;
        wrong += image.at(x, y) != rgbOfValue(ink ? fore : back);
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(image.at(12, 8), rgbOfValue(fore));
  }
}

}  // namespace
}  // namespace ircpaint
