// Writing the result without harming what the output name already is.
#include "convert/cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

#include "base/write_all.h"
#include "hostfs/host_file.h"

namespace ircpaint::convert {

namespace {

[[noreturn]] void fail(const std::string& name, const char* step, int error) {
  if (error == EFBIG) throw FileFailure{name + ": cannot " + step + ": past the file size limit (ulimit -f)"};
  throw FileFailure{name + ": cannot " + step + ": " + std::strerror(error)};
}

bool writeAll(int fd, std::string_view bytes) {
  std::size_t stored = 0;
  const int e = writeAllBytes(fd, bytes.data(), bytes.size(), stored);
  if (e == 0 && stored == bytes.size()) return true;
  errno = e ? e : ENOSPC;
  return false;
}

void toStream(std::ostream& stream, std::string_view bytes, const char* what) {
  errno = 0;
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  stream.flush();
  if (!stream && errno == EFBIG) fail(what, "write", EFBIG);
  if (!stream) throw FileFailure{std::string(what) + ": cannot write"};
}

bool sameFile(const struct stat& a, int fd) {
  struct stat b;
  return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a chain of symbolic links ends at, followed by hand because the end
// does not exist yet.
std::string endOfLinks(std::string path, const std::string& name) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) fail(name, "write", errno);
    const std::string to(target, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    path = to.front() == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  fail(name, "write", ELOOP);
}

}  // namespace

struct OutputFile::Pending {
  hostfs::PendingReplace replace;
};

OutputFile::OutputFile(const std::string& name, std::ostream& out, std::ostream& err, std::ostream* warnings)
    : name_(name), out_(out), err_(err) {
  if (name == "-") return;
  std::string path = name;
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) fail(name, "write", errno);
    // Nothing there yet, or a link to nothing: the new file goes where the
    // links end.
    path = endOfLinks(name, name);
  } else if (sameFile(st, STDOUT_FILENO)) {
    return;
  } else if (sameFile(st, STDERR_FILENO)) {
    kind_ = Kind::Err;
    return;
  } else if (S_ISDIR(st.st_mode)) {
    fail(name, "write", EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    // A FIFO, a device or a terminal.
    kind_ = Kind::InPlace;
    fd_ = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) fail(name, "write", errno);
    return;
  } else {
    char* real = ::realpath(name.c_str(), nullptr);
    if (!real) fail(name, "write", errno);
    path = real;
    std::free(real);
  }
  // A regular file, or a new one: the file is either the old one or the
  // complete new one, and one the user may not write is refused as the
  // shell refuses it. One in a folder that takes no new file is written in
  // place, as the shell would, and said so.
  auto pending = std::make_unique<Pending>();
  if (const int e = hostfs::hostBeginReplaceAt(path, pending->replace, hostfs::WriteRule::AsShell)) fail(name, "write", e);
  if (pending->replace.inPlace && warnings) {
    *warnings << "ircpaint-convert: warning: " << name
              << ": its folder takes no new file, so it was written in place, not atomically\n";
  }
  kind_ = Kind::Replace;
  pending_ = pending.release();
}

OutputFile::~OutputFile() {
  if (pending_) hostfs::hostAbandonReplace(pending_->replace);
  delete pending_;
  if (fd_ >= 0) ::close(fd_);
  if (held_ >= 0) ::close(held_);
}

void OutputFile::holdForPatching() {
  if (kind_ == Kind::Replace || held_ >= 0) return;
  const char* folder = std::getenv("TMPDIR");
  const std::string where = folder && *folder ? folder : "/tmp";
  held_ = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (held_ < 0) fail(where, "hold the picture in a file there", errno);
}

void OutputFile::write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (held_ >= 0) {
    if (!writeAll(held_, bytes)) fail(name_ == "-" ? "standard output" : name_, "write", errno);
    return;
  }
  switch (kind_) {
    case Kind::Out: return toStream(out_, bytes, "standard output");
    case Kind::Err: return toStream(err_, bytes, "standard error");
    case Kind::InPlace:
      if (!writeAll(fd_, bytes)) fail(name_, "write", errno);
      return;
    case Kind::Replace: {
      std::size_t stored = 0;
      const int e = hostfs::hostWrite(pending_->replace.fd, bytes.data(), bytes.size(), stored);
      if (e || stored < bytes.size()) fail(name_, "write", e ? e : ENOSPC);
      return;
    }
  }
}

bool OutputFile::canPatch() const { return kind_ == Kind::Replace || held_ >= 0; }

void OutputFile::patch(std::size_t at, std::string_view bytes) {
  const int fd = held_ >= 0 ? held_ : pending_->replace.fd;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0 || ::lseek(fd, static_cast<off_t>(at), SEEK_SET) < 0 || !writeAll(fd, bytes) ||
      ::lseek(fd, end, SEEK_SET) < 0) {
    fail(name_, "write", errno);
  }
}

void OutputFile::commit() {
  if (held_ >= 0) {
    // The held bytes into the stream, a block at a time.
    const int held = held_;
    held_ = -1;
    char block[1 << 16];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(held, block, sizeof block, at);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        const int e = errno;
        ::close(held);
        fail(name_ == "-" ? "standard output" : name_, "write", e);
      }
      if (got == 0) break;
      write(std::string_view(block, static_cast<std::size_t>(got)));
      at += got;
    }
    ::close(held);
  }
  if (kind_ == Kind::InPlace) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(name_, "write", errno);
  }
  if (kind_ != Kind::Replace) return;
  Pending* pending = pending_;
  pending_ = nullptr;
  const int e = hostfs::hostCommitReplace(pending->replace);
  delete pending;
  if (e) fail(name_, "write", e);
}

}  // namespace ircpaint::convert
