// The text file channel: the only way the program touches file contents.
// At most one file is open at a time.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace ircpaint {

// Whether a path holds only characters a file name may have (no control
// character, wildcard or one of " + , : ; < = > [ ] |, a drive's colon
// apart); the opens end with "Bad file name" on any other.
bool channelTakesPath(const Text& path);
void openForOutput(const Text& path);
void openForInput(const Text& path);
void writeItem(std::int16_t value, WriteEnding ending);
void writeLine(const Text& text);
std::int16_t readItem();
std::uint32_t fileLength();
void closeFile();

// For the error stop: whether a file is open, and closing it without writing
// anything more (after a failure while closing). A file being written is
// dropped: its target keeps what it held before the open.
bool channelOpen();
void abandonFile();
// The stop's close: a file being read is closed as closeFile does, a file
// being written is dropped as abandonFile does.
void closeForStop();

// A private file an operation makes and deletes itself (the probe's
// listing): held from its making to its deletion, so that a stop in between
// removes it (closeForStop, abandonFile).
void holdPrivateFile(const Text& path);
void releasePrivateFile();

}  // namespace ircpaint
