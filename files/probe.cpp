// Whether a file exists, learnt as the DOS program learnt it: a bare
// directory listing of the path into a probe file, judged by its length.
// The probe file has a private name of its own for each probe, so it never
// meets a user's file or another editor's probe.
#include "errors/errors.h"
#include "files/channel.h"
#include "files/file_steps.h"
#include "files/files.h"
#include "drive/drive.h"
#include "drive/interpreter.h"

namespace ircpaint {

int FileExists(const Text& path) {
  // The path must reach the listing as one argument: a quote would end it.
  if (path.find('"') != Text::npos) stopWithError(ErrorCode::BadFileName);
  const Text probeFile = artDirectory + hostfs::privateName("probe");
  holdPrivateFile(probeFile);
  int listingFailure = 0;
  if (drive::runCommand(drive::listingCommand(path, probeFile), listingFailure) != 0) {
    stopWithError(ErrorCode::IllegalFunctionCall);
  }
  if (listingFailure) {
    // The probe file tells nothing: whether the file exists is unknown.
    failFileStep(FileStep::Write, listingFailure, probeFile);
  }
  openForInput(probeFile);
  const int result = fileLength() > 0 ? 1 : 0;
  closeFile();
  deleteFile(probeFile);
  releasePrivateFile();
  return result;
}

}  // namespace ircpaint
