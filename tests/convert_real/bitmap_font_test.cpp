// The bitmap fonts of the pictures: the console's VGA fonts and GNU
// Unifont read from their Debian packages, and PSF and .hex files of the
// tests' own making, good and broken.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "convert/model/irc_art.h"
#include "convert/write/bitmap_font.h"
#include "outside_program.h"
#include "pc/cp437.h"
#include "support/program_run.h"

namespace ircpaint {
namespace {

using convert::BitmapFont;
using convert::PackagedFont;

bool fontInstalled(PackagedFont font) { return std::filesystem::exists(convert::fontPlace(font).path); }

#define NEED_FONT(font)                                                                                   \
  if (!fontInstalled(font)) {                                                                            \
    if (convert_test::programsRequired()) FAIL() << convert::fontPlace(font).package << " is not installed"; \
    GTEST_SKIP() << convert::fontPlace(font).package << " is not installed (tools/test-all installs it)";  \
  }

// The rows of a glyph as the font's bits, left-aligned.
std::vector<std::uint32_t> rowsOf(const BitmapFont& font, char32_t c) {
  const auto g = font.glyph(c);
  if (!g) return {};
  return std::vector<std::uint32_t>(g->rows, g->rows + font.cellHeight());
}

TEST(BitmapFonts, TheVgaFontsHoldEveryGlyphOfCodePage437) {
  NEED_FONT(PackagedFont::Vga8x16);
  for (const auto& [which, height] : {std::pair{PackagedFont::Vga8x16, 16}, std::pair{PackagedFont::Vga8x8, 8}}) {
    SCOPED_TRACE(height);
    const BitmapFont font = convert::loadPackagedFont(which);
    EXPECT_EQ(font.cellWidth(), 8);
    EXPECT_EQ(font.cellHeight(), height);
    for (int code = 1; code < 256; ++code) {
      const char32_t c = pc::cp437ToUnicode(static_cast<std::uint8_t>(code));
      const auto g = font.glyph(c);
      ASSERT_TRUE(g) << "code " << code;
      EXPECT_EQ(g->pixels, 8);
    }
    // The full block fills its cell, the upper half block runs from its
    // top edge, and the shades are not blank: fields of them meet without
    // gaps.
    EXPECT_EQ(rowsOf(font, U'█'), std::vector<std::uint32_t>(static_cast<std::size_t>(height), 0xFF000000u));
    const auto upper = rowsOf(font, U'▀');
    EXPECT_EQ(upper.front(), 0xFF000000u);
    EXPECT_EQ(upper.back(), 0u);
    EXPECT_NE(rowsOf(font, U'░'), std::vector<std::uint32_t>(static_cast<std::size_t>(height), 0));
  }
  // The 8 x 8 font's cent, yen and right angle quote are code page 437's,
  // not the Nordic letters its code page 865 has there.
  const BitmapFont small = convert::loadPackagedFont(PackagedFont::Vga8x8);
  const BitmapFont nordic = convert::loadFontFile("/usr/share/consolefonts/cp865-8x8.psf.gz");
  for (const std::uint8_t code : {155, 157, 175}) {
    const char32_t c = pc::cp437ToUnicode(code);
    EXPECT_NE(rowsOf(small, c), rowsOf(nordic, c)) << "code " << int{code};
  }
}

TEST(BitmapFonts, UnifontHasNarrowAndWideGlyphsAndAStandIn) {
  NEED_FONT(PackagedFont::Unifont);
  const BitmapFont font = convert::loadPackagedFont(PackagedFont::Unifont);
  EXPECT_EQ(font.cellWidth(), 8);
  EXPECT_EQ(font.cellHeight(), 16);
  EXPECT_EQ(font.glyph(U'A')->pixels, 8);
  // 一: a stroke across both cells in row 14.
  const auto wide = font.glyph(U'\u4E00');
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->pixels, 16);
  EXPECT_EQ(wide->rows[7], 0xFFFE0000u);
  // Past the first plane the font has nothing: the stand-in is its U+FFFD.
  EXPECT_FALSE(font.glyph(U'\U0001F600'));
  ASSERT_TRUE(font.glyphOrStandIn(U'\U0001F600'));
  EXPECT_EQ(font.glyphOrStandIn(U'\U0001F600')->rows, font.glyph(U'\uFFFD')->rows);
}

std::string le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 255);
  return s;
}

