// The text file channel: one file at a time, written and read through a
// 512-byte buffer.
#include "files/channel.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "errors/errors.h"
#include "files/file_steps.h"
#include "files/item_format.h"
#include "files/item_reader.h"
#include "drive/drive.h"

namespace ircpaint {

namespace {

constexpr std::size_t BlockSize = 512;

enum class Mode { Closed, Reading, Writing };

// The open file's bytes for the item reader, read block by block.
class ChannelBytes final : public ByteCursor {
 public:
  int peek() override;
  void skip() override;
};

ChannelBytes channelBytes;

struct Channel {
  Mode mode = Mode::Closed;
  int handle = -1;
  char buffer[BlockSize] = {};
  std::uint16_t count = 0;
  std::uint16_t filled = 0;
  std::uint8_t column = 0;
  // A file being written goes to a private file that takes the target's
  // place only at the close, so a failure never leaves a half-written file.
  hostfs::PendingReplace pending;
  // No block is left to read: the physical end was met (the reader stops
  // asking at a code 26).
  bool atEnd = false;
  Text path;
  ItemReader reader{channelBytes};
};

Channel channel;

// The private file an operation holds, as a DOS path; empty for none.
Text heldPrivateFile;

// Removes the held file without the fault seam: whatever failed before,
// nothing of the operation is left behind.
void dropPrivateFile() {
  if (heldPrivateFile.empty()) return;
  const drive::HostPath hp = drive::mapDosPath(heldPrivateFile);
  if (!hp.error && hostfs::isPrivateName(hp.name)) ::unlink((hp.folder / hp.name).c_str());
  heldPrivateFile.clear();
}

void checkPath(const Text& path) {
  if (!channelTakesPath(path)) stopWithError(ErrorCode::BadFileName);
}

void startChannel(const Text& path, Mode mode, int handle) {
  channel = Channel{};
  channel.mode = mode;
  channel.handle = handle;
  channel.path = path;
}

// A write-out that fails drops its bytes, so nothing tries them again.
void writeOut() {
  if (channel.count == 0) return;
  const std::size_t asked = channel.count;
  channel.count = 0;
  std::size_t stored = 0;
  if (const int e = hostfs::hostWrite(channel.handle, channel.buffer, asked, stored)) {
    failFileStep(FileStep::Write, e, channel.path);
  }
  if (stored < asked) stopWithError(ErrorCode::DiskFull);
}

void putBytes(std::string_view bytes) {
  for (const char b : bytes) {
    if (channel.count == BlockSize) writeOut();
    channel.buffer[channel.count++] = b;
  }
}

// The next byte of the file, or -1 at its end.
int ChannelBytes::peek() {
  while (channel.count >= channel.filled) {
    if (channel.atEnd) return -1;
    std::size_t got = 0;
    if (const int e = hostfs::hostRead(channel.handle, channel.buffer, BlockSize, got)) {
      failFileStep(FileStep::Read, e, channel.path);
    }
    channel.count = 0;
    channel.filled = static_cast<std::uint16_t>(got);
    if (got == 0) channel.atEnd = true;
  }
  return static_cast<unsigned char>(channel.buffer[channel.count]);
}

void ChannelBytes::skip() { ++channel.count; }

std::int64_t seekTo(std::int64_t offset, int whence) {
  std::int64_t at = 0;
  if (const int e = hostfs::hostSeek(channel.handle, offset, whence, at)) {
    failFileStep(FileStep::Seek, e, channel.path);
  }
  return at;
}

}  // namespace

bool channelTakesPath(const Text& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    const bool driveColon = c == ':' && i == 1 &&
                            ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (c < 32 || (Text("\"+,:;<=>[]|*?").find(static_cast<char>(c)) != Text::npos && !driveColon)) return false;
  }
  return true;
}

void openForOutput(const Text& path) {
  if (channelOpen()) stopWithError(ErrorCode::FileAlreadyOpen);
  checkPath(path);
  // An existing file must take writing, as it would be written in place.
  int fd = -1;
  const int e = drive::hostOpenExisting(path, drive::Access::Write, fd);
  if (e == 0) {
    hostfs::hostClose(fd);
  } else if (e != ENOENT || !drive::hostFolderExists(path)) {
    failFileStep(FileStep::OpenWrite, e, path);
  }
  hostfs::PendingReplace pending;
  if (const int c = drive::hostBeginReplace(path, pending)) failFileStep(FileStep::Create, c, path);
  startChannel(path, Mode::Writing, pending.fd);
  channel.pending = pending;
}

void openForInput(const Text& path) {
  if (channelOpen()) stopWithError(ErrorCode::FileAlreadyOpen);
  checkPath(path);
  int fd = -1;
  if (const int e = drive::hostOpenExisting(path, drive::Access::Read, fd)) {
    failFileStep(FileStep::OpenRead, e, path);
  }
  startChannel(path, Mode::Reading, fd);
}

void writeItem(std::int16_t value, WriteEnding ending) {
  std::string bytes;
  appendItem(bytes, channel.column, value, ending);
  putBytes(bytes);
}

void writeLine(const Text& text) {
  std::string bytes;
  appendBytes(bytes, channel.column, text);
  appendBytes(bytes, channel.column, "\r\n");
  putBytes(bytes);
}

std::int16_t readItem() {
  const Item item = channel.reader.next();
  switch (item.failure) {
    case ItemFailure::None:
      break;
    case ItemFailure::PastEnd:
      stopWithError(ErrorCode::InputPastEndOfFile);
    case ItemFailure::Overflow:
      stopWithError(ErrorCode::Overflow);
    case ItemFailure::TypeMismatch:
      stopWithError(ErrorCode::TypeMismatch);
  }
  return item.value;
}

std::uint32_t fileLength() {
  if (channel.mode == Mode::Closed) return 0;
  if (channel.mode == Mode::Writing) writeOut();
  const std::int64_t here = seekTo(0, SEEK_CUR);
  const std::int64_t end = seekTo(0, SEEK_END);
  seekTo(here, SEEK_SET);
  return static_cast<std::uint32_t>(end);
}

void closeFile() {
  if (channel.mode == Mode::Closed) return;
  if (channel.mode == Mode::Writing) {
    // A failing write-out leaves the channel open for the stop to drop.
    writeOut();
    hostfs::PendingReplace pending = channel.pending;
    const Text path = channel.path;
    channel = Channel{};
    // The whole file takes the target's place, also one that received no
    // bytes: it replaces the target with an empty file.
    if (const int e = hostfs::hostCommitReplace(pending)) failFileStep(FileStep::Write, e, path);
    return;
  }
  const int fd = channel.handle;
  const Text path = channel.path;
  channel = Channel{};
  if (const int e = hostfs::hostClose(fd)) failFileStep(FileStep::Close, e, path);
}

void closeForStop() {
  if (channel.mode == Mode::Writing) {
    abandonFile();
  } else {
    closeFile();
  }
  dropPrivateFile();
}

void holdPrivateFile(const Text& path) {
  dropPrivateFile();
  heldPrivateFile = path;
}

void releasePrivateFile() { heldPrivateFile.clear(); }

bool channelOpen() { return channel.mode != Mode::Closed; }

void abandonFile() {
  dropPrivateFile();
  if (channel.mode == Mode::Closed) return;
  if (channel.mode == Mode::Writing) {
    hostfs::hostAbandonReplace(channel.pending);
  } else {
    hostfs::hostClose(channel.handle);
  }
  channel = Channel{};
}

int channelHandle() { return channel.mode == Mode::Closed ? -1 : channel.handle; }

}  // namespace ircpaint
