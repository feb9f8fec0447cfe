#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "pc/cp437.h"
#include "vt_screen.h"

namespace {

using ircpaint::terminal::Key;
using ircpaint::terminal::KeyDecoder;
using ircpaint::terminal::KeyKind;
using Ms = std::chrono::milliseconds;
using Keys = std::vector<Key>;

Keys drain(KeyDecoder& d) {
  Keys keys;
  while (auto k = d.take()) keys.push_back(*k);
  return keys;
}

// Bytes pushed at once; the keys they give without waiting.
Keys decodeAtOnce(const std::string& bytes) {
  KeyDecoder d;
  d.push(bytes, Ms(0));
  return drain(d);
}

// Bytes pushed at once, then the timeout passes.
Keys decodeSettled(const std::string& bytes) {
  KeyDecoder d;
  d.push(bytes, Ms(0));
  d.advance(KeyDecoder::EscapeTimeout);
  EXPECT_FALSE(d.needsMore());
  return drain(d);
}

struct Case {
  std::string bytes;
  Keys keys;
};

std::string shown(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      s += "ESC ";
    } else if (c < 0x20 || c >= 0x7F) {
      s += "\\x" + std::to_string(c) + " ";
    } else {
      s.push_back(static_cast<char>(c));
    }
  }
  return s;
}

// Complete sequences decode at once, without waiting for the timeout.
void expectAtOnce(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(decodeAtOnce(c.bytes), c.keys) << shown(c.bytes);
  }
}

// Input that ends in something that might continue decodes once the
// timeout has passed.
void expectSettled(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(decodeSettled(c.bytes), c.keys) << shown(c.bytes);
  }
}

constexpr Key Esc{27, 1};
constexpr Key ext(int scan) { return Key{0, static_cast<std::uint8_t>(scan)}; }
constexpr Key ch(int code, int scan) { return Key{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(scan)}; }
constexpr Key picture(int code) { return Key{static_cast<std::uint8_t>(code), 0, KeyKind::Picture}; }
constexpr Key NoCode{0, 0, KeyKind::NoCode};

TEST(KeyDecoder, PrintableAndControlBytes) {
  expectAtOnce({
      {"a", {ch('a', 30)}},     {"A", {ch('A', 30)}},   {"q", {ch('q', 16)}},  {"m", {ch('m', 50)}},
      {"1", {ch('1', 2)}},      {"0", {ch('0', 11)}},   {"!", {ch('!', 2)}},   {"=", {ch('=', 13)}},
      {"+", {ch('+', 13)}},     {" ", {ch(' ', 57)}},   {"~", {ch('~', 41)}},  {"/", {ch('/', 53)}},
      {"?", {ch('?', 53)}},     {"*", {ch('*', 9)}},    {"\\", {ch('\\', 43)}}, {"{", {ch('{', 26)}},
      {"\r", {ch(13, 28)}},     {"\n", {ch(10, 28)}},   {"\t", {ch(9, 15)}},
      // Both bytes terminals use for Backspace are Backspace.
      {"\x7f", {ch(8, 14)}},    {"\x08", {ch(8, 14)}},
      {"\x01", {ch(1, 30)}},    {"\x03", {ch(3, 46)}},  {"\x11", {ch(17, 16)}}, {"\x13", {ch(19, 31)}},
      {"\x1a", {ch(26, 44)}},   {"\x1c", {ch(28, 43)}}, {"\x1d", {ch(29, 27)}}, {"\x1e", {ch(30, 7)}},
      {"\x1f", {ch(31, 12)}},
      // NUL is Ctrl+2 (Ctrl+Space), never Ctrl+Break.
      {std::string(1, '\0'), {ext(3)}},
  });
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
  expectAtOnce({
      {"\xc3\xa9", {ch(130, 0)}},         // é
      {"\xc3\x87", {ch(128, 0)}},         // Ç
      {"\xe2\x96\x91", {ch(176, 0)}},     // ░
      {"\xe2\x96\x88", {ch(219, 0)}},     // █
      {"\xce\xb1", {ch(224, 0)}},         // α
      {"\xc2\xa0", {ch(255, 0)}},         // no-break space
      // A character without a code is a key that cannot be used.
      {"\xe2\x82\xac", {NoCode}},                   // €
      {"\xf0\x9f\x98\x80x", {NoCode, ch('x', 45)}},  // an emoji
  });
}

