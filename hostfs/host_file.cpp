#include "hostfs/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace fs = std::filesystem;

namespace ircpaint::hostfs {

namespace {

HostFaults faults;

int opIndex(Op op) { return static_cast<int>(op); }

bool syncWrites = true;

// Begins every private name. A typed name has one to eight characters before
// its dot, so it never starts with a dot, and these never end in a typed
// extension.
constexpr std::string_view PrivatePrefix = ".~ircpaint-";

}  // namespace

void HostFaults::failNth(Op op, int n, int err) {
  planned_.push_back({op, calls_[opIndex(op)] + n, err});
}

void HostFaults::reset() {
  planned_.clear();
  for (long& c : calls_) c = 0;
}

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
  while (stored < size) {
    const ssize_t n = ::write(fd, bytes + stored, size - stored);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    stored += static_cast<std::size_t>(n);
  }
  return 0;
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

std::string privateName(std::string_view purpose) {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::string name(PrivatePrefix);
  name += purpose;
  name += '-' + std::to_string(::getpid()) + '-' + std::to_string(++counter) + '-' +
          std::to_string(static_cast<unsigned long long>(now) % 1000000007ull) + ".tmp";
  return name;
}

int hostSyncFolderAt(const fs::path& folder) {
  if (!syncWrites) return 0;
  if (const int f = faults.take(Op::Sync)) return f;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  const int e = ::fsync(dir) == 0 ? 0 : errno;
  ::close(dir);
  // A folder that cannot be synced (some file systems) holds its entry anyway.
  return e == EINVAL ? 0 : e;
}

void setSyncWrites(bool on) { syncWrites = on; }

int hostBeginReplaceAt(const fs::path& target, PendingReplace& pending) {
  pending = PendingReplace{};
  struct stat st;
  mode_t keep = 0;
  uid_t owner = 0;
  gid_t group = 0;
  const bool existing = ::stat(target.c_str(), &st) == 0;
  if (existing) {
    keep = st.st_mode & 07777;
    owner = st.st_uid;
    group = st.st_gid;
  }
  const fs::path folder = target.parent_path();
  if (::stat(folder.c_str(), &st) == 0 && isReadOnly(st.st_mode)) return EACCES;
  int opened = -1;
  fs::path temp;
  for (int attempt = 0; attempt < 100 && opened < 0; ++attempt) {
    temp = folder / privateName("save");
    do {
      opened = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0 && errno != EEXIST) return errno;
  }
  if (opened < 0) return EEXIST;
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

void hostAbandonReplace(PendingReplace& pending) {
  if (pending.fd >= 0) ::close(pending.fd);
  if (!pending.temp.empty()) ::unlink(pending.temp.c_str());
  pending = PendingReplace{};
}

int hostCommitReplace(PendingReplace& pending) {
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
  if (e == 0 && ::rename(pending.temp.c_str(), pending.target.c_str()) != 0) e = errno;
  if (e) {
    hostAbandonReplace(pending);
    return e;
  }
  const fs::path folder = pending.target.parent_path();
  pending = PendingReplace{};
  return hostSyncFolderAt(folder);
}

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
  if (e == 0 && stored < bytes.size()) e = ENOSPC;
  if (e == 0) e = hostSync(fd);
  if (::close(fd) != 0 && e == 0) e = errno;
  // A hard link never replaces an existing name.
  for (std::size_t n = 0; e == 0 && n <= names.size(); ++n) {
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
  return e ? e : hostSyncFolderAt(folder);
}

}  // namespace ircpaint::hostfs
