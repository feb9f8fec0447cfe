#include "hostfs/host_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include "base/digits.h"
#include "base/write_all.h"

namespace fs = std::filesystem;

namespace ircpaint::hostfs {

namespace {

HostFaults faults;

constexpr int opIndex(Op op) { return static_cast<int>(op); }

static_assert(opIndex(Op::FolderSync) + 1 == OpCount, "one count for each step the seam knows");

bool syncWrites = true;

// Begins every private name. A typed name has one to eight characters before
// its dot, so it never starts with a dot, and these never end in a typed
// extension.
constexpr std::string_view PrivatePrefix = ".~ircpaint-";

}  // namespace

void HostFaults::failNth(Op op, int n, int err) {
  planned_.push_back({op, calls_[opIndex(op)] + n, err, {}});
}

void HostFaults::actAt(Op op, int n, std::function<void()> act) {
  planned_.push_back({op, calls_[opIndex(op)] + n, 0, std::move(act)});
}

void HostFaults::reset() {
  planned_.clear();
  for (long& c : calls_) c = 0;
}

int HostFaults::take(Op op) {
  const long call = ++calls_[opIndex(op)];
  for (Planned& p : planned_) {
    if (p.op == op && p.at == call) {
      // Spent: it can never match again.
      p.at = 0;
      if (p.act) p.act();
      if (p.err) return p.err;
    }
  }
  return 0;
}

HostFaults& hostFaults() { return faults; }

int hostRead(int fd, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (const int f = faults.take(Op::Read)) return f;
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  got = static_cast<std::size_t>(n);
  return 0;
}

int hostWrite(int fd, const char* bytes, std::size_t size, std::size_t& stored) {
  stored = 0;
  if (const int f = faults.take(Op::Write)) return f;
  return writeAllBytes(fd, bytes, size, stored);
}

int hostTruncate(int fd) {
  if (::ftruncate(fd, 0) != 0) return errno;
  if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
  return 0;
}

int hostSeek(int fd, std::int64_t offset, int whence, std::int64_t& position) {
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (at < 0) return errno;
  position = at;
  return 0;
}

int hostSync(int fd) {
  if (!syncWrites) return 0;
  if (const int f = faults.take(Op::Sync)) return f;
  return ::fsync(fd) == 0 ? 0 : errno;
}

int hostClose(int fd) {
  // The descriptor is gone after close whatever it answers, so no retry.
  const int e = ::close(fd) == 0 ? 0 : errno;
  if (const int f = faults.take(Op::Close)) return f;
  return e;
}

bool isReadOnly(mode_t mode) { return (mode & S_IWUSR) == 0; }

bool isPrivateName(std::string_view hostName) { return hostName.starts_with(PrivatePrefix); }

namespace {

// Room for a private name: the prefix, a purpose, two numbers, the NUL.
constexpr std::size_t PrivateNameCapacity = 64;

struct NameBuffer {
  char text[PrivateNameCapacity] = {};
  std::size_t length = 0;
  void add(std::string_view part) {
    const std::size_t room = PrivateNameCapacity - 1 - length;
    const std::size_t n = part.size() < room ? part.size() : room;
    std::memcpy(text + length, part.data(), n);
    length += n;
    text[length] = '\0';
  }
};

// The name of another purpose with the numbers of from (a private name).
void makeSameNumbers(const NameBuffer& from, std::string_view purpose, NameBuffer& name) {
  const std::string_view text(from.text, from.length);
  const std::size_t numbers = text.find('-', PrivatePrefix.size());
  name = NameBuffer{};
  name.add(PrivatePrefix);
  name.add(purpose);
  name.add(text.substr(numbers));
}

// Allocates nothing: a fault's handler names its file this way too.
void makePrivateName(std::string_view purpose, NameBuffer& name) {
  static std::atomic<unsigned> counter{0};
  static_assert(std::atomic<unsigned>::is_always_lock_free, "signal handlers count names too");
  name = NameBuffer{};
  name.add(PrivatePrefix);
  name.add(purpose);
  name.add("-");
  name.add(digitsOf(::getpid()).view());
  name.add("-");
  name.add(digitsOf(++counter).view());
}

// The purposes the program names its private files by. A rescue's file is
// renamed from "rescue" to "kept" once every byte of the art is in it.
constexpr std::string_view Purposes[] = {"save", "rescue", "kept", "probe", "journal"};

// Takes a decimal number without a leading zero off the front of text.
bool takeNumber(std::string_view& text, long long& value) {
  std::size_t i = 0;
  value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 10; ++i) value = value * 10 + (text[i] - '0');
  if (i == 0 || (text[0] == '0' && i > 1) || value == 0) return false;
  text.remove_prefix(i);
  return true;
}

struct PrivateParts {
  std::string_view purpose;
  pid_t pid = 0;
  long long count = 0;
};

// Whether a name has exactly the shape privateName makes:
// .~ircpaint-<purpose>-<pid>-<count> and nothing after.
bool parsePrivateName(std::string_view name, PrivateParts& parts) {
  if (!isPrivateName(name)) return false;
  name.remove_prefix(PrivatePrefix.size());
  for (std::string_view purpose : Purposes) {
    if (!name.starts_with(purpose) || name.size() <= purpose.size() || name[purpose.size()] != '-') continue;
    std::string_view rest = name.substr(purpose.size() + 1);
    long long pid = 0;
    if (!takeNumber(rest, pid) || rest.empty() || rest[0] != '-') return false;
    rest.remove_prefix(1);
    long long count = 0;
    if (!takeNumber(rest, count) || !rest.empty()) return false;
    parts = PrivateParts{purpose, static_cast<pid_t>(pid), count};
    return true;
  }
  return false;
}

// A private file a process that is gone left: the exact shape, a regular
// file of this user, its process ended (another user's process answers
// EPERM: it runs).
bool leftByTheGone(int folderFd, const char* name, PrivateParts& parts, struct stat& st) {
  if (!parsePrivateName(name, parts) || parts.pid == ::getpid()) return false;
  if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_uid != ::geteuid()) return false;
  return ::kill(parts.pid, 0) != 0 && errno == ESRCH;
}