// A PSF2 font of two glyphs 10 pixels wide and 3 high; A and é share the
// first, the second has Ω and a sequence (not mapped) of A and a mark.
std::string psf2Font() {
  std::string s = "\x72\xB5\x4A\x86" + le32(0) + le32(32) + le32(1) + le32(2) + le32(6) + le32(3) + le32(10);
  s += std::string("\xFF\xC0\x80\x00\x00\x40", 6);  // glyph 0: a full row, the first pixel, the last
  s += std::string("\x00\x00\x12\x00\x00\x00", 6);  // glyph 1: two pixels in the middle row
  s += "A\xC3\xA9\xFF";
  s += "\xCE\xA9\xFE" "A\xCC\x81\xFF";
  return s;
}

std::string gzipped(const std::string& bytes) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(bytes.size() + 256, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(BitmapFonts, ReadsPsf2AndHexFilesGzippedOrNot) {
  testing_support::TempDrive drive;
  const auto psf = drive.root() / "small.psfu", gz = drive.root() / "small.psf.gz", hex = drive.root() / "two.hex";
  std::ofstream(psf, std::ios::binary) << psf2Font();
  std::ofstream(gz, std::ios::binary) << gzipped(psf2Font());
  std::ofstream(hex, std::ios::binary) << "# a comment\n0041:0000000018242442427E424242420000\r\n"
                                          "4E00:0000000000000000000000000000FFFE00000000000000000000000000000000\n";
  for (const auto& file : {psf, gz}) {
    SCOPED_TRACE(file.string());
    const BitmapFont font = convert::loadFontFile(file.string());
    EXPECT_EQ(font.cellWidth(), 10);
    EXPECT_EQ(font.cellHeight(), 3);
    EXPECT_EQ(rowsOf(font, U'A'), (std::vector<std::uint32_t>{0xFFC00000u, 0x80000000u, 0x00400000u}));
    EXPECT_EQ(rowsOf(font, U'é'), rowsOf(font, U'A'));
    EXPECT_EQ(rowsOf(font, U'Ω'), (std::vector<std::uint32_t>{0, 0x12000000u, 0}));
    EXPECT_FALSE(font.glyph(U'\u0301'));
  }
  const BitmapFont font = convert::loadFontFile(hex.string());
  EXPECT_EQ(font.glyph(U'A')->pixels, 8);
  EXPECT_EQ(font.glyph(U'A')->rows[4], 0x18000000u);
  EXPECT_EQ(font.glyph(U'\u4E00')->pixels, 16);
  EXPECT_FALSE(font.glyph(U'B'));
}

TEST(BitmapFonts, AFontThatCannotBeReadIsRefusedByName) {
  testing_support::TempDrive drive;
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  std::string narrowTable = psf2Font();
  const std::vector<Case> cases = {
      {"cut.psf", std::string("\x36\x04\x00\x10", 4) + std::string(100, '\0'), "cut short"},
      {"tall.psf", std::string("\x36\x04\x00\x00", 4), "0 rows high"},
      {"wide.psf", "\x72\xB5\x4A\x86" + le32(0) + le32(32) + le32(0) + le32(1) + le32(5 * 40) + le32(40) + le32(40),
       "at most 32"},
      {"cut2.psf", psf2Font().substr(0, 40), "cut short"},
      {"short.hex", "0041:00001824\n", "line 1: a glyph of 32 or 64 hex digits"},
      {"text.hex", "0041:0000000018242442427E424242420000\nnot a font\n", "line 2: not a glyph line"},
      {"bad.gz", std::string("\x1F\x8B\x08\x00garbage", 11), "does not inflate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = drive.root() / c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    try {
      convert::loadFontFile(path.string());
      ADD_FAILURE() << "read";
    } catch (const convert::FileFailure& e) {
      EXPECT_NE(e.what.find(path.string()), std::string::npos) << e.what;
      EXPECT_NE(e.what.find(c.says), std::string::npos) << e.what;
    }
  }
  try {
    convert::loadFontFile((drive.root() / "none.psf").string());
    ADD_FAILURE() << "read";
  } catch (const convert::FileFailure& e) {
    EXPECT_NE(e.what.find("none.psf: cannot read the font: No such file or directory"), std::string::npos) << e.what;
  }
}

}  // namespace
}  // namespace ircpaint