// What the screen draws for a control code, typed or pasted, is that code,
// marked as the picture so it is never taken for the control key.
TEST(KeyDecoder, TheControlCodesPicturesAreTheirCodes) {
  std::vector<int> codes{127};
  for (int code = 1; code < 32; ++code) codes.push_back(code);
  for (const int code : codes) {
    const std::string typed = ircpaint::encodeUtf8(ircpaint::pc::cp437ToUnicode(static_cast<std::uint8_t>(code)));
    EXPECT_EQ(decodeAtOnce(typed), Keys{picture(code)}) << code;
    // Pasted among other characters, each is its own key.
    EXPECT_EQ(decodeAtOnce("a" + typed + typed), (Keys{ch('a', 30), picture(code), picture(code)})) << code;
  }
}

TEST(KeyDecoder, InvalidUtf8IsDroppedAndWhatFollowsSurvives) {
  expectAtOnce({
      {"\xff" "a", {ch('a', 30)}},
      {"\xfe\xfe", {}},
      {"\x80\xbf" "b", {ch('b', 48)}},             // stray continuation bytes
      {"\xc3(", {ch('(', 10)}},                    // lead byte without its continuation
      {"\xc0\xaf" "c", {ch('c', 46)}},             // overlong
      {"\xed\xa0\x80" "d", {ch('d', 32)}},         // surrogate
      {"\xf4\x90\x80\x80" "e", {ch('e', 18)}},     // past U+10FFFF
      {"\xe2\x96" "f", {ch('f', 33)}},             // cut short by an ASCII byte
      {"\x9b" "A", {ch('A', 30)}},                 // an 8-bit CSI is not UTF-8
  });
  expectSettled({
      {"\xe2\x96", {}},  // cut short at the end: dropped by the timeout
      {"\xf0", {}},
  });
}

TEST(KeyDecoder, CursorKeysInEveryForm) {
  expectAtOnce({
      {"\x1b[A", {ext(72)}},  {"\x1bOA", {ext(72)}},  {"\x1b[B", {ext(80)}},  {"\x1bOB", {ext(80)}},
      {"\x1b[C", {ext(77)}},  {"\x1bOC", {ext(77)}},  {"\x1b[D", {ext(75)}},  {"\x1bOD", {ext(75)}},
      {"\x1b[H", {ext(71)}},  {"\x1bOH", {ext(71)}},  {"\x1b[1~", {ext(71)}}, {"\x1b[7~", {ext(71)}},
      {"\x1b[F", {ext(79)}},  {"\x1bOF", {ext(79)}},  {"\x1b[4~", {ext(79)}}, {"\x1b[8~", {ext(79)}},
      {"\x1b[5~", {ext(73)}}, {"\x1b[6~", {ext(81)}}, {"\x1b[2~", {ext(82)}}, {"\x1b[3~", {ext(83)}},
      {"\x1b[E", {ext(76)}},  {"\x1b[G", {ext(76)}},  // keypad 5 with NumLock off
      {"\x1b[Z", {ext(15)}},                          // Shift+Tab
  });
}

TEST(KeyDecoder, FunctionKeysInEveryForm) {
  expectAtOnce({
      {"\x1bOP", {ext(59)}},   {"\x1bOQ", {ext(60)}},   {"\x1bOR", {ext(61)}},   {"\x1bOS", {ext(62)}},
      {"\x1b[11~", {ext(59)}}, {"\x1b[12~", {ext(60)}}, {"\x1b[13~", {ext(61)}}, {"\x1b[14~", {ext(62)}},
      {"\x1b[[A", {ext(59)}},  {"\x1b[[B", {ext(60)}},  {"\x1b[[C", {ext(61)}},  {"\x1b[[D", {ext(62)}},
      {"\x1b[[E", {ext(63)}},  {"\x1b[15~", {ext(63)}}, {"\x1b[17~", {ext(64)}}, {"\x1b[18~", {ext(65)}},
      {"\x1b[19~", {ext(66)}}, {"\x1b[20~", {ext(67)}}, {"\x1b[21~", {ext(68)}}, {"\x1b[23~", {ext(133)}},
      {"\x1b[24~", {ext(134)}},
      // rxvt's Shift+F3..F10 come as F13..F20.
      {"\x1b[25~", {ext(86)}}, {"\x1b[26~", {ext(87)}}, {"\x1b[28~", {ext(88)}},
      {"\x1b[29~", {ext(89)}}, {"\x1b[31~", {ext(90)}}, {"\x1b[32~", {ext(91)}},
      {"\x1b[33~", {ext(92)}}, {"\x1b[34~", {ext(93)}},
      {"\x1b[P", {ext(59)}},  // CSI forms of F1..F4
      {"\x1b[S", {ext(62)}},
  });
}

