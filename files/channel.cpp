// Placeholder until the file channel lands.
#include "files/channel.h"

namespace ircpaint {

void openForOutput(const Text&) {}
void openForInput(const Text&) {}
void writeItem(std::int16_t, WriteEnding) {}
void writeLine(const Text&) {}
std::int16_t readItem() { return 0; }
std::uint32_t fileLength() { return 0; }
void closeFile() {}
bool channelOpen() { return false; }
void abandonFile() {}

}  // namespace ircpaint
