#include <random>

#include "convert_support.h"
#include "pc/cp437.h"

namespace ircpaint {
namespace {

using convert::Art;
using namespace convert_test;

// IRC text as the editor's art that --to mrc makes of it.
Art readExport(const std::string& bytes) {
  const Converted r = runConvert({"--to", "mrc", "--from", "irc", "-"}, bytes);
  if (r.status != 0) throw std::runtime_error(r.err);
  return convert::readArtFile(r.out);
}

class RoundTrip : public FilesTest {
 protected:
  std::string savedArt() {
    SaveArt(path("art.mrc"));
    return run.drive.read("art.mrc");
  }
  std::string exportedArt() {
    run.terminal.type("k");
    ExportForPlay(path("art.txt"));
    return run.drive.read("art.txt");
  }

  // A random art on the editor's canvas; codes listed in `avoid` are never
  // used as characters.
  void randomArt(std::mt19937& rng, const std::string& avoid = "") {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    artWidth = static_cast<std::int16_t>(pick(1, MaxArtWidth));
    artHeight = static_cast<std::int16_t>(pick(1, MaxArtHeight));
    for (int y = 1; y <= artHeight; ++y) {
      for (int x = 1; x <= artWidth; ++x) {
        canvas.fore(x, y) = static_cast<std::int16_t>(pick(0, 31));
        canvas.back(x, y) = static_cast<std::int16_t>(pick(0, 15));
        int ch;
        do ch = pick(0, 255);
        while (avoid.find(static_cast<char>(ch)) != std::string::npos);
        canvas.chr(x, y) = static_cast<std::int16_t>(ch);
      }
    }
  }