int openFolder(const char* folder, int& fd) {
  do {
    fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

// Step "create": a new private file in the folder, mode 0600, never through
// a link and never over an existing entry.
int createPrivate(int folderFd, std::string_view purpose, NameBuffer& name, int& fd) {
  fd = -1;
  if (const int f = faults.take(Op::Create)) return f;
  for (int attempt = 0; attempt < 100; ++attempt) {
    makePrivateName(purpose, name);
    do {
      fd = ::openat(folderFd, name.text, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Step "owner": the target's owner and group where the process may give
// them; a process that may not (EPERM) keeps its own owner, and the group
// where it is one of its groups. Any other failure fails the write.
int giveOwner(int fd, uid_t owner, gid_t group) {
  int e = faults.take(Op::Owner);
  if (e == 0 && ::fchown(fd, owner, group) != 0) e = errno;
  if (e != EPERM) return e;
  if (::fchown(fd, static_cast<uid_t>(-1), group) == 0 || errno == EPERM) return 0;
  return errno;
}

// Step "mode": the target's permission bits, or those of a new file (0666
// less the umask). After the owner, as a change of owner may clear the
// set-id bits.
int giveMode(int fd, mode_t mode) {
  if (const int f = faults.take(Op::Mode)) return f;
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Owner and mode before the first byte: like is the file being replaced, or
// nullptr for a new one.
int settle(int fd, const struct stat* like) {
  if (like) {
    if (const int e = giveOwner(fd, like->st_uid, like->st_gid)) return e;
    return giveMode(fd, like->st_mode & 07777);
  }
  return giveMode(fd, newFileMode());
}

int writeWhole(int fd, const char* bytes, std::size_t size) {
  std::size_t stored = 0;
  const int e = hostWrite(fd, bytes, size, stored);
  return e ? e : stored < size ? ENOSPC : 0;
}

int syncFolderFd(int folderFd) {
  if (!syncWrites) return 0;
  if (const int f = faults.take(Op::FolderSync)) return f;
  const int e = ::fsync(folderFd) == 0 ? 0 : errno;
  // A folder that cannot be synced (some file systems) holds its entry anyway.
  return e == EINVAL ? 0 : e;
}

int readAllAt(int fd, std::string& out) {
  out.clear();
  char block[8192];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    out.append(block, static_cast<std::size_t>(n));
    at += n;
  }
}

// Puts bytes into a file in place from its start, cut to their length.
int putInPlace(int fd, std::string_view bytes) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
  if (const int e = writeWhole(fd, bytes.data(), bytes.size())) return e;
  if (const int f = faults.take(Op::Truncate)) return f;
  return ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 ? 0 : errno;
}

// Rewrites a file in place with fresh: the room is reserved first, so a
// full disk fails before any byte changes.
int rewriteInPlace(int fd, std::string_view fresh) {
  if (!fresh.empty()) {
    int e = faults.take(Op::Reserve);
    if (e == 0) e = ::posix_fallocate(fd, 0, static_cast<off_t>(fresh.size()));
    if (e) return e;
  }
  const int e = putInPlace(fd, fresh);
  return e ? e : hostSync(fd);
}

// A target with other hard links gets the private file's bytes in place,
// the old ones put back on a failure (they fit in the room the file had).
int rewriteLinked(int fd, std::string_view fresh, std::string_view old) {
  const int e = rewriteInPlace(fd, fresh);
  if (e) {
    std::size_t stored = 0;
    if (::lseek(fd, 0, SEEK_SET) == 0 && writeAllBytes(fd, old.data(), old.size(), stored) == 0 &&
        stored == old.size() && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0) {
      ::fsync(fd);
    }
  }
  return e;
}

// Writers of one file take turns: each rewrite in place is whole.
void lockFile(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// What a journal ends with: the file it finishes and the length of the new
// content before it. A journal is the private file of an in-place rewrite,
// whole and synced before the rewrite begins; a rewrite cut short by a kill
// is finished from it (finishJournal).
struct JournalTail {
  char magic[8] = {'i', 'r', 'c', 'j', 'r', 'n', 'l', '1'};
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
};

bool readJournal(int fd, std::string& fresh, JournalTail& tail) {
  if (readAllAt(fd, fresh) != 0 || fresh.size() < sizeof tail) return false;
  std::memcpy(&tail, fresh.data() + fresh.size() - sizeof tail, sizeof tail);
  const JournalTail expected;
  if (std::memcmp(tail.magic, expected.magic, sizeof tail.magic) != 0) return false;
  if (tail.size != fresh.size() - sizeof tail) return false;
  fresh.resize(tail.size);
  return true;
}

// The rest of a rewrite in place that a process which is gone left: the
// journal's content into the file it names, if that file is still in the
// folder; the journal goes either way.
int finishJournal(const fs::path& folder, int folderFd, const char* name) {
  int journalFd;
  do {
    journalFd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  } while (journalFd < 0 && errno == EINTR);
  if (journalFd < 0) return errno;
  std::string fresh;
  JournalTail tail;
  const bool whole = readJournal(journalFd, fresh, tail);
  ::close(journalFd);
  int e = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; whole && !ec && it != end; it.increment(ec)) {
    struct stat st;
    const std::string entry = it->path().filename().string();
    if (::fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_dev != tail.device || st.st_ino != tail.inode) {
      continue;
    }
    int fd;
    do {
      fd = ::openat(folderFd, entry.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      e = errno;
      break;
    }
    lockFile(fd);
    // Under the lock: another process may have finished this journal and
    // a writer written the file since; the journal is gone then.
    struct stat journal;
    if (::fstatat(folderFd, name, &journal, AT_SYMLINK_NOFOLLOW) != 0) {
      ::close(fd);
      return 0;
    }
    if (::fstat(fd, &st) == 0 && st.st_dev == tail.device && st.st_ino == tail.inode) e = rewriteInPlace(fd, fresh);
    // The journal goes while the lock is held, so no one finishes it twice.
    if (e == 0 && ::unlinkat(folderFd, name, 0) != 0 && errno != ENOENT) e = errno;
    ::close(fd);
    return e ? e : syncFolderFd(folderFd);
  }
  // A journal whose file is gone, or not one of ours, has nothing to finish.
  if (e) return e;
  if (::unlinkat(folderFd, name, 0) != 0) return errno;
  return syncFolderFd(folderFd);
}

void closeQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Step "rename" of a file that must not replace another: a hard link never
// does; where the host has no hard links, a rename after the caller's check.
int linkNew(int folderFd, const char* from, const char* to) {
  if (const int f = faults.take(Op::Rename)) return f;
  if (::linkat(folderFd, from, folderFd, to, 0) == 0) {
    ::unlinkat(folderFd, from, 0);
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
  return ::renameat(folderFd, from, folderFd, to) == 0 ? 0 : errno;
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameNameAnyCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (asciiUpper(*a) != asciiUpper(*b)) return false;
  }
  return *a == *b;
}

// Whether the folder holds an entry of that name in any letter case; read
// with the bare system call into a fixed buffer, as a signal handler may.
bool takenAnyCase(const char* folder, const char* name) {
  int fd = -1;
  if (openFolder(folder, fd) != 0) return false;
  alignas(8) char buffer[4096];
  bool taken = false;
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got && !taken;) {
      // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
      unsigned short length = 0;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      taken = sameNameAnyCase(buffer + at + 19, name);
      at += length;
    }
    if (taken) break;
  }
  ::close(fd);
  return taken;
}

}  // namespace

std::string privateName(std::string_view purpose) {
  NameBuffer name;
  makePrivateName(purpose, name);
  return std::string(name.text, name.length);
}

int removeStalePrivateFiles(const fs::path& folder) {
  int folderFd = -1;
  if (openFolder(folder.c_str(), folderFd) != 0) return 0;
  int removed = 0;
  std::error_code ec;
  const auto now = std::chrono::system_clock::now();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    PrivateParts parts;
    struct stat st;
    if (!leftByTheGone(folderFd, name.c_str(), parts, st)) continue;
    // A whole rescue waits for its name (keepLeftRescues).
    if (parts.purpose == "kept") continue;
    if (parts.purpose == "journal") {
      if (finishJournal(folder, folderFd, name.c_str()) == 0) ++removed;
      continue;
    }
    const auto changed = std::chrono::system_clock::from_time_t(st.st_mtime);
    if (now - changed < StaleAge) continue;
    if (::unlinkat(folderFd, name.c_str(), 0) == 0) ++removed;
  }
  ::close(folderFd);
  return removed;
}

std::vector<std::string> keepLeftRescues(const fs::path& folder, const char* const* names, int nameCount) {
  std::vector<std::string> kept;
  int folderFd = -1;
  if (openFolder(folder.c_str(), folderFd) != 0) return kept;
  std::vector<std::string> left;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    PrivateParts parts;
    struct stat st;
    if (leftByTheGone(folderFd, name.c_str(), parts, st) && parts.purpose == "kept") left.push_back(name);
  }
  std::sort(left.begin(), left.end());
  for (const std::string& name : left) {
    for (int n = 0; n < nameCount; ++n) {
      if (takenAnyCase(folder.c_str(), names[n])) continue;
      if (linkNew(folderFd, name.c_str(), names[n]) == 0) {
        kept.push_back(names[n]);
        break;
      }
    }
  }
  if (!kept.empty()) syncFolderFd(folderFd);
  ::close(folderFd);
  return kept;
}

void setSyncWrites(bool on) { syncWrites = on; }

void hostAbandonReplace(PendingReplace& pending) {
  closeQuietly(pending.fd);
  if (pending.folderFd >= 0 && !pending.temp.empty()) ::unlinkat(pending.folderFd, pending.temp.c_str(), 0);
  closeQuietly(pending.folderFd);
  closeQuietly(pending.linkedFd);
  pending = PendingReplace{};
}

int hostBeginReplaceAt(const fs::path& target, PendingReplace& pending, WriteRule rule) {
  hostAbandonReplace(pending);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return EISDIR;
  removeStalePrivateFiles(folder);
  PendingReplace p;
  if (const int e = openFolder(folder.c_str(), p.folderFd)) return e;
  p.name = name;
  auto fail = [&](int e) {
    hostAbandonReplace(p);
    return e;
  };
  struct stat st;
  const bool existing = ::fstatat(p.folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!existing && errno != ENOENT) return fail(errno);
  if (existing) {
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(S_ISLNK(st.st_mode) ? ELOOP : EINVAL);
    if (rule == WriteRule::AsShell || st.st_nlink > 1) {
      // Opened as the shell opens it for writing, without cutting it; for
      // reading too where it may be, so a failed rewrite can be undone.
      const int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
      int fd;
      do {
        fd = ::openat(p.folderFd, name.c_str(), O_RDWR | flags, 0);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0 && errno == EACCES && st.st_nlink == 1) {
        do {
          fd = ::openat(p.folderFd, name.c_str(), O_WRONLY | flags, 0);
        } while (fd < 0 && errno == EINTR);
      }
      if (fd < 0) return fail(errno);
      p.linkedFd = fd;
    }
  }
  NameBuffer temp;
  const int created = createPrivate(p.folderFd, "save", temp, p.fd);
  if (created == EACCES && rule == WriteRule::AsShell && p.linkedFd >= 0) {
    // A file the user may write in a folder that takes no new file: written
    // in place as the shell writes it, from a copy held in memory, under its
    // lock; no journal can stand beside it.
    p.fd = static_cast<int>(::syscall(SYS_memfd_create, "ircpaint-save", MFD_CLOEXEC));
    if (p.fd < 0) return fail(errno);
    p.inPlace = true;
    pending = std::move(p);
    return 0;
  }
  if (existing && st.st_nlink == 1) closeQuietly(p.linkedFd);
  if (created) return fail(created);
  p.temp.assign(temp.text, temp.length);
  // The private copy of a hard-linked target is only a holding place: it
  // stays 0600 and the process's own.
  if (p.linkedFd < 0) {
    if (const int e = settle(p.fd, existing ? &st : nullptr)) return fail(e);
  }
  pending = std::move(p);
  return 0;
}

namespace {

// The commit of a target with other hard links: under the target's lock,
// the private file becomes a journal (its content whole and synced, the
// target named in its tail), then the target is rewritten in place and the
// journal removed. A kill in between leaves the journal, which the next
// write into the folder or the next start finishes.
int commitLinked(PendingReplace& pending) {
  lockFile(pending.linkedFd);
  std::string fresh;
  std::string old;
  if (const int e = readAllAt(pending.fd, fresh)) return e;
  const int unread = readAllAt(pending.linkedFd, old);
  if (pending.inPlace) {
    if (unread) return rewriteInPlace(pending.linkedFd, fresh);
    return rewriteLinked(pending.linkedFd, fresh, old);
  }
  if (unread) return unread;
  struct stat st;
  if (::fstat(pending.linkedFd, &st) != 0) return errno;
  JournalTail tail;
  tail.device = st.st_dev;
  tail.inode = st.st_ino;
  tail.size = fresh.size();
  if (::lseek(pending.fd, static_cast<off_t>(fresh.size()), SEEK_SET) < 0) return errno;
  if (const int e = writeWhole(pending.fd, reinterpret_cast<const char*>(&tail), sizeof tail)) return e;
  if (const int e = hostSync(pending.fd)) return e;
  NameBuffer temp;
  temp.add(pending.temp);
  NameBuffer journal;
  makeSameNumbers(temp, "journal", journal);
  int e = faults.take(Op::Rename);
  if (e == 0 && ::renameat(pending.folderFd, temp.text, pending.folderFd, journal.text) != 0) e = errno;
  if (e) return e;
  pending.temp.assign(journal.text, journal.length);
  if (const int f = syncFolderFd(pending.folderFd)) return f;
  return rewriteLinked(pending.linkedFd, fresh, old);
}

}  // namespace

int hostCommitReplace(PendingReplace& pending) {
  if (pending.linkedFd >= 0) {
    // The journal goes with the private file; the lock with the target's
    // descriptor.
    int e = ENOMEM;
    try {
      e = commitLinked(pending);
    } catch (const std::bad_alloc&) {
      // No room for the copies: the target is as it was.
    }
    hostAbandonReplace(pending);
    return e;
  }
  if (const int e = hostSync(pending.fd)) {
    hostAbandonReplace(pending);
    return e;
  }
  const int fd = pending.fd;
  pending.fd = -1;
  if (::close(fd) != 0) {
    const int e = errno;
    hostAbandonReplace(pending);
    return e;
  }
  int e = faults.take(Op::Rename);
  if (e == 0 && ::renameat(pending.folderFd, pending.temp.c_str(), pending.folderFd, pending.name.c_str()) != 0) {
    e = errno;
  }
  if (e) {
    hostAbandonReplace(pending);
    return e;
  }
  pending.temp.clear();
  e = syncFolderFd(pending.folderFd);
  hostAbandonReplace(pending);
  return e;
}

int hostKeepNew(const char* folder, const char* const* names, int nameCount, const char* bytes, std::size_t size,
                int& kept) {
  kept = -1;
  int folderFd = -1;
  if (const int e = openFolder(folder, folderFd)) return e;
  NameBuffer temp;
  int fd = -1;
  int e = createPrivate(folderFd, "rescue", temp, fd);
  if (e) {
    ::close(folderFd);
    return e;
  }
  e = settle(fd, nullptr);
  if (e == 0) e = writeWhole(fd, bytes, size);
  if (e == 0) {
    // Every byte is in: should the process die from here on, the next start
    // gives the file its name (keepLeftRescues).
    NameBuffer whole;
    makeSameNumbers(temp, "kept", whole);
    if (::renameat(folderFd, temp.text, folderFd, whole.text) == 0) temp = whole;
  }
  if (e == 0) e = hostSync(fd);
  if (::close(fd) != 0 && e == 0) e = errno;
  for (int n = 0; e == 0 && kept < 0; ++n) {
    if (n == nameCount) {
      e = EEXIST;
    } else if (!takenAnyCase(folder, names[n])) {
      const int l = linkNew(folderFd, temp.text, names[n]);
      if (l == 0) {
        kept = n;
      } else if (l != EEXIST) {
        e = l;
      }
    }
  }
  // Gone already when the link took its place by a rename.
  ::unlinkat(folderFd, temp.text, 0);
  if (e == 0) {
    // The file is whole under its name; a folder that cannot be synced
    // still holds it.
    syncFolderFd(folderFd);
  }
  ::close(folderFd);
  return e;
}

int hostKeepOutside(const fs::path& folder, const std::vector<std::string>& names, std::string_view bytes,
                    fs::path& kept) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return ec.value();
  std::vector<const char*> list;
  for (const auto& n : names) list.push_back(n.c_str());
  int at = -1;
  if (const int e = hostKeepNew(folder.c_str(), list.data(), static_cast<int>(list.size()), bytes.data(),
                                bytes.size(), at)) {
    return e;
  }
  kept = folder / names[static_cast<std::size_t>(at)];
  return 0;
}

}  // namespace ircpaint::hostfs
