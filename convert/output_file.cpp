// Writing the result without harming what the output name already is.
#include "convert/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace ircpaint::convert {

namespace {

[[noreturn]] void fail(const std::string& name, const char* step, int error) {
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
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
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

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A FIFO, a device, a terminal, or a file other names also lead to.
void writeInPlace(const std::string& name, std::string_view bytes, bool truncate) {
  Descriptor fd(::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) fail(name, "write", errno);
  if (!writeAll(fd.get(), bytes)) fail(name, "write", errno);
  if (truncate && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) fail(name, "write", errno);
  if (!fd.close()) fail(name, "write", errno);
}

// The whole result beside the file, then put in its place, so the file is
// either the old one or the complete new one. `old` is the file it replaces,
// if there is one.
void replaceFile(const std::string& name, const std::string& path, std::string_view bytes,
                 const struct stat* old) {
  const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  std::string temp = folderOf(path) + "/." + base + ".XXXXXX";
  Descriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) fail(name, "write", errno);
  auto failAndRemove = [&](int error) {
    ::unlink(temp.c_str());
    fail(name, "write", error);
  };
  if (!writeAll(fd.get(), bytes)) failAndRemove(errno);
  mode_t mode;
  if (old) {
    // The owner only where the process may give it; the mode after it, as
    // a change of owner may clear the set-user bits.
    if (::fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
      (void)!::fchown(fd.get(), static_cast<uid_t>(-1), old->st_gid);
    }
    mode = old->st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd.get(), mode) != 0) failAndRemove(errno);
  if (::fsync(fd.get()) != 0) failAndRemove(errno);
  if (!fd.close()) failAndRemove(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) failAndRemove(errno);
}

}  // namespace

void writeOutput(const std::string& name, std::string_view bytes, std::ostream& out, std::ostream& err) {
  if (name == "-") return toStream(out, bytes, "standard output");
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) fail(name, "write", errno);
    // Nothing there yet, or a link to nothing: the new file goes where the
    // links end.
    return replaceFile(name, endOfLinks(name, name), bytes, nullptr);
  }
  if (sameFile(st, STDOUT_FILENO)) return toStream(out, bytes, "standard output");
  if (sameFile(st, STDERR_FILENO)) return toStream(err, bytes, "standard error");
  if (S_ISDIR(st.st_mode)) fail(name, "write", EISDIR);
  if (!S_ISREG(st.st_mode)) return writeInPlace(name, bytes, false);
  if (st.st_nlink > 1) return writeInPlace(name, bytes, true);
  char* real = ::realpath(name.c_str(), nullptr);
  if (!real) fail(name, "write", errno);
  const std::string path(real);
  std::free(real);
  replaceFile(name, path, bytes, &st);
}

}  // namespace ircpaint::convert
