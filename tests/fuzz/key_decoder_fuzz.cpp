// Any byte stream, cut into pushes at any times, through the key decoder.
//
// The input is a run of records: a step byte (bit 7: the time only passes,
// no bytes come; bits 0..6: milliseconds since the last record), then for a
// push a length byte (0..63) and that many bytes. The same stream goes
// through a decoder for UTF-8 and one for a character set with characters of
// one and of two bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

using ircpaint::terminal::KeyDecoder;

std::shared_ptr<const ircpaint::terminal::Charset> twoByteSet() {
  static const auto set = std::make_shared<const ircpaint::terminal::Charset>(
      std::array<ircpaint::terminal::ShownGlyph, 256>{},
      std::vector<std::pair<std::string, std::uint8_t>>{{"\xE9", 130}, {"\x8E\xA1", 131}, {"\x8E\xA2", 132}});
  return set;
}

void check(bool holds) {
  if (!holds) std::abort();
}

void decode(KeyDecoder& d, const std::uint8_t* data, std::size_t size) {
  KeyDecoder::Time now{0};
  std::size_t pushed = 0;
  std::size_t taken = 0;
  auto takeAll = [&] {
    while (auto k = d.take()) {
      // {0, 0} is Ctrl+Break, which comes from the interrupt signal only.
      check(*k != ircpaint::terminal::Key{0, 0});
      // A picture is of a control code; a character without a code has none.
      if (k->kind == ircpaint::terminal::KeyKind::Picture) check(k->code < 32 || k->code == 127);
      if (k->kind == ircpaint::terminal::KeyKind::NoCode) check(k->code == 0 && k->scan == 0);
      ++taken;
    }
    check(!d.hasKey() && d.keyCount() == 0);
  };
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t step = data[at++];
    now += KeyDecoder::Time(step & 0x7F);
    if (step & 0x80) {
      d.advance(now);
    } else {
      const std::size_t asked = at < size ? data[at++] % 64 : 0;
      const std::size_t length = std::min(asked, size - at);
      d.push(std::string_view(reinterpret_cast<const char*>(data + at), length), now);
      at += length;
      pushed += length;
    }
    // Waiting bytes and a deadline go together, and the deadline is never
    // further than the timeout from now.
    check(d.needsMore() == d.deadline().has_value());
    if (d.needsMore()) check(*d.deadline() <= now + KeyDecoder::EscapeTimeout);
    // Every key is made of at least one byte.
    check(taken + d.keyCount() <= pushed);
    if (step & 0x40) takeAll();
  }
  // Once the timeout has passed without bytes, nothing waits any more.
  if (auto deadline = d.deadline()) d.advance(*deadline);
  check(!d.needsMore());
  takeAll();
  check(taken <= pushed);
  d.clear();
  check(!d.needsMore() && !d.hasKey());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder utf8;
  decode(utf8, data, size);
  KeyDecoder charset(twoByteSet());
  decode(charset, data, size);
  return 0;
}
