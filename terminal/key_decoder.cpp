#include "terminal/key_decoder.h"

#include <array>
#include <cstdint>

#include "base/utf8.h"
#include "pc/cp437.h"
#include "pc/pc_keys.h"

namespace ircpaint::terminal {

namespace {

// The named keys terminals send as sequences.
enum class Id : std::uint8_t {
  Home, Up, PgUp, Left, Center, Right, End, Down, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  BackTab,
};

// Modifier bits as xterm counts them (its parameter minus 1).
constexpr int Shift = 1;
constexpr int Alt = 2;
constexpr int Ctrl = 4;
constexpr int Meta = 8;

// An xterm modifier parameter (2 = Shift, 3 = Alt, 5 = Ctrl, ...).
int modifiers(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

constexpr Key Esc{27, pc::scan::Esc};

// PC scan codes of the cursor block: alone (Shift gives the same), with Ctrl,
// with Alt; 0 where the PC has no such key.
struct NavScans {
  std::uint8_t plain, ctrl, alt;
};
constexpr std::array<NavScans, 11> navScans{{
    {pc::scan::Home, pc::scan::CtrlHome, pc::scan::AltHome},
    {pc::scan::Up, pc::scan::CtrlUp, pc::scan::AltUp},
    {pc::scan::PgUp, pc::scan::CtrlPgUp, pc::scan::AltPgUp},
    {pc::scan::Left, pc::scan::CtrlLeft, pc::scan::AltLeft},
    {pc::scan::Center, pc::scan::CtrlCenter, 0},
    {pc::scan::Right, pc::scan::CtrlRight, pc::scan::AltRight},
    {pc::scan::End, pc::scan::CtrlEnd, pc::scan::AltEnd},
    {pc::scan::Down, pc::scan::CtrlDown, pc::scan::AltDown},
    {pc::scan::PgDn, pc::scan::CtrlPgDn, pc::scan::AltPgDn},
    {pc::scan::Ins, pc::scan::CtrlIns, pc::scan::AltIns},
    {pc::scan::Del, pc::scan::CtrlDel, pc::scan::AltDel},
}};

std::optional<Key> extended(int scan) {
  if (scan == 0) return std::nullopt;
  return Key{0, static_cast<std::uint8_t>(scan)};
}

// The PC key for a named key held with the given modifiers. Ctrl wins over
// Alt, and Alt over Shift, as the PC reports only one of them.
std::optional<Key> pcKey(Id id, int mods) {
  const bool ctrl = mods & Ctrl;
  const bool alt = mods & (Alt | Meta);
  const bool shift = mods & Shift;
  const int n = static_cast<int>(id);
  if (id == Id::BackTab) return Key{0, pc::scan::Tab};
  if (id <= Id::Del) {
    const NavScans& s = navScans[static_cast<std::size_t>(n)];
    return extended(ctrl ? s.ctrl : alt ? s.alt : s.plain);
  }
  const int f = n - static_cast<int>(Id::F1);  // 0..11
  if (f < 10) return extended((ctrl ? pc::scan::CtrlF1 : alt ? pc::scan::AltF1 : shift ? pc::scan::ShiftF1 : pc::scan::F1) + f);
  return extended((ctrl ? pc::scan::CtrlF11 : alt ? pc::scan::AltF11 : shift ? pc::scan::ShiftF11 : pc::scan::F11) + (f - 10));
}

// Scan codes of the ASCII characters on a US keyboard (0: none).
constexpr std::array<std::uint8_t, 128> asciiScan = [] {
  std::array<std::uint8_t, 128> a{};
  auto row = [&a](const char* keys, int first) {
    for (int i = 0; keys[i]; ++i) a[static_cast<unsigned char>(keys[i])] = static_cast<std::uint8_t>(first + i);
  };
  row("1234567890-=", pc::scan::Key1);
  row("!@#$%^&*()_+", pc::scan::Key1);
  row("qwertyuiop[]", pc::scan::KeyQ);
  row("QWERTYUIOP{}", pc::scan::KeyQ);
  row("asdfghjkl;'`", pc::scan::KeyA);
  row("ASDFGHJKL:\"~", pc::scan::KeyA);
  row("\\zxcvbnm,./", pc::scan::Backslash);
  row("|ZXCVBNM<>?", pc::scan::Backslash);
  a[' '] = pc::scan::Space;
  return a;
}();

// The bytes below 32 and 127 as keys. Both 8 and 127 are Backspace: which
// one the Backspace key sends depends on the terminal.
constexpr std::array<Key, 32> controlKeys = [] {
  std::array<Key, 32> a{};
  a[0] = Key{0, pc::scan::Ctrl2};  // Ctrl+Space or Ctrl+2: the PC's Ctrl+2
  for (int n = 1; n <= 26; ++n) {
    a[static_cast<std::size_t>(n)] = Key{static_cast<std::uint8_t>(n), asciiScan[static_cast<std::size_t>('a' + n - 1)]};
  }
  a[8] = Key{8, pc::scan::Backspace};
  a[9] = Key{9, pc::scan::Tab};
  a[10] = Key{10, pc::scan::Enter};
  a[13] = Key{13, pc::scan::Enter};
  a[27] = Esc;
  a[28] = Key{28, pc::scan::Backslash};
  a[29] = Key{29, pc::scan::RightBracket};
  a[30] = Key{30, pc::scan::Key6};
  a[31] = Key{31, pc::scan::Minus};
  return a;
}();

// Alt with an ASCII key: the PC's scan code, 0 where it has none.
constexpr std::array<std::uint8_t, 128> altScan = [] {
  std::array<std::uint8_t, 128> a{};
  for (int c = 'a'; c <= 'z'; ++c) {
    a[static_cast<std::size_t>(c)] = asciiScan[static_cast<std::size_t>(c)];
    a[static_cast<std::size_t>(c - 'a' + 'A')] = asciiScan[static_cast<std::size_t>(c)];
  }
  // The digit row, plain and with Shift (a US keyboard): Alt gives one scan
  // code for both, as on the PC.
  const char* digitRow = "1234567890-=";
  const char* shiftedDigitRow = "!@#$%^&*()_+";
  for (int i = 0; digitRow[i]; ++i) {
    a[static_cast<unsigned char>(digitRow[i])] = static_cast<std::uint8_t>(pc::scan::Alt1 + i);
    a[static_cast<unsigned char>(shiftedDigitRow[i])] = static_cast<std::uint8_t>(pc::scan::Alt1 + i);
  }
  const char* punctuation = "[];'`\\,./";
  const char* shiftedPunctuation = "{}:\"~|<>?";
  for (int i = 0; punctuation[i]; ++i) {
    const std::uint8_t scan = asciiScan[static_cast<unsigned char>(punctuation[i])];
    a[static_cast<unsigned char>(punctuation[i])] = scan;
    a[static_cast<unsigned char>(shiftedPunctuation[i])] = scan;
  }
  a[13] = pc::scan::Enter;
  a[8] = pc::scan::Backspace;
  a[127] = pc::scan::Backspace;
  a[9] = pc::scan::AltTab;
  return a;
}();

std::optional<Key> altKey(int c) {
  if (c < 0 || c >= 128) return std::nullopt;
  return extended(altScan[static_cast<std::size_t>(c)]);
}

Key plainKey(unsigned char c) {
  if (c < 32) return controlKeys[c];
  if (c == 127) return Key{8, pc::scan::Backspace};
  return Key{c, asciiScan[c]};
}

// A character outside ASCII, typed or pasted: the code whose glyph it is
// (a control code's picture stays that character), else a key that cannot
// be used.
Key glyphKey(char32_t c) {
  const auto code = pc::unicodeToCp437(c);
  if (!code) return Key{0, 0, KeyKind::NoCode};
  const bool control = *code < 32 || *code == 127;
  return Key{*code, 0, control ? KeyKind::Picture : KeyKind::Pc};
}

// A key given by its character and modifiers (the CSI u and CSI 27;m;c~
// forms of terminals that report modified keys in full).
std::optional<Key> characterKey(int cp, int mods) {
  const bool ctrl = mods & Ctrl;
  const bool alt = mods & (Alt | Meta);
  const bool shift = mods & Shift;
  switch (cp) {
    case 8:
    case 127:
      if (ctrl) return Key{127, pc::scan::Backspace};
      if (alt) return Key{0, pc::scan::Backspace};
      return Key{8, pc::scan::Backspace};
    case 13:
      if (ctrl) return Key{10, pc::scan::Enter};
      if (alt) return Key{0, pc::scan::Enter};
      return Key{13, pc::scan::Enter};
    case 9:
      if (ctrl) return Key{0, pc::scan::CtrlTab};
      if (alt) return Key{0, pc::scan::AltTab};
      if (shift) return Key{0, pc::scan::Tab};
      return Key{9, pc::scan::Tab};
    case 27:
      if (alt) return Key{0, pc::scan::Esc};
      return Esc;
    default:
      break;
  }
  if (cp >= 32 && cp < 127) {
    const bool letter = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    if (letter) {
      const int lower = cp | 0x20;
      const std::uint8_t scan = asciiScan[static_cast<std::size_t>(lower)];
      if (ctrl) return Key{static_cast<std::uint8_t>(lower & 31), scan};
      if (alt) return Key{0, scan};
      if (shift) return Key{static_cast<std::uint8_t>(lower - 32), scan};
      return Key{static_cast<std::uint8_t>(cp), scan};
    }
    if (ctrl) {
      switch (cp) {
        case '2': case '@': case ' ': return controlKeys[0];
        case '6': case '^': return controlKeys[30];
        case '-': case '_': return controlKeys[31];
        case '[': return Esc;
        case '\\': return controlKeys[28];
        case ']': return controlKeys[29];
        default: break;
      }
    }
    if (alt) return altKey(cp);
    return plainKey(static_cast<unsigned char>(cp));
  }
  if (cp >= 128) return glyphKey(static_cast<char32_t>(cp));
  return std::nullopt;
}

// Final bytes of CSI and SS3 sequences that name a key: ESC [ A, ESC [ 1;5A,
// ESC O A, ...
struct LetterKey {
  char final;
  Id id;
};
constexpr std::array<LetterKey, 13> letterKeys{{
    {'A', Id::Up}, {'B', Id::Down}, {'C', Id::Right}, {'D', Id::Left},
    {'H', Id::Home}, {'F', Id::End}, {'E', Id::Center}, {'G', Id::Center},
    {'P', Id::F1}, {'Q', Id::F2}, {'R', Id::F3}, {'S', Id::F4}, {'Z', Id::BackTab},
}};

// rxvt's lower-case arrows: Shift with CSI, Ctrl with SS3.
constexpr std::array<LetterKey, 4> rxvtArrows{{
    {'a', Id::Up}, {'b', Id::Down}, {'c', Id::Right}, {'d', Id::Left},
}};

// The numbers of the tilde forms (VT220, xterm, rxvt, the Linux console).
struct NumberKey {
  int number;
  Id id;
  int mods = 0;
};
// F13..F20 (25..34) are rxvt's Shift+F3..F10; its Shift+F1 and F2 send F11
// and F12, which nothing can tell apart.
constexpr std::array<NumberKey, 28> numberKeys{{
    {1, Id::Home}, {2, Id::Ins}, {3, Id::Del}, {4, Id::End}, {5, Id::PgUp}, {6, Id::PgDn},
    {7, Id::Home}, {8, Id::End},
    {11, Id::F1}, {12, Id::F2}, {13, Id::F3}, {14, Id::F4}, {15, Id::F5},
    {17, Id::F6}, {18, Id::F7}, {19, Id::F8}, {20, Id::F9}, {21, Id::F10},
    {23, Id::F11}, {24, Id::F12},
    {25, Id::F3, Shift}, {26, Id::F4, Shift}, {28, Id::F5, Shift}, {29, Id::F6, Shift},
    {31, Id::F7, Shift}, {32, Id::F8, Shift}, {33, Id::F9, Shift}, {34, Id::F10, Shift},
}};

// The application keypad (SS3 forms), read as the keypad's own characters,
// as with NumLock on.
struct KeypadKey {
  char final;
  Key key;
};
constexpr std::array<KeypadKey, 18> keypadKeys{{
    {'p', {'0', pc::scan::Ins}},      {'q', {'1', pc::scan::End}},   {'r', {'2', pc::scan::Down}},
    {'s', {'3', pc::scan::PgDn}},     {'t', {'4', pc::scan::Left}},  {'u', {'5', pc::scan::Center}},
    {'v', {'6', pc::scan::Right}},    {'w', {'7', pc::scan::Home}},  {'x', {'8', pc::scan::Up}},
    {'y', {'9', pc::scan::PgUp}},     {'j', {'*', pc::scan::PadStar}}, {'k', {'+', pc::scan::PadPlus}},
    {'m', {'-', pc::scan::PadMinus}}, {'o', {'/', pc::scan::Slash}}, {'n', {'.', pc::scan::Del}},
    {'M', {13, pc::scan::Enter}},     {'X', {'=', pc::scan::Equals}}, {'l', {',', pc::scan::Comma}},
}};

std::optional<Id> letterId(char final, int& mods, bool ss3) {
  for (const auto& k : letterKeys) {
    if (k.final == final) return k.id;
  }
  for (const auto& k : rxvtArrows) {
    if (k.final == final) {
      mods |= ss3 ? Ctrl : Shift;
      return k.id;
    }
  }
  return std::nullopt;
}

std::optional<Id> numberId(int number, int& mods) {
  for (const auto& k : numberKeys) {
    if (k.number == number) {
      mods |= k.mods;
      return k.id;
    }
  }
  return std::nullopt;
}

// Longest sequence kept waiting; anything longer is noise.
constexpr std::size_t MaxSequence = 32;

// One step of decoding: how many bytes were used and the key they gave
// (none: the bytes are dropped), or "need more bytes".
struct Step {
  bool more = false;
  std::size_t used = 0;
  std::optional<Key> key;
};
constexpr Step NeedMore{true, 0, std::nullopt};
Step done(std::size_t used, std::optional<Key> key = std::nullopt) { return Step{false, used, key}; }

// Up to four numeric parameters of a sequence; sub-parameters after ':' are
// skipped. Not shared with the converter's ANSI art reader, which reads its
// numbers while it looks for the end of a sequence in the art: there a
// missing number stays missing (each command has its own default) and a
// sub-parameter or a marker inside makes the sequence unknown; a key's
// sequence arrives whole and is read leniently.
struct Parameters {
  std::array<int, 4> value{};
  int count = 0;
};

Parameters parseParameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  int current = 0;
  bool sub = false;
  auto flush = [&] {
    if (p.count < static_cast<int>(p.value.size())) p.value[static_cast<std::size_t>(p.count)] = current;
    ++p.count;
    current = 0;
    sub = false;
  };
  for (char c : text) {
    if (c == ';') {
      flush();
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      if (current < 100000) current = current * 10 + (c - '0');
    }
  }
  flush();
  if (p.count > static_cast<int>(p.value.size())) p.count = static_cast<int>(p.value.size());
  return p;
}

// A sequence too long to be a key: dropped with as much of its rest as has
// come, up to its final byte.
Step overlong(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x40 && b <= 0x7E) return done(i + 1);
    if (b < 0x20 || b > 0x3F) break;
    ++i;
  }
  return done(i);
}

