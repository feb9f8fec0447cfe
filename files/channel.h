// The text file channel: the only way the program touches file contents.
// At most one file is open at a time.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace ircpaint {

void openForOutput(const Text& path);
void openForInput(const Text& path);
void writeItem(std::int16_t value, WriteEnding ending);
void writeLine(const Text& text);
std::int16_t readItem();
std::uint32_t fileLength();
void closeFile();

// For the error stop: whether a file is open, and closing it without writing
// anything more (after a failure while closing).
bool channelOpen();
void abandonFile();

}  // namespace ircpaint
