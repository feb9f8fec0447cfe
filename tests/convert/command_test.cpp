/*
 * Runs the converter through runConvert and judges it by its exit status, its standard output and
 * error, and the files it leaves behind. Inputs are either bytes written straight into the test
 * drive or art painted and saved by the editor's own SaveArt and ExportForPlay, so the converter
 * is held to what the editor writes. Success gives status 0, bad input or an unusable file 1, and
 * bad arguments 2. Messages are compared as text, often to the last byte, so a change of wording
 * in the converter needs the same change here. Tables of cases drive most tests, and SCOPED_TRACE
 * names the failing row.
 */
#include <filesystem>
#include <fstream>

#include "convert_support.h"

namespace ircpaint {
namespace {

using namespace convert_test;
namespace fs = std::filesystem;

class Command : public ConvertDrive {
 protected:
  // Leaves the file art.mrc in the drive as well as returning its bytes; some callers drop the
  // result and need only the file, so the name is part of the contract.
  std::string savedArt(int width, int height) {
    paintArt(width, height);
    SaveArt(path("art.mrc"));
    return run.drive.read("art.mrc");
  }
};

// Returns good text unchanged, so callers can go on to match its start. Other text gets a prefix
// in front, which makes a match at position 0 fail and still shows the text that was received.
std::string oneLine(const std::string& text) {
  return lineCount(text) == 1 && text.back() == '\n' ? text : "(not one line) " + text;
}

TEST_F(Command, BadInputIsOneLineNamingThePlaceAndLeavesNoOutput) {
  struct Case {
    const char* name;
    std::string file;
    // A std::string and not a char pointer, because some rows hold NUL bytes; those rows give the
    // length themselves or build the run of NULs by count.
    std::string bytes;
    std::string message;  // after "ircpaint-convert: <file>: "
  };
  // Items count from 1 through the whole art file, not per line. In the truncated row the size is
  // items 1 and 2, cell (1, 1) is 3 to 5, and 4 and 1 are items 6 and 7, so item 8, the character
  // of cell (2, 1), is the one not found. The SAUCE row has 7 letters and 121 spaces, a record of
  // 128 bytes after the end mark. Literals are split after \xFE because a following A would be
  // read as another hex digit.
  const Case cases[] = {
      {"empty art file", "a.mrc", "", "line 1, item 1: not an art file: it ends before the art width"},
      {"truncated in the cells", "a.mrc", " 2 1\r\n 0 15 32\r\n 4 1",
       "line 3, item 8: not an art file: it ends before the character of cell (2, 1)"},
      {"a size and NUL bytes", "a.mrc", " 1 1\r\n" + std::string(4096, '\0'),
       "line 2, item 4: not an art file: it ends before the back of cell (1, 1)"},
      {"width too large", "a.mrc", " 71 1\r\n", "line 1, item 1: the art width 71 lies outside 1..70"},
      {"width zero", "a.mrc", " 0 1\r\n", "line 1, item 1: the art width 0 lies outside 1..70"},
      {"height too large", "a.mrc", " 2 16\r\n", "line 1, item 2: the art height 16 lies outside 1..15"},
      {"negative height", "a.mrc", "1\r\n-3\r\n", "line 2, item 2: the art height -3 lies outside 1..15"},
      {"number overflow", "a.mrc", " 1 1\r\n 0 40000 32", "line 2, item 4: the back of cell (1, 1) lies outside -32768..32767"},
      {"type mark", "a.mrc", " 1 1\r\n 0 15 32768%", "line 2, item 5: the character of cell (1, 1) carries a type mark"},
      {"fore the screen cannot draw", "a.mrc", " 1 1 32 0 65", "line 1, item 3: the fore of cell (1, 1) 32 lies outside 0..31"},
      {"negative back", "a.mrc", " 1 1 0 -1 65", "line 1, item 4: the back of cell (1, 1) -1 lies outside 0..15"},
      {"character above 255", "a.mrc", " 1 1 0 1 256", "line 1, item 5: the character of cell (1, 1) 256 lies outside 0..255"},
      {"code 26 ends an art file", "a.mrc", " 1 1 0\x1a 1 65", "line 1, item 4: not an art file: it ends before the back of cell (1, 1)"},
      {"empty export", "a.txt", "", "line 1, cell 1: the file holds no art"},
      {"empty ANSI art", "a.ans", "", "line 1, byte 1: the file holds no art: it is empty"},
      {"ANSI art of a record alone", "a.ans", "\x1a" "SAUCE00" + std::string(121, ' '),
       "line 1, byte 1: the file holds no art: nothing comes before its end mark (^Z)"},
      {"a byte-order mark alone", "a.txt", "\xEF\xBB\xBF", "line 1, cell 1: the file holds no art"},
      {"UTF-16 cut in a character", "a.irc", std::string("\xFF\xFE" "A\0B", 5), "line 1, column 2: the UTF-16 text ends"},
      {"UTF-16 half a character", "a.irc", std::string("\xFF\xFE" "\x00\xD8" "A\0", 6), "line 1, column 1: the UTF-16 text has half"},
      {"art file with LF line ends", "a.mrc", " 2             1 \n 0             15            32 \n 4             1             65 \n",
       "line 2, item 6: the fore of cell (2, 1) 32 lies outside 0..31; the file's lines end in LF alone, not CR LF"
       " as the editor writes them, which is the likely cause"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from an empty folder; otherwise the file of an earlier row, such as a.mrc
    // before a.txt, would upset the exact listing checked below.
    fs::remove_all(run.drive.mirc());
    fs::create_directories(run.drive.mirc());
    run.drive.write(c.file, c.bytes);
    // The output exists beforehand, so the run can be seen to leave it alone: a failure must
    // neither empty nor replace it.
    run.drive.write("old.out", "old");
    const Converted r = runConvert({file(c.file), "-o", file("old.out")});
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 tests only the start of the text. Some rows therefore stop early, such
    // as "the UTF-16 text ends", and leave the rest of the message free.
    EXPECT_EQ(oneLine(r.err).rfind("ircpaint-convert: " + file(c.file) + ": " + c.message, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run.drive.read("old.out"), "old");
    EXPECT_EQ(folder(), (std::vector<std::string>{c.file, "old.out"})) << "no temporary file is left";
    // Without -o nothing reaches standard output either.
    EXPECT_EQ(runConvert({file(c.file)}).out, "");
  }
}

TEST_F(Command, FilesThatCannotBeReadOrWritten) {
  run.drive.write("a.mrc", " 1 1 0 15 65");
  // Lies in the drive's root, outside the folder that folder() lists, so it does not appear in the
  // listing at the end.
  const std::string other = (run.drive.root() / "b.irc").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before any run reads it.
  std::ofstream(other) << "b";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  // Rows whose message ends in a newline are matched whole: oneLine admits a single line, so
  // nothing can follow. The others leave the end open after the system's error text.
  const Case cases[] = {
      {"missing input", {file("none.mrc")}, file("none.mrc") + ": cannot open: No such file or directory"},
      {"input is a folder", {"--from", "mrc", run.drive.mirc().string()}, run.drive.mirc().string() + ": cannot read: Is a directory"},
      {"output folder missing", {file("a.mrc"), "-o", file("no/where.irc")}, file("no/where.irc") + ": cannot write: No such file or directory"},
      // One line for all the inputs, naming the folder.
      {"output into a folder that is missing", {file("a.mrc"), other, "-o", file("no/")},
       file("no/") + ": cannot write: the folder does not exist\n"},
      {"output into a folder that is a file", {file("a.mrc"), "-o", file("a.mrc/")},
       file("a.mrc/") + ": cannot write: it is not a folder\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = runConvert(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(oneLine(r.err).rfind("ircpaint-convert: " + c.message, 0), 0u) << r.err;
  }
  // The folder is not cleared between the rows, so this one listing covers them all: no run left
  // an output or a temporary file.
  EXPECT_EQ(folder(), std::vector<std::string>{"a.mrc"});
}

TEST_F(Command, BadUsageEndsWithStatusTwo) {
  // A valid picture of one cell, so a refusal comes from the arguments and not from the file.
  run.drive.write("a.mrc", " 1 1 0 15 65");
  run.drive.write("a.art", " 1 1 0 15 65");
  // Some rows fail for what an option takes as its value: in "-o a.mrc" the path becomes the
  // output and no input remains. "12x" catches a number reader that stops at the first bad
  // character. The crop 1x1+0+0 is well formed and fits the art, so that row is refused for its
  // pairing with html.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", file("a.mrc")},
      {"--to", "pdf", file("a.mrc")},
      {"--to"},
      {"--from", "gif", file("a.mrc")},
      {"--line-budget", "0", file("a.mrc")},
      {"--line-budget", "12x", file("a.mrc")},
      {"--line-budget=-5", file("a.mrc")},
      {"--encoding", "ebcdic", file("a.mrc")},
      {"--ansi-colours", "8", file("a.mrc")},
      {"--default-colours", "1", file("a.mrc")},
      {"--default-colours", "1,100", file("a.mrc")},
      {"--crop", "70x15", file("a.mrc")},
      {"--crop", "0x15+0+0", file("a.mrc")},
      {"--crop", "70x15+0+0", file("a.mrc")},
      {"--to", "html", "--crop", "1x1+0+0", file("a.mrc")},
      {"--colours", "vga", file("a.mrc")},
      {"--colours", file("a.mrc")},
      {"-o", file("a.mrc")},
      {file("a.mrc"), file("a.mrc")},
      {"-"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    // Standard input holds valid art in every row, so the lone "-" is not refused for being empty:
    // nothing there tells which format to read.
    const Converted r = runConvert(args, " 1 1 0 15 65");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(oneLine(r.err).rfind("ircpaint-convert: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Command, HelpAndVersion) {
  const Converted help = runConvert({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: ircpaint-convert"), std::string::npos);
  EXPECT_NE(help.out.find("light red and light magenta both as 13"), std::string::npos)
      << "says that the export sends 12 and 13 alike";
  EXPECT_NE(help.out.find("--colours pc|export|screen"), std::string::npos);
  EXPECT_NE(help.out.find("PC-to-IRC table (black 1,"), std::string::npos);
  // The short and long forms the man page gives.
  for (const char* form : {"  -o OUT, --output OUT\n", "  -h, --help ", "OUT's extension gives the target",
                           "OUT may not be INPUT itself"}) {
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  }
  // Comparing the whole text carries the checks above over to the short form.
  EXPECT_EQ(runConvert({"-h"}).out, help.out);
  const Converted version = runConvert({"--version"});
  EXPECT_EQ(version.status, 0);
  // Only the start is matched, so a new version number does not break the test.
  EXPECT_EQ(version.out.rfind("ircpaint-convert ", 0), 0u);
}

// One warning for all the lines over the budget: how many, the first and
// its cells past the budget, the longest, and the clients it is about.
TEST_F(Command, TheLinesOverTheBudgetAreWarnedAboutInOneLine) {
  // Neighbouring cells differ in both colours, so every cell carries a full
  // code: 70 x at least 7 bytes.
  savedArt(MaxArtWidth, MaxArtHeight);
  const Converted r = runConvert({file("art.mrc"), "-o", file("art.irc")});
  EXPECT_EQ(r.status, 0);
  const std::string irc = run.drive.read("art.irc");
  // Measures the rows from the written file, without their newline, to get the numbers the warning
  // must quote. The colours come from the painted art, so the lengths are not fixed here.
  std::size_t from = 0, first = 0, longest = 0;
  for (int y = 1; y <= 15; ++y) {
    const std::size_t at = irc.find('\n', from);
    const std::size_t length = at - from;
    // Each row has to pass the budget of 340 for the warning to count 15 lines; 70 cells of at
    // least 7 bytes give 490.
    EXPECT_GT(length, 340u);
    if (y == 1) first = length;
    longest = std::max(longest, length);
    from = at + 1;
  }
  const std::string clients =
      ". irssi and WeeChat send a message of more than about 350 to 410 bytes (510 less the sender's and the"
      " channel's names) as two, which breaks the art\n";
  // Stops before the number of cells past the budget, which is not worked out here; the next check
  // picks the sentence up after that number.
  const std::string start = "ircpaint-convert: warning: " + file("art.mrc") +
                            ": 15 lines are longer than the line budget of 340 bytes: the first line 1, " +
                            std::to_string(first) + " bytes, its last ";
  EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" cells past the budget; the longest " + std::to_string(longest) + " bytes" + clients),
            std::string::npos)
      << r.err;
  EXPECT_EQ(lineCount(r.err), 1u);

  // A cell needs at most 6 bytes of colour code and 3 of UTF-8 glyph, about 630 for a row of 70,
  // so a budget of 1000 is never passed.
  EXPECT_EQ(runConvert({file("art.mrc"), "--line-budget", "1000"}).err, "");
  EXPECT_EQ(lineCount(runConvert({file("art.mrc"), "--line-budget=10"}).err), 1u);
  EXPECT_EQ(runConvert({file("art.mrc"), "--to", "ansi"}).err, "") << "the budget is for IRC lines";

  // "\x03" "4,2" and ten cells: the cells 7 to 10 end past 10 bytes.
  run.drive.write("row.txt", "\x03" "4,2AAAAAAAAAA\r\n");
  // The code takes 4 bytes and the ten letters 10, which makes 14. Cell 6 ends at byte 10, just
  // within the budget, so 4 cells lie past it.
  EXPECT_EQ(runConvert({file("row.txt"), "--line-budget", "10"}).err,
            "ircpaint-convert: warning: " + file("row.txt") +
                ": 1 line is longer than the line budget of 10 bytes: line 1, 14 bytes, its last 4 cells past the"
                " budget" + clients);
  run.drive.write("one.txt", "\x03" "4,2AAAAAAA\r\n");
  // One letter past the limit: 4 bytes of code and 7 letters make 11. This holds the singular "1
  // cell" in the message.
  EXPECT_EQ(runConvert({file("one.txt"), "--line-budget", "10"}).err,
            "ircpaint-convert: warning: " + file("one.txt") +
                ": 1 line is longer than the line budget of 10 bytes: line 1, 11 bytes, its last 1 cell past the"
                " budget" + clients);
  // Only the closing code past it: no cells are named.
  run.drive.write("blanks.txt", "\x03" "4,2AAAAAA \r\n");
  // Code, six letters and the coloured space come to 11 bytes, exactly the budget, and the closing
  // code is the twelfth. The line is too long although no cell is.
  EXPECT_EQ(runConvert({file("blanks.txt"), "--line-budget", "11"}).err,
            "ircpaint-convert: warning: " + file("blanks.txt") +
                ": 1 line is longer than the line budget of 11 bytes: line 1, 12 bytes" + clients);
}

// Each warning is a sentence that says what was done and why.
TEST_F(Command, WarningsSayWhatWasDoneAndWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    std::string warning;  // after "ircpaint-convert: warning: <file>: "
  };
  // The first line of the mixed rows is valid UTF-8 (C3 A9), so it is not counted and the first
  // line named is 2. Where no line is UTF-8 the message speaks of the text as a whole. The rows
  // with control codes give their length because of the NUL: the 5 bytes of "three" hold one code
  // that is named and 2 others.
  const Case cases[] = {
      {"one line in CP1252", "caf\xC3\xA9\r\ncaf\xE9\r\n", {},
       "1 line is not UTF-8 and was read as CP1252, as mIRC reads it (the first line 2; --encoding names another)"},
      {"two lines in CP1252", "caf\xC3\xA9\r\ncaf\xE9\r\nna\xEFve\r\n", {},
       "2 lines are not UTF-8 and were read as CP1252, as mIRC reads them (the first line 2; --encoding names another)"},
      {"two lines in CP437", "caf\xC3\xA9\r\n\xDB\xDB\xB1\r\n\xB2 \xDF\r\n", {},
       "2 lines are not UTF-8 and were read as CP437, as most of their high bytes are blocks and shades there (the "
       "first line 2; --encoding names another)"},
      {"all of it in CP437", "\xDB\xDB\xB1\r\n", {},
       "the text is not UTF-8 and was read as CP437, as most of its high bytes are blocks and shades there (--encoding "
       "names another)"},
      {"a NUL byte", std::string("a\0b", 3), {}, "line 1, column 2: control code 0, which no client shows, is left out"},
      {"two", std::string("a\0b\x01", 4), {},
       "line 1, column 2: control code 0, which no client shows, is left out, and so is 1 other such code"},
      {"three", std::string("a\0b\x01\x01", 5), {},
       "line 1, column 2: control code 0, which no client shows, is left out, and so are 2 other such codes"},
      {"the euro sign in an art file", "5 \xE2\x82\xAC\r\n", {"--to", "mrc"},
       "glyphs with no code in code page 437 are written as ? (the first U+20AC \xE2\x82\xAC)"},
      {"a joining mark in an art file", "e\xCC\x81\r\n", {"--to", "mrc"},
       "joining marks are left out: code page 437 has none (the first U+0301)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.drive.write("art.irc", c.bytes);
    // The output name has no extension and so picks no target; rows that want an art file add
    // --to.
    std::vector<std::string> args = {file("art.irc"), "-o", file("out")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Converted r = runConvert(args);
    EXPECT_EQ(r.status, 0);
    // Equality on the whole text also proves that no second warning was given.
    EXPECT_EQ(r.err, "ircpaint-convert: warning: " + file("art.irc") + ": " + c.warning + "\n");
  }
}

// Standard output takes the result as the rows come: the same bytes and
// the same warnings as a file written whole, however many parts it takes.
TEST_F(Command, StandardOutputTakesTheRowsAsTheyComeAndTellsTheSameSizes) {
  run.drive.write("big.irc", manyPartsArt());
  for (const std::string target : {"irc", "ansi", "html", "svg"}) {
    SCOPED_TRACE(target);
    const Converted streamed = runConvert({"--to", target, file("big.irc")});
    ASSERT_EQ(streamed.status, 0);
    // Guards the comparison below: an output that fitted in one part would match without showing
    // that the parts join correctly. The bound is 131072 bytes.
    ASSERT_GT(streamed.out.size(), 1u << 17) << "the output must take several parts";
    const Converted whole = runConvert({"--to", target, file("big.irc"), "-o", file("big.out")});
    ASSERT_EQ(whole.status, 0);
    EXPECT_EQ(streamed.out, run.drive.read("big.out"));
    // Warnings name the input and not the output, so the two runs can be compared byte for byte.
    EXPECT_EQ(streamed.err, whole.err);
  }
}

TEST_F(Command, ChoosesTheReaderByExtensionOrByFrom) {
  const std::string art = savedArt(5, 2);
  // The key has to be typed before ExportForPlay is called, as the test gets no turn again until
  // the call returns.
  run.terminal.type("k");
  ExportForPlay(path("art.txt"));
  // The same bytes under a name in capitals and under an extension that names no format: the first
  // must still be recognised, the second needs --from.
  run.drive.write("ART.MRC", art);
  run.drive.write("art.dat", art);
  const std::string want = runConvert({file("art.mrc")}).out;
  // Without this, runs that all failed with empty output would count as equal below.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(runConvert({file("ART.MRC")}).out, want);
  EXPECT_EQ(runConvert({"--from", "mrc", file("art.dat")}).out, want);
  EXPECT_EQ(runConvert({"--from=mrc", "-"}, art).out, want);
  // The export is IRC text in its own codes, which --colours export gives
  // an art file too; the option leaves an export as it is.
  const std::string exported = runConvert({"--colours", "export", file("art.mrc")}).out;
  // Shows that the two colour tables differ on this very art; if they did not, the comparisons
  // that follow could not tell which one was used.
  EXPECT_NE(exported, want);
  EXPECT_EQ(runConvert({file("art.txt")}).out, exported);
  EXPECT_EQ(runConvert({"--colours", "screen", file("art.txt")}).out, exported);
  EXPECT_EQ(runConvert({"--from", "txt", "-"}, run.drive.read("art.txt")).out, exported);
  // An art file read as an export is only text: it converts, differently.
  EXPECT_NE(runConvert({"--from", "txt", file("art.mrc")}).out, want);

  // UTF-8 by a guess and by --from irc, code-page-437 bytes by --from txt.
  const std::string utf8 = "\x03" "4,2\u2665\r\n";
  run.drive.write("heart.irc", utf8);
  // The expected cell is fore 12, back 1, since IRC 2 is the editor's blue 1, and character 3, the
  // heart's place in code page 437.
  const Converted heart = runConvert({"--to", "mrc", file("heart.irc")});
  // IRC 4 is red, the editor's light red 12.
  EXPECT_NE(heart.out.find(" 12            1             3 \r\n"), std::string::npos) << heart.out;
  // Read byte by byte, the heart is three characters, E2 99 A5, and E2 is 226.
  const Converted latin = runConvert({"--from", "txt", "--to", "mrc", file("heart.irc")});
  EXPECT_NE(latin.out.find(" 226 \r\n"), std::string::npos) << "the first byte of the glyph, as code 226";
  // Bytes that are no UTF-8 are CP1252 unless --encoding utf-8 says so.
  EXPECT_EQ(runConvert({"--from", "irc", "-"}, "AB\xFF\r\n").out, "AB\u00FF\n");
  // FF cannot occur in UTF-8. A and B take columns 1 and 2, so the error names column 3, and input
  // without a path is called "standard input".
  const Converted bad = runConvert({"--from", "irc", "--encoding", "utf-8", "-"}, "AB\xFF\r\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "ircpaint-convert: standard input: line 1, column 3: the bytes are no UTF-8\n");
}

TEST_F(Command, WritesOutputWholeAndReplacesAnOldFile) {
  savedArt(3, 2);
  // Long old content: a run that wrote over the start without replacing the file would leave a
  // tail of x and fail the comparison below.
  run.drive.write("out.svg", std::string(100000, 'x'));
  const Converted r = runConvert({"--to", "svg", "-o", file("out.svg"), file("art.mrc")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(run.drive.read("out.svg"), runConvert({"--to", "svg", file("art.mrc")}).out);
  EXPECT_EQ(folder(), (std::vector<std::string>{"art.mrc", "out.svg"}));
  // Shows which mode a new file gets under the current umask, so none is fixed in the test. It is
  // created after the folder listing above, which would otherwise include it.
  run.drive.write("plain.txt", "");
  EXPECT_EQ(fs::status(file("out.svg")).permissions(), fs::status(file("plain.txt")).permissions())
      << "an ordinary file's mode, not the temporary's private one";
}

// The colours of an art file in the channel, for every fore on every back,
// as --colours asks; each against the test's own tables.
TEST_F(Command, ColoursOfAnArtFileByTheOption) {
  convert::Art pairs = everyPairArt('A');
  // SaveArt and ExportForPlay take only a path and work from the editor's globals, so the picture
  // is copied there first. Coordinates count from 1.
  artWidth = pairs.width;
  artHeight = pairs.height;
  for (int y = 1; y <= pairs.height; ++y) {
    for (int x = 1; x <= pairs.width; ++x) {
      canvas.fore(x, y) = pairs.cells.fore(x, y);
      canvas.back(x, y) = pairs.cells.back(x, y);
      canvas.chr(x, y) = pairs.cells.chr(x, y);
    }
  }
  SaveArt(path("pairs.mrc"));
  run.terminal.type("k");
  ExportForPlay(path("pairs.txt"));
  const auto exported = parseIrc(run.drive.read("pairs.txt"));

  struct Case {
    std::vector<std::string> options;
    int (*fore)(int);
    int (*back)(int);
  };
  // No option must equal "pc", and "Screen" shows that the value ignores case. The screen mode
  // drops the high bit of the background only: back 12 becomes 12 & 7 = 4 before the table is
  // used, while the fore keeps all its colours.
  const Case cases[] = {
      {{}, [](int f) { return IrcOfPc[f]; }, [](int b) { return IrcOfPc[b]; }},
      {{"--colours", "pc"}, [](int f) { return IrcOfPc[f]; }, [](int b) { return IrcOfPc[b]; }},
      {{"--colours=export"}, [](int f) { return ExportIrcOfPc[f]; }, [](int b) { return ExportIrcOfPc[b]; }},
      {{"--colours", "Screen"}, [](int f) { return IrcOfPc[f]; }, [](int b) { return IrcOfPc[b & 7]; }},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    // The input goes last, because the end of the loop swaps it through args.back().
    args.push_back(file("pairs.mrc"));
    SCOPED_TRACE(::testing::PrintToString(args));
    const Converted r = runConvert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = parseIrc(r.out);
    // The sizes are asserted, not just expected, since the loops index by them and would run past
    // the end of a shorter result.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(PairRows));
    for (int y = 1; y <= PairRows; ++y) {
      const auto& line = lines[static_cast<std::size_t>(y - 1)];
      ASSERT_EQ(line.size(), static_cast<std::size_t>(PairColumns));
      for (int x = 1; x <= PairColumns; ++x) {
        const IrcCell& got = line[static_cast<std::size_t>(x - 1)];
        const IrcCell want{c.fore(pairFore(x, y)), c.back(pairBack(x, y)), U'A'};
        EXPECT_EQ(got, want) << "cell " << x << "," << y << ": " << shown(got) << " for " << shown(want);
        // Ties the test's own table to what the editor really exported. The row is recognised by
        // the exact spelling of its option, so respelling it in the table as two arguments would
        // silently skip this check.
        if (c.options == std::vector<std::string>{"--colours=export"}) {
          EXPECT_EQ(got, exported[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)])
              << "the export's cell " << x << "," << y;
        }
      }
    }
    // An export is IRC text: its codes stay whatever the option says.
    args.back() = file("pairs.txt");
    EXPECT_EQ(parseIrc(runConvert(args).out), exported);
  }

  // Into an art file: as painted, the screen's backgrounds, or the colours
  // the export reads back as (light red as light magenta, as the export
  // sends both).
  for (const char* colours : {"pc", "screen", "export"}) {
    SCOPED_TRACE(colours);
    const Converted r = runConvert({"--to", "mrc", "--colours", colours, file("pairs.mrc")});
    ASSERT_EQ(r.status, 0) << r.err;
    convert::Art back = convert::readArtFile(r.out);
    for (int y = 1; y <= PairRows; ++y) {
      for (int x = 1; x <= PairColumns; ++x) {
        const int f = pairFore(x, y), b = pairBack(x, y);
        // Turned into a string so that == compares the letters; on the bare pointers it would
        // compare addresses.
        const std::string mode = colours;
        const int wantFore = mode == "export" && f == 12 ? 13 : f;
        // A back of 12, for example, stays 12 with pc, becomes 4 with screen and 13 with export.
        const int wantBack = mode == "screen" ? b & 7 : mode == "export" && b == 12 ? 13 : b;
        EXPECT_EQ(back.cells.fore(x, y), wantFore) << x << "," << y;
        EXPECT_EQ(back.cells.back(x, y), wantBack) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(runConvert({"--to", "mrc", file("pairs.mrc")}).out, run.drive.read("pairs.mrc"))
      << "an art file into an art file is the same file";
}

// Blink: an art file keeps it; the channel's colours drop it, and only the
// screen's say so, once.
TEST_F(Command, BlinkOfAnArtFile) {
  // A picture of 2 by 1. Blink adds 16 to the fore: 20 is colour 4 and 21 is colour 5, both
  // blinking, on backs 9 and 1.
  run.drive.write("blink.mrc", " 2 1 20 9 66 21 1 67\r\n");
  const Converted pc = runConvert({file("blink.mrc")});
  // Without blink, fore 4 and 5 become IRC 5 and 6, and backs 9 and 1 become 12 and 2.
  EXPECT_EQ(parseIrc(pc.out), (std::vector<std::vector<IrcCell>>{{{5, 12, U'B'}, {6, 2, U'C'}}}));
  EXPECT_EQ(pc.err, "");
  const Converted screen = runConvert({"--colours", "screen", file("blink.mrc")});
  // The screen's back is 9 & 7 = 1, so both cells now stand on IRC 2.
  EXPECT_EQ(parseIrc(screen.out), (std::vector<std::vector<IrcCell>>{{{5, 2, U'B'}, {6, 2, U'C'}}}));
  EXPECT_EQ(screen.err, "ircpaint-convert: warning: " + file("blink.mrc") +
                            ": blinking cells show without blinking: only an art file keeps blink\n");
  const Converted kept = runConvert({"--to", "mrc", "--colours", "screen", file("blink.mrc")});
  convert::Art art = convert::readArtFile(kept.out);
  // The fore keeps its 16 while the back is still reduced from 9 to 1: the screen option changes
  // only backgrounds here, and as no blink is lost there is no warning.
  EXPECT_EQ(art.cells.fore(1, 1), 20);
  EXPECT_EQ(art.cells.back(1, 1), 1);
  EXPECT_EQ(kept.err, "");
}

}  // namespace
}  // namespace ircpaint
