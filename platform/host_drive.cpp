/*
 * Serves a DOS-style drive C: out of one host folder. A CP437 path is first mapped to a real
 * folder and a last name, matched without regard to case, and links that lead out of the drive are
 * refused; the file operations then work on that result. Most operations answer 0 or an errno and
 * hand their results back through reference parameters. Saving goes through a pending replacement
 * that is begun, written, then committed or abandoned. Planned faults and the switch for syncing
 * are state shared by the whole file.
 */
#include "platform/host_drive.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "base/utf8.h"
#include "platform/cp437.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace ircpaint::platform {

namespace {

HostFaults faults;

int opIndex(Op op) { return static_cast<int>(op); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// A CP437 name in host form; NUL cannot be in a host name.
std::optional<std::string> hostName(std::string_view dosName) {
  // Codes below 128 go through as plain bytes, control codes included; only the high half is
  // translated, so byte 0x82 becomes the two UTF-8 bytes of é.
  std::string out;
  for (unsigned char c : dosName) {
    if (c == 0) return std::nullopt;
    if (c < 128) {
      out += static_cast<char>(c);
    } else {
      out += encodeUtf8(cp437ToUnicode(c));
    }
  }
  return out;
}

// The host form of one name of a path, or the errno that refuses it.
int checkedHostName(std::string_view part, std::string& out) {
  const auto name = hostName(part);
  if (!name) return EINVAL;
  // The limit counts bytes of the UTF-8 form, so a name with high codes reaches it with fewer
  // characters than an ASCII one.
  if (name->size() > NAME_MAX) return ENAMETOOLONG;
  out = *name;
  return 0;
}

// Host names may hold any bytes: a byte that does not start a sequence is a
// character of its own.
std::u32string decode(std::string_view s) { return ircpaint::decodeUtf8(s, ircpaint::Utf8Rule::Lenient); }

char32_t fold(char32_t c) { return foldLetterCase(c); }

bool sameName(std::string_view a, std::string_view b) {
  // Compares characters, not bytes. Folding turns one character into one character, so names of
  // different lengths cannot be equal.
  const std::u32string x = decode(a), y = decode(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (fold(x[i]) != fold(y[i])) return false;
  }
  return true;
}

// The last "*" first takes nothing and grows by one character at each mismatch. With "*AB" on
// "AAB" it takes nothing, A fits, B fails against the second A; then it takes one A and the rest
// fits.
bool globMatch(const std::u32string& p, std::size_t pi, const std::u32string& n, std::size_t ni) {
  // Iterative match with backtracking to the last "*".
  std::size_t starP = std::u32string::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == U'*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == U'?' || fold(p[pi]) == fold(n[ni]))) {
      ++pi;
      ++ni;
    } else if (starP != std::u32string::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  // What is left of the pattern after the name ends may only be stars, which match nothing here.
  return pi == p.size();
}

std::string toCp437(std::string_view host) {
  std::string out;
  for (char32_t c : decode(host)) {
    if (c < 128) {
      out += static_cast<char>(c);
    } else if (auto code = unicodeToCp437High(c)) {
      // Only codes 128..255 are looked up. A host character such as U+263A becomes "?" rather than
      // code 1, which hostName would turn back into a control byte and not into that glyph.
      out += static_cast<char>(*code);
    } else {
      out += '?';
    }
  }
  return out;
}

// The drive folder as the host knows it, with every link resolved.
std::optional<fs::path> driveRoot() {
  std::error_code ec;
  fs::path root = fs::canonical(process().driveRoot, ec);
  if (ec || !fs::is_directory(root, ec)) return std::nullopt;
  return root;
}

// Compares whole path components, so /data/drive2 is not inside /data/drive though the text begins
// alike. The root counts as inside itself.
bool inside(const fs::path& root, const fs::path& p) {
  auto r = root.begin();
  auto q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (q == p.end() || *r != *q) return false;
  }
  return true;
}

// A link may only lead to somewhere inside the drive.
bool linkStaysInside(const fs::path& root, const fs::path& entry) {
  std::error_code ec;
  // canonical fails on a link whose target does not exist, so a dangling link is refused as well.
  const fs::path target = fs::canonical(entry, ec);
  return !ec && inside(root, target);
}

// The host name of the entry of folder that matches name: the exact name
// when it exists, else the first that matches without regard to case.
std::optional<std::string> findEntry(const fs::path& folder, const std::string& name) {
  struct stat st;
  // lstat looks at the entry itself, so a dangling link still occupies its name.
  if (::lstat((folder / name).c_str(), &st) == 0) return name;
  std::error_code ec;
  std::vector<std::string> candidates;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (sameName(entry, name)) candidates.push_back(entry);
  }
  if (candidates.empty()) return std::nullopt;
  // The host lists a folder in no fixed order; sorting makes the choice between, say, "Readme" and
  // "readme" the same each time.
  std::sort(candidates.begin(), candidates.end());
  return candidates.front();
}

