// Whether a file exists, learnt as the DOS program learnt it: a bare
// directory listing of the path into a probe file, judged by its length.
#include "errors/errors.h"
#include "files/channel.h"
#include "files/file_steps.h"
#include "files/files.h"
#include "platform/interpreter.h"

namespace ircpaint {

int FileExists(const Text& path) {
  // The path must reach the listing as one argument: a quote would end it.
  if (path.find('"') != Text::npos) stopWithError(ErrorCode::BadFileName);
  const Text probeFile = artDirectory + "TestDir.txt";
  if (platform::runCommand(platform::listingCommand(path, probeFile)) != 0) {
    stopWithError(ErrorCode::IllegalFunctionCall);
  }
  openForInput(probeFile);
  const int result = fileLength() > 0 ? 1 : 0;
  closeFile();
  deleteFile(probeFile);
  return result;
}

}  // namespace ircpaint
