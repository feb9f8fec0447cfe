// Writing the result without harming what the output name already is.
#include "convert/cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "base/write_all.h"
#include "hostfs/host_file.h"

namespace ircpaint::convert {

namespace {

[[noreturn]] void fail(const std::string& name, const char* step, int error) {
  if (error == EFBIG) throw FileFailure{name + ": cannot " + step + ": past the file size limit (ulimit -f)"};
  throw FileFailure{name + ": cannot " + step + ": " + std::strerror(error)};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so a failure of the close is seen; errno tells why.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  std::size_t stored = 0;
  const int e = writeAllBytes(fd, bytes.data(), bytes.size(), stored);
  if (e == 0 && stored == bytes.size()) return true;
  errno = e ? e : ENOSPC;
  return false;
}

void toStream(std::ostream& stream, std::string_view bytes, const char* what) {
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  stream.flush();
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

// A FIFO, a device or a terminal.
void writeInPlace(const std::string& name, std::string_view bytes) {
  Descriptor fd(::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) fail(name, "write", errno);
  if (!writeAll(fd.get(), bytes)) fail(name, "write", errno);
  if (!fd.close()) fail(name, "write", errno);
}

// A regular file, or a new one, through the one writer of whole files: the
// file is either the old one or the complete new one, and one the user may
// not write is refused as the shell refuses it. One in a folder that takes
// no new file is written in place, as the shell would, and said so.
void replaceFile(const std::string& name, const std::string& path, std::string_view bytes, std::ostream& err) {
  bool inPlace = false;
  const int e = hostfs::hostWriteWhole(path, bytes, hostfs::WriteRule::AsShell, &inPlace);
  if (inPlace) {
    err << "ircpaint-convert: warning: " << name
        << ": its folder takes no new file, so it was written in place, not atomically\n";
  }
  if (e) fail(name, "write", e);
}

}  // namespace

void writeOutput(const std::string& name, std::string_view bytes, std::ostream& out, std::ostream& err) {
  if (name == "-") return toStream(out, bytes, "standard output");
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) fail(name, "write", errno);
    // Nothing there yet, or a link to nothing: the new file goes where the
    // links end.
    return replaceFile(name, endOfLinks(name, name), bytes, err);
  }
  if (sameFile(st, STDOUT_FILENO)) return toStream(out, bytes, "standard output");
  if (sameFile(st, STDERR_FILENO)) return toStream(err, bytes, "standard error");
  if (S_ISDIR(st.st_mode)) fail(name, "write", EISDIR);
  if (!S_ISREG(st.st_mode)) return writeInPlace(name, bytes);
  char* real = ::realpath(name.c_str(), nullptr);
  if (!real) fail(name, "write", errno);
  const std::string path(real);
  std::free(real);
  replaceFile(name, path, bytes, err);
}

}  // namespace ircpaint::convert