// The existing entry a mapped path names, checked for containment.
int resolveExisting(const HostPath& hp, fs::path& full) {
  // An error from the mapping is passed on, so callers may hand over an unchecked HostPath.
  if (hp.error) return hp.error;
  const auto found = findEntry(hp.folder, hp.name);
  if (!found) return ENOENT;
  full = hp.folder / *found;
  struct stat st;
  if (::lstat(full.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) {
    const auto root = driveRoot();
    if (!root || !linkStaysInside(*root, full)) return EACCES;
  }
  return 0;
}

// Judges by the owner's write bit alone, whoever runs the program, so the bit acts like a DOS
// read-only attribute even for root.
bool readOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// While this is off, both sync functions report success without reaching the disk, and without
// counting a Sync call for the planned faults.
bool syncWrites = true;

// Begins every private name. A typed name has one to eight characters before
// its dot, so it never starts with a dot, and these never end in a typed
// extension.
constexpr std::string_view PrivatePrefix = ".~ircpaint-";

int syncFolderAt(const fs::path& folder) {
  if (!syncWrites) return 0;
  if (const int f = faults.take(Op::Sync)) return f;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  const int e = ::fsync(dir) == 0 ? 0 : errno;
  ::close(dir);
  // A folder that cannot be synced (some file systems) holds its entry anyway.
  return e == EINVAL ? 0 : e;
}

}  // namespace

// n counts from the calls made so far: after 3 opens, n = 1 makes the 4th fail.
void HostFaults::failNth(Op op, int n, int err) {
  planned_.push_back({op, calls_[opIndex(op)] + n, err});
}

void HostFaults::reset() {
  planned_.clear();
  for (long& c : calls_) c = 0;
}

// Each call counts, whether or not it fails. A plan is erased when it strikes, so it fails one
// call only; 0 means go on with the real operation.
int HostFaults::take(Op op) {
  const long call = ++calls_[opIndex(op)];
  for (auto it = planned_.begin(); it != planned_.end(); ++it) {
    if (it->op == op && it->at == call) {
      const int err = it->err;
      planned_.erase(it);
      return err;
    }
  }
  return 0;
}

HostFaults& hostFaults() { return faults; }

