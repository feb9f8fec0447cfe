// Our reading of ANSI art against the scene's own renderer: ansilove (the
// Debian package) draws the same file to PNG, and every cell's corner shows
// the colour the reader gave that cell, row for row over the same height.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <tuple>

#include "convert/ansi_art_files.h"
#include "convert/convert_support.h"
#include "support/convert_in_memory.h"
#include "convert/model/irc_art.h"
#include "convert/read/readers.h"
#include "outside_program.h"
#include "pc/palette.h"
#include "png_image.h"
#include "support/program_run.h"
#include "support/texts.h"

namespace ircpaint {
namespace {

using namespace convert_test;
using convert::Cell;
using convert::PcColours;

// ansilove's cells with its default font: 8 by 16 pixels.
constexpr int CellW = 8;
constexpr int CellH = 16;

struct Rows : convert::CellSink {
  std::vector<std::vector<Cell>> rows;
  std::vector<Cell> row;
  void cells(std::span<const Cell> run) override { row.insert(row.end(), run.begin(), run.end()); }
  void endRow() override {
    rows.push_back(row);
    row.clear();
  }
  void finish() override {}
};

// What the top left pixel of a cell shows in the VGA font: 1 the fore, 0
// the back, -1 either (shades, and glyphs not looked at).
int topLeftOf(char32_t glyph) {
  switch (glyph) {
    case U'█': case U'▀': case U'▌': return 1;
    case U'▄': case U'▐': case U' ': return 0;
    default: break;
  }
  if ((glyph >= U'a' && glyph <= U'z') || (glyph >= U'A' && glyph <= U'Z') || glyph == U'-') return 0;
  // Frame lines run through the middle of the cell.
  if (glyph >= U'─' && glyph <= U'╬' && glyph != U'█') return 0;
  return -1;
}

// The pictures' colours within a small rounding of the browser's or the
// renderer's.
constexpr int Tolerance = 8;

struct Case {
  const char* name;
  std::string bytes;
  bool ice;
};

// A file of the cases where readers of ANSI art part ways: a row filling
// the width and then CR LF, bold with reverse, blink without iCE, cursor
// moves, save and restore. Left out: a move right past the last column,
// which ansilove takes one column further than ANSI.SYS, so that the next
// glyph lands on the next line (ours stops in the last column).
std::string edgesFile() {
  std::string s = "\x1B[0m" + std::string(80, 'A') + "\r\n";
  s += "\x1B[1;31;44;7mREV\x1B[0m \x1B[5;32;41mBLINK\x1B[0m\r\n";
  s += "\x1B[10C\x1B[1;33mX\x1B[3DY\x1B[60CZ";
  s += "\x1B[s\x1B[5;1H\x1B[36;45mSAVED\x1B[u\x1B[0;34;47mBACK\r\n";
  s += "\x1B[2A\x1B[5C\x1B[1;37;41mUP\x1B[3B\x1B[0;32mDOWN";
  return s;
}

TEST(Ansilove, DrawsEachCellInTheColoursTheReaderGives) {
  const auto ansilove = findProgram("ansilove");
  if (!ansilove) {
    if (programsRequired()) FAIL() << "ansilove is not installed; tools/test-all installs it";
    GTEST_SKIP() << "ansilove is not installed (tools/test-all installs it)";
  }
  std::vector<Case> cases;
  for (const auto& [layout, ice, seed] : {std::tuple{Layout::Lines, false, 21u}, std::tuple{Layout::Positioned, true, 22u}}) {
    const PcArt art = drawnPiece(80, 30, ice, seed);
    SauceFields f;
    f.lines = 30;
    f.ice = ice;
    std::string bytes = ansiFile(art, layout, seed);
    cases.push_back({ice ? "drawn, iCE" : "drawn", bytes + sauceTail(f, bytes.size()), ice});
  }
  cases.push_back({"edges", edgesFile(), false});

  testing_support::TempDrive drive;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = drive.mirc() / "art.ans", png = drive.mirc() / "art.png";
    std::filesystem::remove(png);
    drive.write("art.ans", c.bytes);
    std::vector<std::string> argv = {ansilove->string(), "-q", "-o", png.string()};
    if (c.ice) argv.push_back("-i");
    argv.push_back(file.string());
    Child child(argv, {"PATH=/usr/bin:/bin"}, drive.root() / "ansilove.log");
    const auto status = child.waitFor(std::chrono::seconds(60));
    ASSERT_TRUE(status && *status == 0 && std::filesystem::exists(png)) << "ansilove made no picture";
    const Image image = readPng(png);

    Rows read;
    convert::readAnsiArt(c.bytes, read, [](const std::string&) {}, PcColours::Keep);
    ASSERT_EQ(image.width, 80 * CellW);
    ASSERT_EQ(image.height, static_cast<int>(read.rows.size()) * CellH) << "ansilove's rows against ours";
    int wrong = 0, checked = 0;
    for (std::size_t y = 0; y < read.rows.size(); ++y) {
      for (std::size_t x = 0; x < 80; ++x) {
        // Past the widest row the PC's blank, light grey on black.
        const Cell cell = x < read.rows[y].size() ? read.rows[y][x] : Cell{U' ', convert::Colour::pc(7), convert::Colour::pc(0)};
        const int corner = topLeftOf(cell.glyph);
        if (corner < 0) continue;
        ++checked;
        const int colour = corner ? cell.fore.pcNumber() & 15 : cell.back.pcNumber();
        const Rgb want = rgbOf(pc::vgaHex(colour));
        const Rgb got = image.at(static_cast<int>(x) * CellW, static_cast<int>(y) * CellH);
        if (!near(got, want, Tolerance) && wrong++ < 8) {
          ADD_FAILURE() << "cell " << x + 1 << "," << y + 1 << " (U+" << std::hex << static_cast<unsigned>(cell.glyph)
                        << std::dec << "): ansilove " << show(got) << ", ours " << show(want);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, 80 * static_cast<int>(read.rows.size()) / 2);
  }
}

// ansilove's picture of a file, read with the record (-S: its width, iCE
// colours and font).
std::optional<Image> drawnByAnsilove(testing_support::TempDrive& drive, const std::string& name, const std::string& bytes,
                                     const std::vector<std::string>& options) {
  const auto ansilove = findProgram("ansilove");
  if (!ansilove) return std::nullopt;
  const std::filesystem::path file = drive.mirc() / name, png = drive.mirc() / (name + ".png");
  std::filesystem::remove(png);
  drive.write(name, bytes);
  std::vector<std::string> argv = {ansilove->string(), "-q", "-o", png.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(file.string());
  Child child(argv, {"PATH=/usr/bin:/bin"}, drive.root() / "ansilove.log");
  const auto status = child.waitFor(std::chrono::seconds(60));
  if (!(status && *status == 0 && std::filesystem::exists(png))) return Image{};
  return readPng(png);
}

Rgb rgbOfCode(std::uint32_t rgb) { return Rgb{static_cast<int>(rgb >> 16 & 255), static_cast<int>(rgb >> 8 & 255), static_cast<int>(rgb & 255)}; }

// The cells of ANSI art as the pictures show them: the art's whole width
// in RGB.
Rows pictureCells(const std::string& bytes) {
  Rows read;
  convert::AnsiReading how;
  how.fullWidth = true;
  convert::readAnsiArt(bytes, read, [](const std::string&) {}, how);
  return read;
}

// Every pixel of every cell of ansilove's picture of the bytes: each one
// the cell's fore or back colour as the reader gives them, a full block all
// fore, a blank all back, any other glyph both (where they differ more than
// the rounding). The cells wrong, a few of them reported.
int wrongCells(const Image& image, const std::string& bytes, int width) {
  const Rows read = pictureCells(bytes);
  const int cellH = convert::ansiArtInfo(bytes).cellHeight();
  EXPECT_EQ(image.width, width * CellW);
  EXPECT_EQ(image.height, static_cast<int>(read.rows.size()) * cellH) << "ansilove's rows against ours";
  if (image.width != width * CellW || image.height != static_cast<int>(read.rows.size()) * cellH) return -1;
  int wrong = 0;
  for (std::size_t y = 0; y < read.rows.size(); ++y) {
    EXPECT_EQ(read.rows[y].size(), static_cast<std::size_t>(width));
    for (std::size_t x = 0; x < read.rows[y].size() && x < static_cast<std::size_t>(width); ++x) {
      const Cell& cell = read.rows[y][x];
      const Rgb fore = rgbOfCode(cell.fore.rgb()), back = rgbOfCode(cell.back.rgb());
      int ink = 0, paper = 0, other = 0;
      for (int py = 0; py < cellH; ++py) {
        for (int px = 0; px < CellW; ++px) {
          const Rgb got = image.at(static_cast<int>(x) * CellW + px, static_cast<int>(y) * cellH + py);
          if (near(got, fore, Tolerance)) ++ink;
          else if (near(got, back, Tolerance)) ++paper;
          else ++other;
        }
      }
      const bool full = cell.glyph == U'█', blank = cell.glyph == U' ' || cell.glyph == U'\u00A0';
      const bool right = other == 0 && (near(fore, back, 2 * Tolerance) || (full ? paper == 0 : blank ? ink == 0 : ink > 0 && paper > 0));
      if (!right && wrong++ < 8) {
        ADD_FAILURE() << "cell " << x + 1 << "," << y + 1 << " (U+" << std::hex << static_cast<unsigned>(cell.glyph)
                      << std::dec << ", ours " << show(fore) << " on " << show(back) << "): " << ink << " fore, "
                      << paper << " back, " << other << " other pixels";
      }
    }
  }
  return wrong;
}

TEST(Ansilove, DrawsTheScenesPiecesPixelForPixelInTheReadersColours) {
  if (!findProgram("ansilove")) {
    if (programsRequired()) FAIL() << "ansilove is not installed; tools/test-all installs it";
    GTEST_SKIP() << "ansilove is not installed (tools/test-all installs it)";
  }
  testing_support::TempDrive drive;
  for (const ScenePiece& p : scenePieces()) {
    if (!p.ansiloveReadsIt) continue;
    SCOPED_TRACE(p.name);
    EXPECT_EQ(convert::ansiArtInfo(p.bytes).cellHeight(), p.cellHeight);
    const auto image = drawnByAnsilove(drive, p.name, p.bytes, {"-S"});
    ASSERT_TRUE(image && image->width > 0) << "ansilove made no picture";
    EXPECT_EQ(wrongCells(*image, p.bytes, p.width), 0);
  }
}

// What --to ans writes, ansilove draws as the converter's pictures show
// it: the scene's pieces, an editor's art and IRC art.
TEST(Ansilove, DrawsWhatTheConverterWritesAsItsPicturesShowIt) {
  if (!findProgram("ansilove")) {
    if (programsRequired()) FAIL() << "ansilove is not installed; tools/test-all installs it";
    GTEST_SKIP() << "ansilove is not installed (tools/test-all installs it)";
  }
  testing_support::TempDrive drive;
  struct Input {
    std::string name, bytes;
    int width;
  };
  std::vector<Input> inputs;
  for (const ScenePiece& p : scenePieces()) inputs.push_back({p.name, p.bytes, p.width});
  {
    convert::Art art;
    art.width = 70, art.height = 15;
    Dice dice(3);
    for (int y = 1; y <= 15; ++y) {
      for (int x = 1; x <= 70; ++x) {
        const int codes[] = {219, 220, 223, 176, 177, 178, 'A', 'z', ' ', 196, 205, 186};
        art.cells.chr(x, y) = static_cast<std::int16_t>(codes[dice(12)]);
        art.cells.fore(x, y) = static_cast<std::int16_t>(dice(16));
        art.cells.back(x, y) = static_cast<std::int16_t>(dice(16));
      }
    }
    inputs.push_back({"pic.mrc", convert::toArtFile(art), 80});
  }
  inputs.push_back({"log.irc", "\x03" "4,7A\x03" "52B\x04" "00AA00C\r\n\x03" "1,0on white\x03" "12,2 blue\r\n", 80});
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.name);
    drive.write(in.name, in.bytes);
    const Converted r = runConvert({"--to", "ans", (drive.mirc() / in.name).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto image = drawnByAnsilove(drive, in.name + ".ans", r.out, {"-S"});
    ASSERT_TRUE(image && image->width > 0) << "ansilove made no picture";
    EXPECT_EQ(wrongCells(*image, r.out, in.width), 0);
  }
}

}  // namespace
}  // namespace ircpaint
