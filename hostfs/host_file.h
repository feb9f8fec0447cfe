// Host file work shared by the drive and the converter: the calls on open
// files, the program's private names, the replace of a whole file, and the
// fault seam that tests use to make any of these calls fail.
//
// Every function reports a failure as an errno value (0 for success).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ircpaint::hostfs {

// The host calls that the fault seam can make fail.
enum class Op { Open, Read, Write, Delete, Sync, Rename, Close };

// Test seam: makes chosen calls of the host file layer fail as the host
// would, with a chosen errno.
class HostFaults {
 public:
  // The n-th call of op from now (1 is the next one) fails with err.
  void failNth(Op op, int n, int err);
  // Forgets every planned fault and restarts the counts.
  void reset();
  // Counts one call of op; the errno it must fail with, or 0.
  int take(Op op);

 private:
  struct Planned {
    Op op;
    long at;
    int err;
  };
  std::vector<Planned> planned_;
  long calls_[7] = {0, 0, 0, 0, 0, 0, 0};
};

HostFaults& hostFaults();

// Reads up to size bytes; got 0 at the end of the file.
int hostRead(int fd, char* buffer, std::size_t size, std::size_t& got);
// Writes all bytes, or as many as the host takes: stored < size without an
// errno means the host stored fewer.
int hostWrite(int fd, const char* bytes, std::size_t size, std::size_t& stored);
// Cuts the file to length 0 and moves to its start.
int hostTruncate(int fd);
// lseek with whence SEEK_SET, SEEK_CUR or SEEK_END.
int hostSeek(int fd, std::int64_t offset, int whence, std::int64_t& position);
// Writes the file's data through to the disk.
int hostSync(int fd);
int hostClose(int fd);

// A file without its owner's write permission counts as read-only (the DOS
// attribute), whoever runs the program.
bool isReadOnly(mode_t mode);

// Whether an entry name is one of the program's own private files: a name
// no typed file name gives, which listings never show.
bool isPrivateName(std::string_view hostName);
// A new private name, unique to this process and call.
std::string privateName(std::string_view purpose);

// Writes a host folder through to the disk.
int hostSyncFolderAt(const std::filesystem::path& folder);
// For the benchmark of a save: whether file and folder syncs happen (on by
// default).
void setSyncWrites(bool on);

// A file written aside, under a private name in its target's folder, and
// put in the target's place in one step once it is whole and on the disk.
struct PendingReplace {
  int fd = -1;
  std::filesystem::path temp;
  std::filesystem::path target;
};

// Starts a replace of a host file (existing or not, its folder existing): a
// new empty private file open for writing, with the permission bits and owner
// of the existing target where the process may keep them.
int hostBeginReplaceAt(const std::filesystem::path& target, PendingReplace& pending);
// Syncs and closes the private file, renames it over the target and syncs
// the folder. On a failure before the rename the private file is removed and
// the target is as it was.
int hostCommitReplace(PendingReplace& pending);
// Closes and removes the private file; the target is as it was.
void hostAbandonReplace(PendingReplace& pending);

// Writes bytes into a new file of a host folder (made when missing) under
// the first of the names that is free, synced to the disk; never replaces a
// file. The path of the file, or the errno of the first failure (EEXIST when
// every name is taken).
int hostKeepOutside(const std::filesystem::path& folder, const std::vector<std::string>& names,
                    std::string_view bytes, std::filesystem::path& kept);

}  // namespace ircpaint::hostfs