// Walks the folders of the path from the drive root and checks each one. The last name is only
// translated, not looked up, so that a path to a file yet to be created maps as well. folder is
// filled in only when the walk succeeds, and folderMissing tells a missing folder from other
// errors.
HostPath mapDosPath(std::string_view dos) {
  HostPath r;
  if (dos.size() >= 2 && dos[1] == ':' &&
      ((dos[0] >= 'A' && dos[0] <= 'Z') || (dos[0] >= 'a' && dos[0] <= 'z'))) {
    if (dos[0] != 'C' && dos[0] != 'c') {
      r.error = ENODEV;
      return r;
    }
    // "C:A.TXT" and "C:\A.TXT" come out the same, because the drive has no other current folder
    // than its root.
    dos.remove_prefix(2);
  }
  const auto root = driveRoot();
  if (!root) {
    r.error = ENOENT;
    r.folderMissing = true;
    return r;
  }
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end to close the last part. "\A\B.TXT" splits into "", "A" and "B.TXT";
  // the empty first part is dropped below.
  for (std::size_t i = 0; i <= dos.size(); ++i) {
    if (i == dos.size() || isSeparator(dos[i])) {
      parts.push_back(dos.substr(start, i - start));
      start = i + 1;
    }
  }
  // The current folder of C: is always its root, so a relative path starts
  // there too.
  if (parts.size() > 1 && parts.front().empty()) parts.erase(parts.begin());

  // A stack of the folders entered, with the root at the bottom. ".." pops one, so after a link it
  // returns to the folder that holds the link, not to the parent of the link's target, and it
  // cannot climb above the root.
  std::vector<fs::path> trail{*root};
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (trail.size() == 1) {
        r.error = ENOENT;
        r.folderMissing = true;
        return r;
      }
      trail.pop_back();
      continue;
    }
    // An empty part comes from a doubled separator, as in "A\\B"; wildcards are accepted in the
    // last name only.
    if (part.empty() || hasWildcard(part)) {
      r.error = ENOENT;
      r.folderMissing = true;
      return r;
    }
    std::string name;
    if (const int refused = checkedHostName(part, name)) {
      r.error = refused;
      return r;
    }
    const auto found = findEntry(trail.back(), name);
    if (!found) {
      r.error = ENOENT;
      r.folderMissing = true;
      return r;
    }
    fs::path next = trail.back() / *found;
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) {
      r.error = errno;
      return r;
    }
    if (S_ISLNK(st.st_mode)) {
      if (!linkStaysInside(*root, next)) {
        r.error = EACCES;
        return r;
      }
      std::error_code ec;
      // The walk goes on from the link's target, and stat refills st so that the folder test below
      // judges the target instead of the link.
      next = fs::canonical(next, ec);
      if (ec || ::stat(next.c_str(), &st) != 0) {
        r.error = EACCES;
        return r;
      }
    }
    if (!S_ISDIR(st.st_mode)) {
      r.error = ENOTDIR;
      return r;
    }
    trail.push_back(next);
  }
  r.folder = trail.back();
  const std::string_view last = parts.back();
  // The path names a folder and no file in it. folder is already set at this point, which
  // hostFolderExists relies on.
  if (last.empty() || last == "." || last == "..") {
    r.error = EISDIR;
    return r;
  }
  if (const int refused = checkedHostName(last, r.name)) {
    r.error = refused;
    return r;
  }
  r.wildcard = hasWildcard(last);
  return r;
}

bool hostFolderExists(std::string_view dosPath) {
  const HostPath hp = mapDosPath(dosPath);
  // An error about the last name alone does not count: "C:\" maps to EISDIR with the folder filled
  // in, and the answer is true.
  return !hp.folderMissing && hp.error != ENOTDIR && hp.error != ENODEV && !hp.folder.empty();
}

// The planned fault is taken before the path is mapped, so an open that fails for its path still
// counts as an Open call. fd is -1 unless the result is 0.
int hostOpenExisting(std::string_view dosPath, Access access, int& fd) {
  fd = -1;
  if (const int f = faults.take(Op::Open)) return f;
  const HostPath hp = mapDosPath(dosPath);
  if (hp.error) return hp.error;
  if (hp.wildcard) return EINVAL;
  fs::path full;
  if (const int e = resolveExisting(hp, full)) return e;
  struct stat st;
  // The entry was found a moment ago, so ENOENT here means that what it leads to is gone; that is
  // reported as no access, not as a missing file.
  if (::stat(full.c_str(), &st) != 0) return errno == ENOENT ? EACCES : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // Devices, pipes and sockets are not files of this drive.
  if (!S_ISREG(st.st_mode)) return EACCES;
  if (access == Access::Write && readOnly(st)) return EACCES;
  // O_NONBLOCK keeps the open from waiting if a pipe has taken the name since the check. It is
  // cleared again once fstat confirms a regular file.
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
  fd = opened;
  return 0;
}

