#include "convert/cli/drive_names.h"

#include <cerrno>
#include <cstring>

#include "convert/cli/output_file.h"
#include "drive/drive.h"
#include "process/process.h"

namespace ircpaint::convert {

bool isDriveName(std::string_view name) {
  return name.size() >= 3 && (name[0] == 'C' || name[0] == 'c') && name[1] == ':' && name[2] == '\\';
}

std::string hostPathOfName(const std::string& name, bool forWriting) {
  if (!isDriveName(name)) return name;
  const char* const step = forWriting ? ": cannot write: " : ": cannot open: ";
  auto fail = [&](int error) -> FileFailure { return FileFailure{name + step + std::strerror(error)}; };
  // The command line is UTF-8; the drive takes code-page-437 names.
  const auto dos = drive::dosPathOfHostText(name);
  if (!dos) throw FileFailure{name + step + "the name is not UTF-8 or holds a character without a code-page-437 code"};
  // The drive's functions take the drive folder from the process's record.
  process::current().driveRoot = process::driveFolderOfEnvironment();
  const drive::HostPath mapped = drive::mapDosPath(*dos);
  if (mapped.error) throw fail(mapped.error);
  if (mapped.wildcard) throw fail(EINVAL);
  if (const auto existing = drive::hostPathOf(*dos)) return existing->string();
  // A name that exists but cannot be reached: a link that leads nowhere yet.
  if (drive::hostExists(*dos) && !forWriting) throw fail(ENOENT);
  if (!forWriting) throw fail(ENOENT);
  return (mapped.folder / mapped.name).string();
}

}  // namespace ircpaint::convert