Step utf8Character(std::string_view s, bool resolve) {
  using ircpaint::Utf8Status;
  const ircpaint::Utf8Step u = ircpaint::decodeUtf8Step(s, ircpaint::Utf8Rule::Strict);
  if (u.status == Utf8Status::Incomplete) return resolve ? done(u.length) : NeedMore;
  if (u.status == Utf8Status::Invalid) return done(u.length);
  return done(u.length, glyphKey(u.code));
}

// ESC [ ...; extraMods is Alt for rxvt's ESC-prefixed forms.
Step csiSequence(std::string_view s, bool resolve, int extraMods) {
  if (s.size() == 2) return resolve ? done(2, altKey('[')) : NeedMore;
  if (s[2] == '[') {  // the Linux console's F1..F5
    if (s.size() == 3) return resolve ? done(3) : NeedMore;
    const char c = s[3];
    if (c >= 'A' && c <= 'E') {
      return done(4, pcKey(static_cast<Id>(static_cast<int>(Id::F1) + (c - 'A')), extraMods));
    }
    return done(4);
  }
  std::size_t i = 2;
  for (; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == '$' || (b >= 0x40 && b <= 0x7E)) break;  // rxvt ends Shift forms with '$'
    if (b < 0x20 || b > 0x3F) return done(i);           // not part of a sequence: drop what came
    if (i >= MaxSequence) return overlong(s, i);
  }
  if (i == s.size()) return resolve ? done(i) : NeedMore;
  const char final = s[i];
  const std::size_t used = i + 1;
  const std::string_view text = s.substr(2, i - 2);
  // Private markers and intermediates only come in reports, never in keys.
  for (char c : text) {
    if ((c >= '<' && c <= '?') || (c >= 0x20 && c <= 0x2F)) return done(used);
  }
  const Parameters p = parseParameters(text);
  int mods = extraMods;
  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      if (p.count < 1) return done(used);
      if (final == '~' && p.value[0] == 27 && p.count >= 3) {
        return done(used, characterKey(p.value[2], modifiers(p.value[1]) | extraMods));
      }
      const auto id = numberId(p.value[0], mods);
      if (!id) return done(used);
      if (final == '~' && p.count >= 2) mods |= modifiers(p.value[1]);
      if (final == '^') mods |= Ctrl;
      if (final == '$') mods |= Shift;
      if (final == '@') mods |= Ctrl | Shift;
      return done(used, pcKey(*id, mods));
    }
    case 'u':
      if (p.count < 1) return done(used);
      return done(used, characterKey(p.value[0], (p.count >= 2 ? modifiers(p.value[1]) : 0) | extraMods));
    default:
      break;
  }
  if (p.count >= 2) {
    mods |= modifiers(p.value[1]);
  } else if (p.count == 1) {
    mods |= modifiers(p.value[0]);
  }
  const auto id = letterId(final, mods, false);
  if (!id) return done(used);
  return done(used, pcKey(*id, mods));
}