int hostCreate(std::string_view dosPath, int& fd) {
  fd = -1;
  if (const int f = faults.take(Op::Open)) return f;
  const HostPath hp = mapDosPath(dosPath);
  if (hp.error) return hp.error;
  if (hp.wildcard) return EINVAL;
  // Catches names that differ only in case, such as "pic.ans" beside "PIC.ANS"; O_EXCL below
  // guards only the exact spelling, but does so without a gap between check and creation.
  if (findEntry(hp.folder, hp.name)) return EEXIST;
  struct stat st;
  if (::stat(hp.folder.c_str(), &st) == 0 && readOnly(st)) return EACCES;
  int opened;
  do {
    opened = ::open((hp.folder / hp.name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  fd = opened;
  return 0;
}

// Makes one read, which may bring less than size; a result of 0 with got at 0 is the end of the
// file when size is not 0.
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

// Repeats short writes until all is stored. stored is valid on failure too and tells how much got
// through.
int hostWrite(int fd, const char* bytes, std::size_t size, std::size_t& stored) {
  stored = 0;
  if (const int f = faults.take(Op::Write)) return f;
  while (stored < size) {
    const ssize_t n = ::write(fd, bytes + stored, size - stored);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing ends the loop without an error, so callers must compare stored
    // with size, as hostKeepOutside does.
    if (n == 0) return 0;
    stored += static_cast<std::size_t>(n);
  }
  return 0;
}

int hostTruncate(int fd) {
  if (::ftruncate(fd, 0) != 0) return errno;
  // ftruncate leaves the file position where it was; without the seek, the next write would leave
  // a gap of zeros before it.
  if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
  return 0;
}

// position is changed only on success.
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

void setSyncWrites(bool on) { syncWrites = on; }

bool isPrivateName(std::string_view hostName) { return hostName.starts_with(PrivatePrefix); }

// The process number separates running programs, the counter separates calls within one, and the
// clock part makes a clash with a file left by an earlier process of the same number unlikely.
// Callers still create the file with O_EXCL.
std::string privateName(std::string_view purpose) {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::string name(PrivatePrefix);
  name += purpose;
  name += '-' + std::to_string(::getpid()) + '-' + std::to_string(++counter) + '-' +
          std::to_string(static_cast<unsigned long long>(now) % 1000000007ull) + ".tmp";
  return name;
}

// Prepares a temporary file beside the target and leaves the target untouched. The caller writes
// to pending.fd, then calls hostCommitReplace or hostAbandonReplace.
int hostBeginReplace(std::string_view dosPath, PendingReplace& pending) {
  pending = PendingReplace{};
  if (const int f = faults.take(Op::Open)) return f;
  const HostPath hp = mapDosPath(dosPath);
  if (hp.error) return hp.error;
  if (hp.wildcard) return EINVAL;
  struct stat st;
  mode_t keep = 0;
  uid_t owner = 0;
  gid_t group = 0;
  bool existing = false;
  fs::path target = hp.folder / hp.name;
  if (findEntry(hp.folder, hp.name)) {
    if (const int e = resolveExisting(hp, target)) return e;
    // A link inside the drive is written through: its target is replaced.
    std::error_code ec;
    const fs::path real = fs::canonical(target, ec);
    if (ec) return EACCES;
    // Renaming over the link itself would replace the link; with the resolved path, the file it
    // leads to is replaced.
    target = real;
    if (::stat(target.c_str(), &st) != 0) return errno;
    keep = st.st_mode & 07777;
    owner = st.st_uid;
    group = st.st_gid;
    existing = true;
  }
  // The temporary file must be in the target's own folder, since rename does not work across file
  // systems.
  const fs::path folder = target.parent_path();
  if (::stat(folder.c_str(), &st) == 0 && readOnly(st)) return EACCES;
  int opened = -1;
  fs::path temp;
  for (int attempt = 0; attempt < 100 && opened < 0; ++attempt) {
    temp = folder / privateName("save");
    do {
      opened = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (opened < 0 && errno == EINTR);
    // Only a name clash is worth another try, with a fresh name; other errors end the search at
    // once.
    if (opened < 0 && errno != EEXIST) return errno;
  }
  if (opened < 0) return EEXIST;
  // The owner is set before the mode because a change of owner can clear the set-user-ID and
  // set-group-ID bits, which fchmod then restores.
  if (existing) {
    // The owner stays where the process may keep it (root may; others keep
    // at least a group they are in); the permission bits always stay.
    if (::fchown(opened, owner, group) != 0) (void)::fchown(opened, static_cast<uid_t>(-1), group);
    ::fchmod(opened, keep);
  }
  pending.fd = opened;
  pending.temp = temp;
  pending.target = target;
  return 0;
}

// Closes and removes the temporary file; the target stays as it was.
void hostAbandonReplace(PendingReplace& pending) {
  if (pending.fd >= 0) ::close(pending.fd);
  if (!pending.temp.empty()) ::unlink(pending.temp.c_str());
  pending = PendingReplace{};
}

// The contents are synced before the rename, so that after a crash the target's name does not lead
// to a half-written file. Each failure up to and including the rename abandons the temporary file
// and keeps the old target.
int hostCommitReplace(PendingReplace& pending) {
  if (const int e = hostSync(pending.fd)) {
    hostAbandonReplace(pending);
    return e;
  }
  const int fd = pending.fd;
  // Cleared before the close, so that hostAbandonReplace does not close the same number a second
  // time.
  pending.fd = -1;
  if (::close(fd) != 0) {
    const int e = errno;
    hostAbandonReplace(pending);
    return e;
  }
  int e = faults.take(Op::Rename);
  if (e == 0 && ::rename(pending.temp.c_str(), pending.target.c_str()) != 0) e = errno;
  if (e) {
    hostAbandonReplace(pending);
    return e;
  }
  // Copied before pending is emptied. An error from this last sync comes when the new file is
  // already in place.
  const fs::path folder = pending.target.parent_path();
  pending = PendingReplace{};
  return syncFolderAt(folder);
}

// Saves bytes in a host folder, not a drive path, under the first of the names that is free. The
// contents are complete and synced under a private name before they get a final one.
int hostKeepOutside(const fs::path& folder, const std::vector<std::string>& names, std::string_view bytes,
                    fs::path& kept) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return ec.value();
  const fs::path temp = folder / privateName("rescue");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno;
  std::size_t stored = 0;
  int e = hostWrite(fd, bytes.data(), bytes.size(), stored);
  // A short write without an error is treated as a full disk.
  if (e == 0 && stored < bytes.size()) e = ENOSPC;
  if (e == 0) e = hostSync(fd);
  if (::close(fd) != 0 && e == 0) e = errno;
  // A hard link never replaces an existing name.
  for (std::size_t n = 0; e == 0 && n <= names.size(); ++n) {
    // The loop goes one step past the last name, so that running out of names, or an empty list,
    // gives EEXIST.
    if (n == names.size()) {
      e = EEXIST;
    } else if (::link(temp.c_str(), (folder / names[n]).c_str()) == 0) {
      kept = folder / names[n];
      break;
    } else if (errno != EEXIST) {
      e = errno;
    }
  }
  ::unlink(temp.c_str());
  // kept is already set if only the folder sync fails.
  return e ? e : syncFolderAt(folder);
}

// The path must have a last name, though it need not exist: "C:\PICS\X" syncs PICS, while
// "C:\PICS\" gives EISDIR.
int hostSyncFolder(std::string_view dosPath) {
  const HostPath hp = mapDosPath(dosPath);
  if (hp.error) return hp.error;
  return syncFolderAt(hp.folder);
}

// Gives no path for a missing entry or for a link that leads out of the drive.
std::optional<fs::path> hostPathOf(std::string_view dosPath) {
  const HostPath hp = mapDosPath(dosPath);
  fs::path full;
  if (hp.error || resolveExisting(hp, full) != 0) return std::nullopt;
  return full;
}

int hostClose(int fd) {
  // The descriptor is gone after close whatever it answers, so no retry.
  const int e = ::close(fd) == 0 ? 0 : errno;
  // The fault is taken after the real close, so a planned failure does not leave the descriptor
  // open; it takes precedence over the real result.
  if (const int f = faults.take(Op::Close)) return f;
  return e;
}

bool dosNameMatches(std::string_view pattern, std::string_view name) {
  const std::u32string p = decode(pattern), n = decode(name);
  if (globMatch(p, 0, n, 0)) return true;
  // As in DOS, ".*" also fits a name without a dot: "*.*" fails on "README" at first, then is
  // tried again as "*" and matches.
  if (p.size() >= 2 && p.substr(p.size() - 2) == U".*" && n.find(U'.') == std::u32string::npos) {
    return globMatch(p.substr(0, p.size() - 2), 0, n, 0);
  }
  return false;
}

// Finding nothing is a success with an empty list. names is filled only after the whole folder has
// been read, so an error leaves it empty.
int hostList(std::string_view dosPattern, std::vector<std::string>& names) {
  names.clear();
  const HostPath hp = mapDosPath(dosPattern);
  if (hp.error) return hp.error;
  if (const int f = faults.take(Op::Open)) return f;
  std::error_code ec;
  std::vector<std::string> found;
  for (fs::directory_iterator it(hp.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // Unfinished saves and rescues stay out of the listing.
    if (!isPrivateName(entry) && dosNameMatches(hp.name, entry)) found.push_back(entry);
  }
  if (ec) return ec.value();
  std::sort(found.begin(), found.end());
  for (const auto& f : found) names.push_back(toCp437(f));
  return 0;
}

// Collects all matches before deleting, so the folder does not change while it is being read. If
// the open file is among them, nothing is deleted and the result is still 0, so the caller must
// look at matchedOpen.
int hostDelete(std::string_view dosPattern, int openFd, bool& matchedOpen) {
  matchedOpen = false;
  const HostPath hp = mapDosPath(dosPattern);
  if (hp.error) return hp.error;
  std::error_code ec;
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(hp.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    struct stat st;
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
    // Device and inode identify the file, not its name, so a link to the open file counts as that
    // file.
    if (haveOpen && ::stat(m.c_str(), &st) == 0 && st.st_dev == openStat.st_dev && st.st_ino == openStat.st_ino) {
      matchedOpen = true;
      return 0;
    }
  }
  for (const auto& m : matches) {
    // An error stops here; matches earlier in the sorted order are already gone.
    if (const int f = faults.take(Op::Delete)) return f;
    struct stat st;
    if (::lstat(m.c_str(), &st) != 0) return errno;
    // A link's own permission bits say nothing about its target, and unlink removes only the link,
    // so links skip this test.
    if (S_ISREG(st.st_mode) && readOnly(st)) return EACCES;
    if (::unlink(m.c_str()) != 0) return errno;
  }
  return 0;
}

// Folders and dangling links count as existing too.
bool hostExists(std::string_view dosPath) {
  const HostPath hp = mapDosPath(dosPath);
  return !hp.error && findEntry(hp.folder, hp.name).has_value();
}

// A folder that is already there is a success, any other entry of that name is EEXIST. Parent
// folders are not created; the mapping fails without them.
int hostMakeFolder(std::string_view dosPath) {
  const HostPath hp = mapDosPath(dosPath);
  if (hp.error) return hp.error;
  if (hp.wildcard) return EINVAL;
  if (const auto found = findEntry(hp.folder, hp.name)) {
    std::error_code ec;
    return fs::is_directory(hp.folder / *found, ec) ? 0 : EEXIST;
  }
  return ::mkdir((hp.folder / hp.name).c_str(), 0777) == 0 ? 0 : errno;
}

// The source is checked first, so a missing source is reported ahead of a taken target name.
int hostRenameNew(std::string_view fromDosPath, std::string_view toDosPath) {
  const HostPath from = mapDosPath(fromDosPath);
  fs::path source;
  if (const int e = resolveExisting(from, source)) return e;
  const HostPath to = mapDosPath(toDosPath);
  if (to.error) return to.error;
  if (to.wildcard) return EINVAL;
  if (findEntry(to.folder, to.name)) return EEXIST;
  const fs::path target = to.folder / to.name;
  // A hard link never replaces an existing name; where the host has no hard
  // links, a plain rename after the check above.
  if (::link(source.c_str(), target.c_str()) == 0) {
    ::unlink(source.c_str());
    return 0;
  }
  // Someone else took the name after the check; falling through to rename would overwrite that
  // file.
  if (errno == EEXIST) return EEXIST;
  return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace ircpaint::platform
