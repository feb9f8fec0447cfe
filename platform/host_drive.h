// Drive C: on the host: DOS paths mapped into the drive folder, and the file
// functions the program's file channel, probe and rescue are built on.
//
// A DOS path ("C:\mirc\pic.mrc") names <driveRoot>/mirc/pic.mrc. Names match
// without regard to letter case, as on DOS, for the code-page-437 letters
// too (an exact match wins); a new file
// keeps the case it was given. Codes 128..255 in a name become their Unicode
// characters in UTF-8. A mapped path never leaves the drive folder: ".." stops
// at the drive's root, "/" and "\" both separate folders, and an entry that
// is a symbolic link pointing out of the drive is refused.
//
// Every function reports a failure as an errno value (0 for success); the
// program decides what each one means to the user. ENOENT stands for a
// missing folder and for a missing file alike: hostFolderExists tells them
// apart. A file without its owner's write permission counts as read-only
// (the DOS attribute), whoever runs the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ircpaint::platform {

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

// Where a DOS path lands on the host.
struct HostPath {
  int error = 0;                  // ENOENT/ENOTDIR/ENODEV/EINVAL/EACCES... for the folder part
  bool folderMissing = false;     // a folder of the path does not exist
  std::filesystem::path folder;   // the host folder that holds the last name
  std::string name;               // the last name in host form (UTF-8), as given
  bool wildcard = false;          // the last name holds "*" or "?"
};

// Maps a DOS path; the last name may hold wildcards (they are only checked
// by the functions that take a pattern).
HostPath mapDosPath(std::string_view dosPath);

// Whether the folder that would hold the file of a DOS path exists.
bool hostFolderExists(std::string_view dosPath);

enum class Access { Read, Write };

// Opens an existing regular file (matched without regard to case).
int hostOpenExisting(std::string_view dosPath, Access access, int& fd);
// Creates a new empty file for writing; EEXIST when a file of that name (in
// any case) exists.
int hostCreate(std::string_view dosPath, int& fd);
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

// A file written aside, under a private name in its target's folder, and
// put in the target's place in one step once it is whole and on the disk.
struct PendingReplace {
  int fd = -1;
  std::filesystem::path temp;
  std::filesystem::path target;
};

// Starts a replace of the file a DOS path names: a new empty private file
// open for writing, with the permission bits of the existing target, or those
// a created file gets when there is none. Fails as hostCreate does.
int hostBeginReplace(std::string_view dosPath, PendingReplace& pending);
// Syncs and closes the private file, renames it over the target and syncs
// the folder. On a failure before the rename the private file is removed and
// the target is as it was.
int hostCommitReplace(PendingReplace& pending);
// Closes and removes the private file; the target is as it was.
void hostAbandonReplace(PendingReplace& pending);

// Whether an entry name is one of the program's own private files: a name
// no typed file name gives, which listings never show.
bool isPrivateName(std::string_view hostName);
// A new private name, unique to this process and call.
std::string privateName(std::string_view purpose);

// Writes the folder that holds the file of a DOS path through to the disk.
int hostSyncFolder(std::string_view dosPath);
// For the benchmark of a save: whether file and folder syncs happen (on by
// default).
void setSyncWrites(bool on);

// Writes bytes into a new file of a host folder outside the drive (made when
// missing) under the first of the names that is free, synced to the disk;
// never replaces a file. The path of the file, or the errno of the first
// failure (EEXIST when every name is taken).
int hostKeepOutside(const std::filesystem::path& folder, const std::vector<std::string>& names,
                    std::string_view bytes, std::filesystem::path& kept);

// The host path of the existing file a DOS path names.
std::optional<std::filesystem::path> hostPathOf(std::string_view dosPath);

// Names (CP437 bytes) of the entries of the path's folder that match its
// last name with the DOS wildcards "*" and "?" (no case); sorted; private
// files are never listed. A missing folder gives ENOENT; no match is no error.
int hostList(std::string_view dosPattern, std::vector<std::string>& names);

// Deletes every regular file that matches the pattern. ENOENT when nothing
// matches (or the folder is missing); EACCES for a read-only file. When a
// match is the file open on openFd (-1 for none), nothing is deleted and
// matchedOpen is set.
int hostDelete(std::string_view dosPattern, int openFd, bool& matchedOpen);

// Whether a file or folder of that name (any case) exists.
bool hostExists(std::string_view dosPath);

// Creates the folder a DOS path names, when it is missing (its parent must
// exist).
int hostMakeFolder(std::string_view dosPath);

// Gives the file `from` the name `to` in the same drive, failing with EEXIST
// rather than replacing an existing file.
int hostRenameNew(std::string_view fromDosPath, std::string_view toDosPath);

// DOS wildcard match of a whole name, without regard to case: "*" any run of
// characters, "?" one character, every other character itself; a pattern
// ending in ".*" also matches a name without an extension.
bool dosNameMatches(std::string_view pattern, std::string_view name);

}  // namespace ircpaint::platform
