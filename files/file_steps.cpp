/*
 * Turns the errno of a failed host call into the program's own error code and ends the program
 * with it. The answer depends on the step: fileError settles a missing file, a full disk and a bad
 * name first, then looks in the table shared by every step, and last takes the step's own
 * fallback. failFileStep hands the result to stopWithError, and deleteFile goes the same way for a
 * failed deletion.
 */
#include "files/file_steps.h"

#include <cerrno>
#include <initializer_list>

#include "files/channel.h"
#include "drive/drive.h"

namespace ircpaint {

namespace {

struct Mapping {
  int err;
  ErrorCode code;
};

// What the host reports the same way in every step. A write-protected disk
// (EROFS) and a sharing or lock conflict are "Permission denied", as DOS
// reports them.
constexpr Mapping everyStep[] = {
    {ENOTDIR, ErrorCode::PathNotFound},
    {EMFILE, ErrorCode::TooManyFiles},
    {ENFILE, ErrorCode::TooManyFiles},
    {EIO, ErrorCode::DeviceIOError},
    {EROFS, ErrorCode::PermissionDenied},
    {EBUSY, ErrorCode::PermissionDenied},
    {ETXTBSY, ErrorCode::PermissionDenied},
    {EAGAIN, ErrorCode::PermissionDenied},
    {EWOULDBLOCK, ErrorCode::PermissionDenied},
    {ENOLCK, ErrorCode::PermissionDenied},
    {EDEADLK, ErrorCode::PermissionDenied},
    {ENXIO, ErrorCode::DeviceUnavailable},
    {ENODEV, ErrorCode::DeviceUnavailable},
    {ENOMEDIUM, ErrorCode::DiskNotReady},
    {EMEDIUMTYPE, ErrorCode::DiskMediaError},
    {ENOMEM, ErrorCode::OutOfMemory},
    {EACCES, ErrorCode::PathFileAccessError},
    {EPERM, ErrorCode::PathFileAccessError},
    {EISDIR, ErrorCode::PathFileAccessError},
    {ELOOP, ErrorCode::PathFileAccessError},
    {EEXIST, ErrorCode::PathFileAccessError},
};

// Per step: what a missing file (ENOENT in an existing folder) means, what
// a full disk means, and what any other failure means.
struct StepTable {
  FileStep step;
  ErrorCode missingFile;
  ErrorCode noRoom;
  ErrorCode other;
};

constexpr StepTable steps[] = {
    {FileStep::OpenRead, ErrorCode::FileNotFound, ErrorCode::DiskFull, ErrorCode::FileNotFound},
    {FileStep::OpenWrite, ErrorCode::PathFileAccessError, ErrorCode::TooManyFiles, ErrorCode::TooManyFiles},
    // A folder without room for another entry.
    {FileStep::Create, ErrorCode::PathFileAccessError, ErrorCode::TooManyFiles, ErrorCode::PathFileAccessError},
    {FileStep::Write, ErrorCode::DeviceIOError, ErrorCode::DiskFull, ErrorCode::PathFileAccessError},
    {FileStep::Read, ErrorCode::DeviceIOError, ErrorCode::DeviceIOError, ErrorCode::DeviceIOError},
    {FileStep::Seek, ErrorCode::DeviceIOError, ErrorCode::DeviceIOError, ErrorCode::DeviceIOError},
    {FileStep::Close, ErrorCode::DeviceIOError, ErrorCode::DiskFull, ErrorCode::DeviceIOError},
    {FileStep::Delete, ErrorCode::FileNotFound, ErrorCode::PathFileAccessError, ErrorCode::PathFileAccessError},
};

bool opensByName(FileStep step) {
  return step == FileStep::OpenRead || step == FileStep::OpenWrite || step == FileStep::Create ||
         step == FileStep::Delete;
}

}  // namespace

ErrorCode fileError(FileStep step, int err, std::string_view path) {
  // A step without a row of its own would be read as OpenRead, so a new FileStep needs a row in
  // steps.
  const StepTable* table = &steps[0];
  for (const auto& s : steps) {
    if (s.step == step) table = &s;
  }
  if (err == ENOENT) {
    // ENOENT comes for a missing file and a missing folder alike, so the folder is looked up to
    // tell them apart. Steps on an open handle skip the lookup: ENOENT in Read gives
    // DeviceIOError.
    return opensByName(step) && !drive::hostFolderExists(path) ? ErrorCode::PathNotFound
                                                                   : table->missingFile;
  }
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return table->noRoom;
  // Only a step that takes a name can blame it. EINVAL from a Seek falls through both tables to
  // DeviceIOError.
  if (opensByName(step) && (err == EINVAL || err == ENAMETOOLONG || err == EILSEQ)) {
    return ErrorCode::BadFileName;
  }
  // The first match wins. EAGAIN and EWOULDBLOCK can be the same number, which a switch would
  // refuse as a duplicate case; here both rows must keep the same code.
  for (const auto& m : everyStep) {
    if (m.err == err) return m.code;
  }
  return table->other;
}

void failFileStep(FileStep step, int err, std::string_view path, SourceSite site) {
  stopWithError(fileError(step, err, path), site);
}

void deleteFile(const Text& path) {
  bool matchedOpen = false;
  const int e = drive::hostDelete(path, channelHandle(), matchedOpen);
  // Tested before e, so a match with the channel's open file is reported as such whatever errno
  // came with it.
  if (matchedOpen) stopWithError(ErrorCode::FileAlreadyOpen);
  if (e) failFileStep(FileStep::Delete, e, path);
}

}  // namespace ircpaint