  // The IRC text shows every cell of the canvas: its glyph and its colours
  // by the editor's map.
  void expectIrcShowsCanvas(const std::string& irc) {
    const auto lines = parseIrc(irc);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(artHeight));
    for (int y = 1; y <= artHeight; ++y) {
      const auto& line = lines[static_cast<std::size_t>(y - 1)];
      ASSERT_EQ(line.size(), static_cast<std::size_t>(artWidth)) << "row " << y;
      for (int x = 1; x <= artWidth; ++x) {
        const IrcCell want{ircOfFore(canvas.fore(x, y)), ircOfBack(canvas.back(x, y)),
                           pc::cp437ToUnicode(static_cast<std::uint8_t>(canvas.chr(x, y)))};
        const IrcCell& got = line[static_cast<std::size_t>(x - 1)];
        ASSERT_TRUE(showsAs(got, want)) << "cell " << x << "," << y << ": " << shown(got) << " for " << shown(want);
      }
    }
  }
};

TEST_F(RoundTrip, ArtFileToIrcKeepsEveryCell) {
  std::mt19937 rng(20240601);
  for (int i = 0; i < 40; ++i) {
    randomArt(rng);
    const Art art = convert::readArtFile(savedArt());
    ASSERT_EQ(art.width, artWidth);
    ASSERT_EQ(art.height, artHeight);
    const std::string irc = convert::toIrc(art);
    SCOPED_TRACE(i);
    expectIrcShowsCanvas(irc);
  }
}

// Every code comes back, Ctrl+C (♥) and Ctrl+O (☼) too, read by the
// export's own layout; also once the export's CR LF became LF.
TEST_F(RoundTrip, EditorExportReadsAsTheArtFileItCameFrom) {
  std::mt19937 rng(7);
  for (int i = 0; i < 60; ++i) {
    randomArt(rng, i % 3 == 0 ? std::string() : std::string("\x0a\x0d", 2));
    if (i % 4 == 1) {
      // Mostly the codes a client acts on, digits and commas.
      for (int y = 1; y <= artHeight; ++y)
        for (int x = 1; x <= artWidth; ++x) canvas.chr(x, y) = static_cast<unsigned char>("\x03\x0f,15\r\n"[(x * 7 + y) % 7]);
    }
    const Art fromArt = convert::readArtFile(savedArt());
    const std::string exported = exportedArt();
    std::string lfOnly;
    for (std::size_t k = 0; k < exported.size(); ++k) {
      if (!(exported[k] == '\r' && k + 1 < exported.size() && exported[k + 1] == '\n')) lfOnly += exported[k];
    }
    for (const std::string& bytes : {exported, lfOnly}) {
      const Art fromExport = readExport(bytes);
      SCOPED_TRACE(::testing::Message() << i << (bytes == exported ? " CR LF" : " LF"));
      ASSERT_EQ(fromExport.width, fromArt.width);
      ASSERT_EQ(fromExport.height, fromArt.height);
      Art a = fromArt, e = fromExport;
      for (int y = 1; y <= a.height; ++y) {
        for (int x = 1; x <= a.width; ++x) {
          // Code 0 shows as a blank, and comes back as one.
          ASSERT_EQ(e.cells.chr(x, y), a.cells.chr(x, y) == 0 ? 32 : a.cells.chr(x, y)) << x << "," << y;
          ASSERT_EQ(exportIrcOfFore(e.cells.fore(x, y)), exportIrcOfFore(a.cells.fore(x, y))) << x << "," << y;
          ASSERT_EQ(exportIrcOfBack(e.cells.back(x, y)), exportIrcOfBack(a.cells.back(x, y))) << x << "," << y;
        }
      }
      ASSERT_EQ(convert::toIrcAsExported(e), convert::toIrcAsExported(a));
    }
  }
}

TEST_F(RoundTrip, ExportCellsHoldingColourCodesComeBackWhole) {
  // ^C1,0 A ^O ^C1,0 ^C ^O: two cells, the second a ♥; then a ☼ on IRC 15
  // and a 5 on IRC 1.
  Art art = readExport("\x03" "1,0A\x0F\x03" "1,0\x03\x0F\x03" "12,15\x0F\x0F\x03" "1,15\x0F\r\n");
  ASSERT_EQ(art.width, 4);
  const int codes[] = {'A', 3, 15, '5'};
  const int backs[] = {15, 15, 8, 0};  // IRC 0, 0, 15, 1
  for (int x = 1; x <= 4; ++x) {
    EXPECT_EQ(art.cells.chr(x, 1), codes[x - 1]) << x;
    EXPECT_EQ(art.cells.back(x, 1), backs[x - 1]) << x;
  }
  // Text that leaves the layout anywhere is read by the clients' rules.
  const Art text = readExport("\x03" "1,0A\x0F\x03" "1,0BC\x0F\r\n");
  EXPECT_EQ(text.width, 3);
}

// Art into IRC text and back into an art file: the IRC text of that art file
// is the same, on random art; the art file is as the editor saves it.
TEST_F(RoundTrip, IrcTextToArtFileAndBackGivesTheSameIrcText) {
  std::mt19937 rng(1515);
  for (int i = 0; i < 60; ++i) {
    randomArt(rng);
    const std::string saved = savedArt();
    const std::string irc = convert::toIrc(convert::readArtFile(saved));
    SCOPED_TRACE(i);
    const Converted mrc = runConvert({"--to", "mrc", "--from", "irc", "-"}, irc);
    ASSERT_EQ(mrc.status, 0) << mrc.err;
    EXPECT_EQ(runConvert({"--from", "mrc", "-"}, mrc.out).out, irc);
    // The art file loads in the editor as the cells the IRC text shows.
    run.drive.write("back.mrc", mrc.out);
    LoadArt(path("back.mrc"));
    EXPECT_EQ(savedArt(), mrc.out) << "byte for byte as the editor saves it";
    expectIrcShowsCanvas(irc);
  }
}

TEST_F(RoundTrip, ExportColoursReadBackAsTheEditorDrawsThem) {
  // Every colour pair once, on one row per background.
  artWidth = 16;
  artHeight = 15;
  for (int y = 1; y <= 15; ++y) {
    for (int x = 1; x <= 16; ++x) {
      canvas.fore(x, y) = static_cast<std::int16_t>(x - 1);
      canvas.back(x, y) = static_cast<std::int16_t>(y);
      canvas.chr(x, y) = '5';
    }
  }
  Art art = readExport(exportedArt());
  for (int y = 1; y <= 15; ++y) {
    for (int x = 1; x <= 16; ++x) {
      // 12 and 13 share IRC 13, which reads back as 13.
      const int fore = x - 1 == 12 ? 13 : x - 1;
      const int back = y == 12 ? 13 : y;
      EXPECT_EQ(art.cells.fore(x, y), fore) << x << "," << y;
      EXPECT_EQ(art.cells.back(x, y), back) << x << "," << y;
      EXPECT_EQ(art.cells.chr(x, y), '5');
    }
  }
}

TEST_F(RoundTrip, IrcBytesAtCodesAndDigits) {
  struct Cell {
    std::int16_t fore, back, ch;
  };
  struct Case {
    const char* name;
    std::vector<Cell> cells;
    std::string irc;
  };
  const Case cases[] = {
      {"blank cell shows only its background, a code after it", {{0, 15, ' '}}, "\x03" "1,0 \x0F"},
      {"one-digit codes before a letter", {{4, 1, 'A'}}, "\x03" "5,2A"},
      {"two-digit background before a digit", {{0, 1, '7'}}, "\x03" "1,027"},
      {"colours 10..15", {{3, 8, '1'}, {11, 7, '2'}, {9, 14, '3'}}, "\x03" "10,141\x03" "11,152\x03" "12,083"},
      {"light red and magenta apart", {{12, 0, 'a'}, {13, 0, 'b'}}, "\x03" "4,1a\x03" "13b"},
      {"same colours, no code", {{4, 1, '1'}, {4, 1, '2'}, {4, 1, '3'}}, "\x03" "5,02123"},
      {"fore change alone, padded before a digit", {{4, 1, 'A'}, {2, 1, '9'}}, "\x03" "5,2A\x03" "039"},
      {"fore alone before a comma and a letter", {{4, 1, 'A'}, {2, 1, ','}, {2, 1, 'x'}}, "\x03" "5,2A\x03" "3,x"},
      {"comma and digit after a fore change", {{4, 1, 'A'}, {2, 1, ','}, {2, 1, '5'}}, "\x03" "5,2A\x03" "3,2,5"},
      {"back change", {{4, 1, 'A'}, {4, 2, 'B'}}, "\x03" "5,2A\x03" "5,3B"},
      {"blinking fore as its colour", {{20, 9, 'B'}}, "\x03" "5,12B"},
      {"a blank takes the next fore early", {{4, 1, 'A'}, {2, 3, ' '}, {2, 3, 'B'}}, "\x03" "5,2A\x03" "3,10 B"},
      {"a full block keeps the back for later", {{4, 1, 'A'}, {2, 3, 219}, {4, 1, 'B'}}, "\x03" "5,2A\x03" "3\u2588\x03" "5B"},
      {"a full block first needs no background", {{2, 3, 219}, {2, 3, 219}}, "\x03" "3\u2588\u2588"},
      {"controls as glyphs", {{0, 15, 0}, {0, 15, 3}, {0, 15, 15}, {0, 15, 13}, {0, 15, 255}},
       "\x03" "1,0 \u2665\u263C\u266A\u00A0"},
      {"blocks", {{0, 15, 219}, {0, 15, 176}}, "\x03" "1,0\u2588\u2591"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Art art;
    art.width = static_cast<std::int16_t>(c.cells.size());
    art.height = 1;
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      const int x = static_cast<int>(i) + 1;
      art.cells.fore(x, 1) = c.cells[i].fore;
      art.cells.back(x, 1) = c.cells[i].back;
      art.cells.chr(x, 1) = c.cells[i].ch;
    }
    EXPECT_EQ(convert::toIrc(art), c.irc + "\n");
  }
}

}  // namespace
}  // namespace ircpaint
