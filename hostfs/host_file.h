// Host file work shared by the drive and the converter: the calls on open
// files, the program's private names, the one writer of whole files, and the
// fault seam that tests use to make any of these calls fail.
//
// Every function reports a failure as an errno value (0 for success).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ircpaint::hostfs {

// The host calls that the fault seam can make fail. Create, Owner, Mode,
// Reserve, Truncate, Rename and FolderSync are the steps of the whole-file
// writer; Write and Sync are shared with every open file.
enum class Op { Open, Read, Write, Delete, Sync, Rename, Close, Create, Owner, Mode, Reserve, Truncate, FolderSync };
constexpr int OpCount = 13;

// Test seam: makes chosen calls of the host file layer fail as the host
// would, with a chosen errno.
class HostFaults {
 public:
  // The n-th call of op from now (1 is the next one) fails with err.
  void failNth(Op op, int n, int err);
  // Runs act just before the n-th call of op from now, which then goes on:
  // for tests that look at the files between two steps.
  void actAt(Op op, int n, std::function<void()> act);
  // Forgets every planned fault and restarts the counts.
  void reset();
  // Counts one call of op; the errno it must fail with, or 0. Allocates
  // nothing, so a signal handler may count too.
  int take(Op op);

 private:
  struct Planned {
    Op op;
    long at;
    int err;
    std::function<void()> act;
  };
  std::vector<Planned> planned_;
  long calls_[OpCount] = {};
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
// A new private name, unique to this process and call: the prefix, the
// purpose, the process id and a count, short enough to sit beside any name.
std::string privateName(std::string_view purpose);

// A private file older than this whose process is gone is left over.
constexpr std::chrono::seconds StaleAge{60};
// Clears what a process that is no longer running left in a folder: only
// files of the exact shape privateName makes (purpose, decimal process id,
// count, nothing after), regular, owned by this user, whose process is gone.
// A rewrite in place that it left half done is finished from its journal
// at once; its other files go once StaleAge old; a whole rescue stays for
// keepLeftRescues. Look-alikes, other users' files and the files of a live
// process stay. The number removed.
int removeStalePrivateFiles(const std::filesystem::path& folder);
// Gives every whole rescue file that a process which is gone left in folder
// the first free of names (as hostKeepNew does). The names given.
std::vector<std::string> keepLeftRescues(const std::filesystem::path& folder, const char* const* names,
                                         int nameCount);

// For the benchmark of a save: whether file and folder syncs happen (on by
// default).
void setSyncWrites(bool on);

// The one writer of whole files. A new file is written under a private name
// in its target's folder: created with mode 0600, O_EXCL and O_NOFOLLOW,
// given the target's owner (where the process may) and mode before its first
// byte, synced, put in the target's place by one rename, and the folder
// synced. A target with other hard links keeps them: at the commit, under a
// lock on the target (flock, so writers take turns), the private file
// becomes a journal (the whole new content, synced), the target's whole new
// size is reserved, so a full disk fails before any byte of it changes, then
// it is rewritten from the journal and cut to length, and the journal goes.
// A kill during the rewrite leaves the journal; the next replace in that
// folder, or the next start, finishes the rewrite from it.
struct PendingReplace {
  int fd = -1;        // the private file, open for writing
  int folderFd = -1;  // the target's folder
  std::string temp;   // the private file's name in that folder
  std::string name;   // the target's name in that folder
  int linkedFd = -1;  // a hard-linked target, rewritten in place
  // The folder takes no new file: the bytes are held in memory (fd) and the
  // target, which the user may write, is rewritten in place at the commit,
  // as the shell would write it, so a kill during that rewrite may leave it
  // half written. Only under WriteRule::AsShell.
  bool inPlace = false;
};

// Who may have the target replaced.
enum class WriteRule {
  // The caller has checked the target (the drive's DOS rule).
  Checked,
  // A target the user may not write is refused, as the shell refuses it;
  // one the user may write in a folder that takes no new file is written in
  // place, as the shell writes it (PendingReplace::inPlace).
  AsShell,
};

// Starts a replace of a host file (existing or not, its folder existing).
// Removes what dead processes left in the folder first.
int hostBeginReplaceAt(const std::filesystem::path& target, PendingReplace& pending,
                       WriteRule rule = WriteRule::Checked);
// Syncs and closes the private file, renames it over the target and syncs
// the folder. On a failure before the rename the private file is removed and
// the target is as it was.
int hostCommitReplace(PendingReplace& pending);
// Closes and removes the private file; the target is as it was.
void hostAbandonReplace(PendingReplace& pending);

// The writer for a file that must never replace another: bytes written as
// above into folder (a path of the host, NUL-terminated) and given the first
// of names that is free, without regard to letter case. The index of that
// name in kept. Async-signal-safe: no heap, no stdio, so a fault's handler
// may keep the art with it. EEXIST when every name is taken.
int hostKeepNew(const char* folder, const char* const* names, int nameCount, const char* bytes, std::size_t size,
                int& kept);

// Writes bytes into a new file of a host folder (made when missing) under
// the first of the names that is free (hostKeepNew). The path of the file,
// or the errno of the first failure (EEXIST when every name is taken).
int hostKeepOutside(const std::filesystem::path& folder, const std::vector<std::string>& names,
                    std::string_view bytes, std::filesystem::path& kept);

}  // namespace ircpaint::hostfs