// ESC O ...: cursor keys, F1..F4 and the application keypad.
Step ss3Sequence(std::string_view s, bool resolve, int extraMods) {
  if (s.size() == 2) return resolve ? done(2, altKey('O')) : NeedMore;
  std::size_t i = 2;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
    if (++i > MaxSequence) return overlong(s, i);
  }
  if (i == s.size()) return resolve ? done(i) : NeedMore;
  const auto final = static_cast<unsigned char>(s[i]);
  if (final < 0x40 || final > 0x7E) return done(i);
  const std::size_t used = i + 1;
  for (const auto& k : keypadKeys) {
    if (k.final == static_cast<char>(final)) return done(used, k.key);
  }
  const Parameters p = parseParameters(s.substr(2, i - 2));
  int mods = extraMods;
  if (p.count >= 1) mods |= modifiers(p.value[static_cast<std::size_t>(p.count - 1)]);
  const auto id = letterId(static_cast<char>(final), mods, true);
  if (!id) return done(used);
  return done(used, pcKey(*id, mods));
}

// A character outside ASCII, in UTF-8 or in the terminal's character set.
Step character(std::string_view s, bool resolve, const Charset* charset) {
  if (!charset) return utf8Character(s, resolve);
  const Charset::Typed t = charset->typed(s, resolve);
  if (t.more) return NeedMore;
  if (t.code) return done(t.used, Key{*t.code, 0});
  return done(t.used);
}