TEST(KeyDecoder, ModifiedKeysMapToPcScanCodes) {
  expectAtOnce({
      // Function keys with Shift, Ctrl and Alt.
      {"\x1b[1;2P", {ext(84)}},   {"\x1b[1;5P", {ext(94)}},   {"\x1b[1;3P", {ext(104)}},
      {"\x1b[1;2S", {ext(87)}},   {"\x1b[15;2~", {ext(88)}},  {"\x1b[21;2~", {ext(93)}},
      {"\x1b[21;5~", {ext(103)}}, {"\x1b[21;3~", {ext(113)}}, {"\x1bO2P", {ext(84)}},
      {"\x1b[23;2~", {ext(135)}}, {"\x1b[24;2~", {ext(136)}}, {"\x1b[23;5~", {ext(137)}},
      {"\x1b[24;5~", {ext(138)}}, {"\x1b[23;3~", {ext(139)}}, {"\x1b[24;3~", {ext(140)}},
      // The cursor block with Ctrl.
      {"\x1b[1;5D", {ext(115)}},  {"\x1b[1;5C", {ext(116)}},  {"\x1b[1;5F", {ext(117)}},
      {"\x1b[6;5~", {ext(118)}},  {"\x1b[1;5H", {ext(119)}},  {"\x1b[5;5~", {ext(132)}},
      {"\x1b[1;5A", {ext(141)}},  {"\x1b[1;5B", {ext(145)}},  {"\x1b[2;5~", {ext(146)}},
      {"\x1b[3;5~", {ext(147)}},  {"\x1bO5D", {ext(115)}},    {"\x1b[5D", {ext(115)}},
      // ... and with Alt.
      {"\x1b[1;3H", {ext(151)}},  {"\x1b[1;3A", {ext(152)}},  {"\x1b[5;3~", {ext(153)}},
      {"\x1b[1;3D", {ext(155)}},  {"\x1b[1;3C", {ext(157)}},  {"\x1b[1;3F", {ext(159)}},
      {"\x1b[1;3B", {ext(160)}},  {"\x1b[6;3~", {ext(161)}},  {"\x1b[2;3~", {ext(162)}},
      {"\x1b[3;3~", {ext(163)}},  {"\x1b[1;9A", {ext(152)}},  // Meta counts as Alt
      // Shift alone does not change a cursor key; Ctrl wins over Shift and Alt.
      {"\x1b[1;2A", {ext(72)}},   {"\x1b[1;6D", {ext(115)}},  {"\x1b[1;7D", {ext(115)}},
      {"\x1b[1;4D", {ext(155)}},
  });
}

TEST(KeyDecoder, RxvtForms) {
  expectAtOnce({
      {"\x1b[7^", {ext(119)}},  {"\x1b[8^", {ext(117)}},  {"\x1b[5^", {ext(132)}},  {"\x1b[6^", {ext(118)}},
      {"\x1b[11^", {ext(94)}},  {"\x1b[2$", {ext(82)}},   {"\x1b[7$", {ext(71)}},   {"\x1b[3@", {ext(147)}},
      {"\x1bOa", {ext(141)}},   {"\x1bOb", {ext(145)}},   {"\x1bOc", {ext(116)}},   {"\x1bOd", {ext(115)}},
      {"\x1b[a", {ext(72)}},    {"\x1b[d", {ext(75)}},
      // Alt with a key: ESC before the key's sequence.
      {"\x1b\x1b[A", {ext(152)}}, {"\x1b\x1b[5~", {ext(153)}}, {"\x1b\x1bOP", {ext(104)}},
  });
}

TEST(KeyDecoder, FullyReportedModifiedKeys) {
  expectAtOnce({
      {"\x1b[127;5u", {ch(127, 14)}},     {"\x1b[27;5;127~", {ch(127, 14)}}, {"\x1b[8;5u", {ch(127, 14)}},
      {"\x1b[127u", {ch(8, 14)}},         {"\x1b[127;3u", {ext(14)}},
      {"\x1b[13;5u", {ch(10, 28)}},       {"\x1b[13;3u", {ext(28)}},         {"\x1b[13u", {ch(13, 28)}},
      {"\x1b[9;2u", {ext(15)}},           {"\x1b[27u", {Esc}},
      {"\x1b[97;5u", {ch(1, 30)}},        {"\x1b[97;3u", {ext(30)}},         {"\x1b[97;2u", {ch('A', 30)}},
      {"\x1b[27;5;97~", {ch(1, 30)}},     {"\x1b[50;5u", {ext(3)}},          {"\x1b[49;3u", {ext(120)}},
      {"\x1b[233u", {ch(130, 0)}},        // é
      {"\x1b[97;5:1u", {ch(1, 30)}},      // event sub-parameter ignored
  });
}

