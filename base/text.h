// The small vocabulary every layer shares: the program's byte texts and the
// endings of a write.
#pragma once

#include <cstdint>
#include <string>

namespace ircpaint {

// A byte string; each byte is one code-page-437 character code 0..255.
using Text = std::string;

enum class WriteEnding { Stay, NewLine, NextZone };

// The width of a print zone, on the screen and in a file.
constexpr int ZoneWidth = 14;

}  // namespace ircpaint
