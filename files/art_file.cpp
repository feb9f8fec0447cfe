// The art file: the art size, then fore, back and char of every cell.
#include <cerrno>

#include "base/utf8.h"
#include "canvas/canvas.h"
#include "drive/drive.h"
#include "errors/errors.h"
#include "files/channel.h"
#include "files/file_steps.h"
#include "files/files.h"
#include "files/item_format.h"
#include "files/rescue.h"
#include "hostfs/host_file.h"
#include "pc/cp437.h"
#include "screen/message.h"

namespace ircpaint {

std::optional<Text> artPathOfName(std::string_view name) {
  Text dos;
  for (const char32_t c : decodeUtf8(name, Utf8Rule::Lenient)) {
    if (c < 128) {
      dos.push_back(static_cast<char>(c));
      continue;
    }
    const auto code = pc::unicodeToCp437(c);
    if (!code) return std::nullopt;
    dos.push_back(static_cast<char>(*code));
  }
  const bool fromDrive = dos.size() >= 2 && dos[1] == ':';
  Text path = fromDrive ? dos : artDirectory + dos;
  const auto lastName = path.find_last_of("\\/");
  if (path.find('.', lastName == Text::npos ? 0 : lastName + 1) == Text::npos) path += ".mrc";
  return path;
}

std::optional<Text> artOpenProblem(const Text& path) {
  if (!channelTakesPath(path)) return Text(errorText(ErrorCode::BadFileName));
  int fd = -1;
  const int e = drive::hostOpenExisting(path, drive::Access::Read, fd);
  if (e == 0) {
    hostfs::hostClose(fd);
    return std::nullopt;
  }
  // The probe finds no file where the file or its folder is missing.
  if (e == ENOENT) return MissingArtMessage;
  return Text(errorText(fileError(FileStep::OpenRead, e, path)));
}

void SaveArt(const Text& path) {
  openForOutput(path);
  forEachArtItem([](std::int16_t value, WriteEnding ending) { writeItem(value, ending); });
  closeFile();
  takeArtSnapshot();
}

void LoadArt(const Text& path) {
  if (FileExists(path) != 1) {
    ShowMessage(MissingArtMessage);
    return;
  }
  openForInput(path);
  // Far past any art (a sparse file, a disk image): refused at once rather
  // than read to its end.
  if (fileLength() > ArtFileReadLimit) {
    closeFile();
    ShowMessage("Not a valid art file!");
    return;
  }
  const std::int16_t width = readItem();
  const std::int16_t height = readItem();
  // A size the canvas cannot hold never reaches it.
  if (width < 1 || width > MaxArtWidth || height < 1 || height > MaxArtHeight) {
    closeFile();
    ShowMessage("Not a valid art file!");
    return;
  }
  // The cells are read aside first, so a file that fails half-way leaves the
  // art as it was for the rescue.
  Canvas staging = canvas;
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      staging.fore(x, y) = readItem();
      staging.back(x, y) = readItem();
      staging.chr(x, y) = readItem();
    }
  }
  closeFile();
  canvas = staging;
  artWidth = width;
  artHeight = height;
  takeArtSnapshot();
}

}  // namespace ircpaint