TEST(KeyDecoder, AltWithAKey) {
  expectAtOnce({
      {"\x1bq", {ext(16)}}, {"\x1bw", {ext(17)}}, {"\x1bp", {ext(25)}}, {"\x1b" "a", {ext(30)}},
      {"\x1bl", {ext(38)}}, {"\x1bz", {ext(44)}}, {"\x1bm", {ext(50)}}, {"\x1bQ", {ext(16)}},
      {"\x1b" "1", {ext(120)}}, {"\x1b" "9", {ext(128)}}, {"\x1b" "0", {ext(129)}},
      {"\x1b-", {ext(130)}}, {"\x1b=", {ext(131)}},
      {"\x1b\r", {ext(28)}}, {"\x1b\x7f", {ext(14)}}, {"\x1b\t", {ext(165)}},
      // With Shift the digit row and the punctuation keys keep their scan codes.
      {"\x1b!", {ext(120)}}, {"\x1b)", {ext(129)}}, {"\x1b+", {ext(131)}}, {"\x1b{", {ext(26)}},
      // No PC key: dropped, both bytes.
      {"\x1b\x03", {}}, {"\x1b\xc3\xa9", {}}, {"\x1b\xc3\xa9x", {ch('x', 45)}},
  });
}

TEST(KeyDecoder, ApplicationKeypadGivesTheKeypadsCharacters) {
  expectAtOnce({
      {"\x1bOp", {ch('0', 82)}}, {"\x1bOq", {ch('1', 79)}}, {"\x1bOr", {ch('2', 80)}}, {"\x1bOs", {ch('3', 81)}},
      {"\x1bOt", {ch('4', 75)}}, {"\x1bOu", {ch('5', 76)}}, {"\x1bOv", {ch('6', 77)}}, {"\x1bOw", {ch('7', 71)}},
      {"\x1bOx", {ch('8', 72)}}, {"\x1bOy", {ch('9', 73)}}, {"\x1bOj", {ch('*', 55)}}, {"\x1bOk", {ch('+', 78)}},
      {"\x1bOm", {ch('-', 74)}}, {"\x1bOo", {ch('/', 53)}}, {"\x1bOn", {ch('.', 83)}}, {"\x1bOM", {ch(13, 28)}},
      {"\x1bOX", {ch('=', 13)}},
  });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  expectAtOnce({
      {"\x1b[99~x", {ch('x', 45)}},
      {"\x1b[200~", {}},                  // bracketed paste marker
      {"\x1b[?1;2cx", {ch('x', 45)}},     // a device report
      {"\x1b[<0;3;4Mx", {ch('x', 45)}},   // a mouse report
      {"\x1b[1;5Y", {}},
      {"\x1bOz", {}},
      {"\x1b[[Z", {}},
      {"\x1b[2 qy", {ch('y', 21)}},       // intermediates never come in keys
      {"\x1b[1;\x1b[A", {ext(72)}},       // broken by the next ESC
      {"\x1b[1\r", {ch(13, 28)}},         // broken by a control byte
  });
  // Endless parameters are dropped rather than kept.
  EXPECT_EQ(decodeAtOnce("\x1b[" + std::string(100, '1') + "~z"), Keys{ch('z', 44)});
  KeyDecoder d;
  d.push("\x1b[" + std::string(1000, ';'), Ms(0));
  EXPECT_TRUE(drain(d).empty());
  EXPECT_FALSE(d.needsMore());
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder d;
  EXPECT_FALSE(d.deadline().has_value());
  d.push("\x1b", Ms(1000));
  EXPECT_TRUE(d.needsMore());
  EXPECT_FALSE(d.hasKey());
  ASSERT_TRUE(d.deadline().has_value());
  EXPECT_EQ(*d.deadline(), Ms(1000) + KeyDecoder::EscapeTimeout);
  d.advance(Ms(1000) + KeyDecoder::EscapeTimeout - Ms(1));
  EXPECT_FALSE(d.hasKey());
  d.advance(Ms(1000) + KeyDecoder::EscapeTimeout);
  EXPECT_EQ(drain(d), Keys{Esc});
  EXPECT_FALSE(d.needsMore());
  EXPECT_FALSE(d.deadline().has_value());
  EXPECT_LE(KeyDecoder::EscapeTimeout, Ms(50));
}

