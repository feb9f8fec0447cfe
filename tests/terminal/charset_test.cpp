/*
 * Checks both directions of a terminal character set that is not UTF-8: screen codes turned into
 * bytes, and typed bytes turned back into keys. Most tests build a CharsetLookup by hand, let
 * chooseCharset make a Charset from it, and pass that to a KeyDecoder or a VtRenderer, so they
 * need no installed locale. The last two go through localeCharset instead, which depends on the
 * process environment, so they change variables and put them back. Decoder and renderer both keep
 * state between calls, so the order of pushes and frames within a test matters.
 */
#include "terminal/charset.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/vt_render.h"
#include "support/latin1_locale.h"

namespace {

using ircpaint::terminal::Charset;
using ircpaint::terminal::CharsetLookup;
using ircpaint::terminal::Key;
using ircpaint::terminal::KeyDecoder;
using ircpaint::terminal::ShownGlyph;
using Ms = std::chrono::milliseconds;

// Latin-1 as a locale reports it: its own characters 0xA0..0xFF, and a few
// nearest ones as glibc transliterates them.
CharsetLookup latin1() {
  CharsetLookup l;
  // In this range the character number is the byte itself, so U+00E9 gives "\xE9". ASCII gets
  // nullopt here and in the nearest lookup too, so 'A' coming out as "A" shows that chooseCharset
  // does not depend on the lookup for it.
  l.exact = [](char32_t c) -> std::optional<std::string> {
    if (c >= 0xA0 && c <= 0xFF) return std::string(1, static_cast<char>(c));
    return std::nullopt;
  };
  l.nearest = [](char32_t c) -> std::optional<std::string> {
    static const std::map<char32_t, std::string> near{{0x2022, "o"}, {0x0192, "f"}, {0x207F, "n"}};
    if (auto it = near.find(c); it != near.end()) return it->second;
    return std::nullopt;
  };
  return l;
}

ShownGlyph text(std::string bytes) { return {std::move(bytes), false}; }
// The true flag marks a byte that means a line only while the terminal's line set is selected: 'q'
// is then a horizontal line, not a letter.
ShownGlyph line(char c) { return {std::string(1, c), true}; }

TEST(Charset, ChoosesEachGlyphOfLatin1) {
  const Charset set = ircpaint::terminal::chooseCharset(latin1());
  struct Case {
    int code;
    ShownGlyph glyph;
    const char* why;
  };
  const Case cases[] = {
      {'A', text("A"), "ASCII as itself"},
      {' ', text(" "), "ASCII as itself"},
      {0, text(" "), "a blank"},
      {255, text(" "), "a blank"},
      {201, line('l'), "double frame corners as the line set's single ones"},
      {187, line('k'), ""},
      {200, line('m'), ""},
      {188, line('j'), ""},
      {205, line('q'), "double lines as single ones"},
      {186, line('x'), ""},
      {196, line('q'), "single lines"},
      {179, line('x'), ""},
      {197, line('n'), "crossings"},
      {206, line('n'), ""},
      {204, line('t'), "tees"},
      {185, line('u'), ""},
      {203, line('w'), ""},
      {202, line('v'), ""},
      {213, line('l'), "mixed corners"},
      {176, line('a'), "shades as the checkerboard"},
      {177, line('a'), ""},
      {178, line('a'), ""},
      {130, text("\xE9"), "latin-1's own characters"},
      {225, text("\xDF"), ""},
      {156, text("\xA3"), "the locale's own pound before the line set's"},
      {248, text("\xB0"), "the locale's own degree sign"},
      {227, line('{'), "pi only the line set has"},
      {242, line('z'), ""},
      {243, line('y'), ""},
      {4, line('`'), "the diamond"},
      {7, text("o"), "the nearest character"},
      {159, text("f"), ""},
      {219, text("#"), "a plain stand-in where nothing is near"},
      {24, text("^"), ""},
      {16, text(">"), ""},
      {1, text("?"), "nothing at all"},
      {224, text("?"), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.glyph(static_cast<std::uint8_t>(c.code)), c.glyph) << "code " << c.code << ": " << c.why;
  }
}

TEST(Charset, TakesTheLocalesBlocksWhereItHasThem) {
  // KOI8-R has the full and half blocks.
  CharsetLookup koi = latin1();
  // Only exact is replaced; nearest is still the one from latin1(). U+2588 is code 219 and U+2584
  // is code 220, while code 130 (U+00E9) is now found in neither lookup and falls to "?".
  koi.exact = [](char32_t c) -> std::optional<std::string> {
    if (c == 0x2588) return std::string("\x8D");
    if (c == 0x2584) return std::string("\x8C");
    return std::nullopt;
  };
  const Charset set = ircpaint::terminal::chooseCharset(koi);
  EXPECT_EQ(set.glyph(219), text("\x8D"));
  EXPECT_EQ(set.glyph(220), text("\x8C"));
  EXPECT_EQ(set.glyph(201), line('l')) << "frames stay with the line set";
  EXPECT_EQ(set.glyph(130), text("?"));
}

std::vector<Key> typed(const std::shared_ptr<const Charset>& set, const std::string& bytes) {
  KeyDecoder d(set);
  d.push(bytes, Ms(0));
  // The push was at time 0, so this reaches the timeout exactly and settles an unfinished escape
  // or character before the keys are collected.
  d.advance(KeyDecoder::EscapeTimeout);
  std::vector<Key> keys;
  while (auto k = d.take()) keys.push_back(*k);
  return keys;
}

TEST(Charset, TypedLatin1ArrivesAsCodePage437) {
  const auto set = std::make_shared<const Charset>(ircpaint::terminal::chooseCharset(latin1()));
  struct Case {
    std::string bytes;
    std::vector<Key> keys;
  };
  // A key is a code and a scan code. Characters beyond ASCII carry scan 0, while 'a' keeps its
  // key's 30. The literal before "b" is split because a hex escape would otherwise swallow the b
  // as another digit.
  const Case cases[] = {
      {"\xE9", {{130, 0}}},
      {"\xC9", {{144, 0}}},
      {"\xB5", {{230, 0}}},
      {"\xA0", {{255, 0}}},
      {"a\xFC" "b", {{'a', 30}, {129, 0}, {'b', 48}}},
      {"\xC0", {}},                  // no such code: dropped
      {"\x1b\xE9", {}},              // Alt with it: the PC has no such key
      {"\x1b[A", {{0, 72}}},         // sequences as ever
      {"\xC3\xA9", {}},              // UTF-8 is two latin-1 bytes of no code
  };
  for (const Case& c : cases) {
    EXPECT_EQ(typed(set, c.bytes), c.keys) << c.bytes;
  }
}

TEST(Charset, AMultibyteCharacterWaitsForItsRest) {
  std::array<ShownGlyph, 256> glyphs;
  // Only decoding is tested, so the glyph table stays at its defaults and the pairs of bytes and
  // code do the work.
  const auto set = std::make_shared<const Charset>(
      glyphs, std::vector<std::pair<std::string, std::uint8_t>>{{"\x8E\xA1", 130}, {"\xB0", 131}});
  KeyDecoder d(set);
  d.push("\x8E", Ms(0));
  EXPECT_TRUE(d.needsMore());
  EXPECT_FALSE(d.hasKey());
  d.push("\xA1", Ms(10));
  EXPECT_EQ(d.take(), (Key{130, 0}));
  d.push("\x8E", Ms(20));
  d.advance(Ms(20) + KeyDecoder::EscapeTimeout);
  EXPECT_FALSE(d.needsMore());
  EXPECT_FALSE(d.hasKey()) << "a cut-off character is dropped";
  // No listed character begins 8E 41, so the lead byte is dropped at once and the A survives as a
  // key of its own.
  EXPECT_EQ(typed(set, "\x8E" "A\xB0"), (std::vector<Key>{{'A', 30}, {131, 0}}));
}

ircpaint::terminal::ScreenCells blankCells() {
  ircpaint::terminal::ScreenCells cells;
  for (auto& row : cells) row.fill(ircpaint::terminal::ScreenCell{});
  return cells;
}

std::string render(ircpaint::terminal::VtRenderer& r, const ircpaint::terminal::ScreenCells& cells) {
  ircpaint::terminal::Frame f;
  f.cells = &cells;
  std::string out;
  r.render(f, out);
  return out;
}

TEST(Charset, RendererSwitchesToTheLineSetOnlyForLines) {
  ircpaint::terminal::VtOptions options;
  options.charset = std::make_shared<const Charset>(ircpaint::terminal::chooseCharset(latin1()));
  ircpaint::terminal::VtRenderer r(options);
  ircpaint::terminal::ScreenCells cells = blankCells();
  // The first frame draws the whole screen. Its output is thrown away so that the next one holds
  // only the changes.
  render(r, cells);
  const std::uint8_t row[] = {201, 205, 205, 187, 130, 'x', 186};
  for (std::size_t i = 0; i < sizeof row; ++i) cells[0][i].ch = row[i];
  // The first four cells go out as lqqk in the line set, the next two as E9 and x in text, and 186
  // as x in the line set again. The same letter x is thus a character once and a vertical line
  // once.
  EXPECT_EQ(render(r, cells), "\x1b[H\x1b(0lqqk\x1b(B\xE9x\x1b(0x");
  EXPECT_EQ(render(r, cells), "") << "an unchanged frame sends nothing";
  cells[1][0].ch = 205;
  EXPECT_EQ(render(r, cells), "\r\nq") << "the line set is still in";

  // After the terminal was handed back the set is no longer known.
  std::string out;
  r.restore(out);
  EXPECT_EQ(out, "\x1b[0m\x1b[2H\r\n\x1b(B\x1b[?25h\x1b[?7h");
  // Forgetting the screen forces a full redraw, which must select colours and line set anew
  // although the cells have not changed.
  r.invalidate();
  const std::string again = render(r, cells);
  EXPECT_NE(again.find("\x1b[H\x1b[0;37;40m\x1b(0lqqk\x1b(B"), std::string::npos) << again;
}

// Shrunk to below the screen after drawing lines, the terminal's G0 still
// holds the line set: the notice must switch back to text first.
TEST(Charset, TheSmallTerminalNoticeGoesOutInText) {
  ircpaint::terminal::VtOptions options;
  options.charset = std::make_shared<const Charset>(ircpaint::terminal::chooseCharset(latin1()));
  ircpaint::terminal::VtRenderer r(options);
  ircpaint::terminal::ScreenCells cells = blankCells();
  cells[0][0].ch = 205;
  EXPECT_NE(render(r, cells).find("\x1b(0q"), std::string::npos);
  r.resize(20, 60);
  const std::string notice = render(r, cells);
  // The switch to text is three bytes long, so the notice has to start directly behind it. The
  // size was given as rows then columns, but the notice names columns first.
  const auto text = notice.find("\x1b(B");
  ASSERT_NE(text, std::string::npos) << notice;
  EXPECT_EQ(notice.find("ircpaint needs a terminal of 80x23; this one is 60x20"), text + 3) << notice;
}

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  explicit Environment(const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // The old value is copied before setenv, which may invalidate the pointer from getenv. A
      // variable that was not set is kept as nullopt, so the destructor removes it instead of
      // leaving it empty.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Charset, UnsetAndUtf8LocalesKeepUtf8) {
  for (const char* locale : {"C", "POSIX", "C.UTF-8", "no_SUCH.locale"}) {
    // LC_ALL overrides LC_CTYPE and LANG, so this one variable decides. The object lives for one
    // pass of the loop, so each locale starts from the original environment.
    const Environment env(std::vector<std::pair<std::string, std::string>>{{"LC_ALL", locale}});
    EXPECT_EQ(ircpaint::terminal::localeCharset(), nullptr) << locale;
  }
}

// The locale's own tables: iconv's latin-1 and glibc's transliteration.
TEST(Charset, ReadsALatin1LocaleThroughIconv) {
  // Declared before the environment, so it is destroyed after it: the variables are back at their
  // old values before the locale object goes away.
  const ircpaint::testing_support::Latin1Locale locale;
  if (!locale.whyNot().empty()) GTEST_SKIP() << locale.whyNot();
  const Environment env(locale.environment());
  const auto set = ircpaint::terminal::localeCharset();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->glyph(201), line('l'));
  EXPECT_EQ(set->glyph(130), text("\xE9"));
  EXPECT_EQ(set->glyph(7), text("o")) << "the bullet transliterated";
  EXPECT_EQ(set->glyph(1), text("?")) << "a face is transliterated to two characters: none";
  EXPECT_EQ(set->glyph(26), text(">")) << "the arrow's stand-in, not the first of \"->\"";
  EXPECT_EQ(set->glyph(219), text("#"));
  EXPECT_EQ(typed(set, "\xE9"), (std::vector<Key>{{130, 0}}));
  // With a null name setlocale only asks for the current setting, so this shows that localeCharset
  // left no other locale in force.
  EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "C") << "the program keeps the C rules";
}

}  // namespace