Step escape(std::string_view s, bool resolve, const Charset* charset) {
  if (s.size() == 1) return resolve ? done(1, Esc) : NeedMore;
  const auto c = static_cast<unsigned char>(s[1]);
  if (c == '[') return csiSequence(s, resolve, 0);
  if (c == 'O') return ss3Sequence(s, resolve, 0);
  if (c == 0x1B) {
    // rxvt sends Alt with a cursor or function key as ESC and the key's
    // sequence; otherwise two ESCs are two Esc keys.
    if (s.size() == 2) return resolve ? done(1, Esc) : NeedMore;
    if (s[2] == '[' || s[2] == 'O') {
      const std::string_view inner = s.substr(1);
      const Step st = s[2] == '[' ? csiSequence(inner, resolve, Alt) : ss3Sequence(inner, resolve, Alt);
      if (st.more) return NeedMore;
      if (st.used <= 2) return done(1, Esc);
      return done(st.used + 1, st.key);
    }
    return done(1, Esc);
  }
  if (c < 0x80) return done(2, altKey(c));
  // Alt with a character outside ASCII: the PC has no such key.
  const Step st = character(s.substr(1), resolve, charset);
  if (st.more) return NeedMore;
  return done(st.used + 1);
}

Step decodeOne(std::string_view s, bool resolve, const Charset* charset) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == 0x1B) return escape(s, resolve, charset);
  if (b < 0x80) return done(1, plainKey(b));
  return character(s, resolve, charset);
}

}  // namespace

void KeyDecoder::push(std::string_view bytes, Time now) {
  if (bytes.empty()) {
    advance(now);
    return;
  }
  advance(now);
  pending_.append(bytes);
  lastByte_ = now;
  decode(false);
}

void KeyDecoder::advance(Time now) {
  if (!pending_.empty() && now - lastByte_ >= EscapeTimeout) decode(true);
}

std::optional<Key> KeyDecoder::take() {
  if (keys_.empty()) return std::nullopt;
  const Key k = keys_.front();
  keys_.pop_front();
  return k;
}

std::optional<KeyDecoder::Time> KeyDecoder::deadline() const {
  if (pending_.empty()) return std::nullopt;
  return lastByte_ + EscapeTimeout;
}

void KeyDecoder::clear() {
  pending_.clear();
  keys_.clear();
}

void KeyDecoder::decode(bool resolve) {
  const std::string_view all = pending_;
  std::size_t pos = 0;
  while (pos < all.size()) {
    const Step st = decodeOne(all.substr(pos), resolve, charset_.get());
    if (st.more) break;
    if (st.key) keys_.push_back(*st.key);
    pos += st.used;
  }
  pending_.erase(0, pos);
}

}  // namespace ircpaint::terminal