TEST(KeyDecoder, TimeDecidesWhatFollowsAnEscape) {
  struct Timed {
    std::vector<std::pair<std::string, int>> pushes;  // bytes, time in ms
    Keys keys;
  };
  const Timed cases[] = {
      {{{"\x1b", 0}, {"[A", 30}}, {ext(72)}},                   // a sequence split by the reads
      {{{"\x1b", 0}, {"x", 49}}, {ext(45)}},                    // Alt+x
      {{{"\x1b", 0}, {"x", 50}}, {Esc, ch('x', 45)}},           // Esc, then x
      {{{"\x1b", 0}, {"\x1b", 100}}, {Esc, Esc}},               // Esc twice, slowly
      {{{"\x1b\x1b", 0}}, {Esc, Esc}},                          // Esc twice, at once
      {{{"\x1b", 0}, {"[", 10}, {"1", 20}, {";", 30}, {"5", 40}, {"D", 50}}, {ext(115)}},
      {{{"\x1b[1;5", 0}, {"A", 60}}, {ch('A', 30)}},           // a cut sequence is dropped
      {{{"\x1b[", 0}}, {ext(26)}},                              // Alt+[ alone
      {{{"\x1bO", 0}}, {ext(24)}},                              // Alt+O alone
      {{{"\xc3", 0}, {"\xa9", 10}}, {ch(130, 0)}},              // UTF-8 split by the reads
      {{{"\xc3", 0}, {"\xa9", 60}}, {}},                        // ... and cut by time
  };
  for (const Timed& c : cases) {
    KeyDecoder d;
    std::string all;
    for (const auto& [bytes, at] : c.pushes) {
      d.push(bytes, Ms(at));
      all += bytes;
    }
    d.advance(Ms(1000));
    EXPECT_EQ(drain(d), c.keys) << shown(all);
  }
}

TEST(KeyDecoder, APasteOfManyKeysComesOutInOrder) {
  std::string bytes;
  Keys want;
  for (int i = 0; i < 500; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    bytes.push_back(c);
    want.push_back(ch(c, decodeAtOnce(std::string(1, c))[0].scan));
    if (i % 7 == 0) {
      bytes += "\x1b[A";
      want.push_back(ext(72));
    }
    if (i % 11 == 0) {
      bytes += "\xe2\x96\x91";
      want.push_back(ch(176, 0));
    }
    if (i % 13 == 0) {
      bytes += "\r";
      want.push_back(ch(13, 28));
    }
  }
  EXPECT_EQ(decodeAtOnce(bytes), want);
  // The same bytes fed one at a time, quickly, give the same keys.
  KeyDecoder d;
  for (std::size_t i = 0; i < bytes.size(); ++i) d.push(bytes.substr(i, 1), Ms(static_cast<long>(i / 8)));
  d.advance(Ms(100000));
  EXPECT_EQ(drain(d), want);
}

TEST(KeyDecoder, ClearForgetsKeysAndWaitingBytes) {
  KeyDecoder d;
  d.push("ab\x1b[1;", Ms(0));
  EXPECT_EQ(d.keyCount(), 2u);
  EXPECT_TRUE(d.needsMore());
  d.clear();
  EXPECT_FALSE(d.hasKey());
  EXPECT_FALSE(d.needsMore());
  d.push("5A", Ms(1));
  EXPECT_EQ(drain(d), (Keys{ch('5', 6), ch('A', 30)}));
}

// Random bytes at random times: never stuck, never hoarding bytes.
TEST(KeyDecoder, SurvivesGarbage) {
  std::mt19937 random(7);
  KeyDecoder d;
  long t = 0;
  std::size_t keys = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int n = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < n; ++i) {
      const unsigned r = random() % 10;
      // Lean towards the bytes that start and continue sequences.
      bytes.push_back(r < 3 ? '\x1b' : r < 5 ? "[O;1~5uA"[random() % 8] : static_cast<char>(random() % 256));
    }
    t += static_cast<long>(random() % 70);
    d.push(bytes, Ms(t));
    while (d.take()) ++keys;
  }
  d.advance(Ms(t + 1000));
  EXPECT_FALSE(d.needsMore());
  while (d.take()) ++keys;
  EXPECT_GT(keys, 0u);
}

}  // namespace
