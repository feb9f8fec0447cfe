// The drive's file functions: open, create, replace, list, delete, rename.
#include <fcntl.h>
#include <time.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "drive/drive.h"
#include "drive/drive_names.h"

namespace fs = std::filesystem;

namespace ircpaint::drive {

using namespace hostfs;

namespace {

// A file with other hard links is rewritten in place under its lock: a
// reader that holds the shared lock reads one whole version. A writer that
// keeps the lock longer than a second (stopped, say) is not waited for.
void waitForWriters(int fd) {
  for (int tries = 0; tries < 100; ++tries) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

int hostOpenExisting(std::string_view dosPath, Access access, int& fd) {
  fd = -1;
  if (const int f = hostFaults().take(Op::Open)) return f;
  const HostPath hp = mapDosPath(dosPath);
  if (hp.error) return hp.error;
  if (hp.wildcard) return EINVAL;
  fs::path full;
  if (const int e = resolveExisting(hp, full)) return e;
  struct stat st;
  if (::stat(full.c_str(), &st) != 0) {
    // A dangling link names a file not made yet.
    struct stat link;
    if (errno == ENOENT && ::lstat(full.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return ENOENT;
    return errno == ENOENT ? EACCES : errno;
  }
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // Devices, pipes and sockets are not files of this drive.
  if (!S_ISREG(st.st_mode)) return EACCES;
  if (access == Access::Write && isReadOnly(st.st_mode)) return EACCES;
  const int flags = (access == Access::Read ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int opened;
  do {
    opened = ::open(full.c_str(), flags);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  // Something else may have taken the name since the check.
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    return EACCES;
  }
  ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
  if (access == Access::Read) waitForWriters(opened);
  fd = opened;
  return 0;
}

int hostCreate(std::string_view dosPath, int& fd) {
  fd = -1;
  if (const int f = hostFaults().take(Op::Open)) return f;
  const HostPath hp = mapDosPath(dosPath);
  if (hp.error) return hp.error;
  if (hp.wildcard) return EINVAL;
  // O_EXCL below refuses only the exact name, so this lookup is what stops "PIC.MRC" from being
  // created beside "pic.mrc".
  if (findEntry(hp.folder, hp.name)) return EEXIST;
  struct stat st;
  if (::stat(hp.folder.c_str(), &st) == 0 && isReadOnly(st.st_mode)) return EACCES;
  int opened;
  do {
    // O_EXCL also closes the gap between the lookup and the open: a file or link that appears
    // under this exact name in between gives EEXIST and is not opened.
    opened = ::open((hp.folder / hp.name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  fd = opened;
  return 0;
}

int hostBeginReplace(std::string_view dosPath, PendingReplace& pending) {
  const HostPath hp = mapDosPath(dosPath);
  if (hp.error) return hp.error;
  if (hp.wildcard) return EINVAL;
  fs::path target = hp.folder / hp.name;
  if (findEntry(hp.folder, hp.name)) {
    if (const int e = resolveExisting(hp, target)) return e;
    // A link the user placed is written through, wherever it leads: its
    // target is replaced (made, for a dangling link) and the link stays.
    fs::path end;
    if (const int e = endOfLinks(target, end)) return e;
    std::error_code ec;
    const fs::path folder = fs::canonical(end.parent_path(), ec);
    if (ec) return ENOENT;
    target = folder / end.filename();
  }
  // A read-only folder takes no new file, as on DOS, whoever runs the
  // program.
  struct stat st;
  if (::stat(target.parent_path().c_str(), &st) == 0 && isReadOnly(st.st_mode)) return EACCES;
  return hostBeginReplaceAt(target, pending, WriteRule::Checked);
}

int hostList(std::string_view dosPattern, std::vector<std::string>& names) {
  names.clear();
  const HostPath hp = mapDosPath(dosPattern);
  if (hp.error) return hp.error;
  if (const int f = hostFaults().take(Op::Open)) return f;
  std::error_code ec;
  std::vector<std::string> found;
  for (fs::directory_iterator it(hp.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // A link that leads to nothing names no file yet.
    struct stat st;
    if (!isPrivateName(entry) && dosNameMatches(hp.name, entry) && ::stat(it->path().c_str(), &st) == 0) {
      found.push_back(entry);
    }
  }
  if (ec) return ec.value();
  std::sort(found.begin(), found.end());
  for (const auto& f : found) names.push_back(toCp437(f));
  return 0;
}

// Works in three passes: collect the matches, look for the open file among them, then delete.
// Collecting first keeps the deletions from disturbing the directory scan, and finishing the
// second pass before the third ensures that a match with the open file leaves everything in place.
int hostDelete(std::string_view dosPattern, int openFd, bool& matchedOpen) {
  matchedOpen = false;
  const HostPath hp = mapDosPath(dosPattern);
  if (hp.error) return hp.error;
  std::error_code ec;
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(hp.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    struct stat st;
    // lstat judges the entry itself: folders are skipped, and a link is taken whatever it points
    // to.
    if (dosNameMatches(hp.name, entry) && ::lstat(it->path().c_str(), &st) == 0 &&
        (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
      matches.push_back(it->path());
    }
  }
  if (ec) return ec.value();
  if (matches.empty()) return ENOENT;
  std::sort(matches.begin(), matches.end());
  struct stat openStat{};
  const bool haveOpen = openFd >= 0 && ::fstat(openFd, &openStat) == 0;
  for (const auto& m : matches) {
    struct stat st;
    // Device and inode identify the file, not its name, and stat follows links, so a hard or
    // symbolic link to the open file also counts as a match.
    if (haveOpen && ::stat(m.c_str(), &st) == 0 && st.st_dev == openStat.st_dev && st.st_ino == openStat.st_ino) {
      matchedOpen = true;
      return 0;
    }
  }
  for (const auto& m : matches) {
    // The first failure ends the pass without undoing earlier deletions: with a, b and c matched
    // and b read-only, a is gone, b and c remain, and the result is EACCES.
    if (const int f = hostFaults().take(Op::Delete)) return f;
    struct stat st;
    if (::lstat(m.c_str(), &st) != 0) return errno;
    // Only a regular file's own mode counts here; for a link, unlink removes the link and leaves
    // its target alone.
    if (S_ISREG(st.st_mode) && isReadOnly(st.st_mode)) return EACCES;
    if (::unlink(m.c_str()) != 0) return errno;
  }
  return 0;
}

bool hostExists(std::string_view dosPath) {
  const HostPath hp = mapDosPath(dosPath);
  return !hp.error && findEntry(hp.folder, hp.name).has_value();
}

int hostMakeFolder(std::string_view dosPath) {
  const HostPath hp = mapDosPath(dosPath);
  if (hp.error) return hp.error;
  if (hp.wildcard) return EINVAL;
  if (const auto found = findEntry(hp.folder, hp.name)) {
    std::error_code ec;
    // A folder that already exists, in any letter case or through a link, is success; another kind
    // of entry under the name gives EEXIST.
    return fs::is_directory(hp.folder / *found, ec) ? 0 : EEXIST;
  }
  return ::mkdir((hp.folder / hp.name).c_str(), 0777) == 0 ? 0 : errno;
}

}  // namespace ircpaint::drive
