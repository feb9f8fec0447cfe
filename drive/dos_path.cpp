// Where a DOS path lands in the drive folder, and how it is kept inside.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "drive/drive.h"
#include "drive/drive_names.h"
#include "process/process.h"

namespace fs = std::filesystem;

namespace ircpaint::drive {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The names of a DOS path, its drive letter taken off; the current folder
// of C: is always its root, so a relative path starts there too.
std::vector<std::string_view> splitPath(std::string_view dos) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dos.size(); ++i) {
    // The extra round at dos.size() pushes the last name, even when it is empty: "a\b" gives "a",
    // "b" and "a\" gives "a", "". There is thus at least one part, which mapDosPath relies on when
    // it takes parts.back().
    if (i == dos.size() || isSeparator(dos[i])) {
      parts.push_back(dos.substr(start, i - start));
      start = i + 1;
    }
  }
  // A leading separator leaves an empty first part, dropped here: "\a" becomes just "a". For "\"
  // alone one empty part remains, which mapDosPath reports as EISDIR.
  if (parts.size() > 1 && parts.front().empty()) parts.erase(parts.begin());
  return parts;
}

// The host folder one more folder name leads to from `from`, or the errno
// that stops the walk (ENOENT for a folder that is not there).
int enterFolder(const fs::path& from, std::string_view part, fs::path& next) {
  if (part.empty() || hasWildcard(part)) return ENOENT;
  std::string name;
  if (const int refused = checkedHostName(part, name)) return refused;
  const auto found = findEntry(from, name);
  if (!found) return ENOENT;
  next = from / *found;
  struct stat st;
  if (::lstat(next.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) {
    // A link the user placed in the drive is the user's, wherever it leads.
    std::error_code ec;
    next = fs::canonical(next, ec);
    if (ec || ::stat(next.c_str(), &st) != 0) return EACCES;
  }
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

HostPath refused(int error) {
  HostPath r;
  r.error = error;
  r.folderMissing = error == ENOENT;
  return r;
}

}  // namespace

std::optional<fs::path> driveRoot() {
  std::error_code ec;
  fs::path root = fs::canonical(process::current().driveRoot, ec);
  if (ec || !fs::is_directory(root, ec)) return std::nullopt;
  return root;
}

std::optional<std::string> findEntry(const fs::path& folder, const std::string& name) {
  struct stat st;
  // lstat does not follow links, so a link with a missing target still counts as an entry of that
  // name.
  if (::lstat((folder / name).c_str(), &st) == 0) return name;
  std::error_code ec;
  std::vector<std::string> candidates;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (sameName(entry, name)) candidates.push_back(entry);
  }
  if (candidates.empty()) return std::nullopt;
  // Directory order is not defined, so sorting keeps the choice stable: with "Pic.mrc" and
  // "PIC.mrc" on the host, "pic.mrc" finds "PIC.mrc", as capitals sort first.
  std::sort(candidates.begin(), candidates.end());
  return candidates.front();
}

int resolveExisting(const HostPath& hp, fs::path& full) {
  if (hp.error) return hp.error;
  const auto found = findEntry(hp.folder, hp.name);
  if (!found) return ENOENT;
  full = hp.folder / *found;
  struct stat st;
  if (::lstat(full.c_str(), &st) != 0) return errno;
  return 0;
}

int endOfLinks(const fs::path& entry, fs::path& end) {
  end = entry;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(end.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    std::error_code ec;
    const fs::path to = fs::read_symlink(end, ec);
    if (ec) return ec.value();
    end = to.is_absolute() ? to : end.parent_path() / to;
  }
  return ELOOP;
}

HostPath mapDosPath(std::string_view dos) {
  if (dos.size() >= 2 && dos[1] == ':' &&
      ((dos[0] >= 'A' && dos[0] <= 'Z') || (dos[0] >= 'a' && dos[0] <= 'z'))) {
    if (dos[0] != 'C' && dos[0] != 'c') return refused(ENODEV);
    dos.remove_prefix(2);
  }
  const auto root = driveRoot();
  if (!root) return refused(ENOENT);
  const std::vector<std::string_view> parts = splitPath(dos);

  // ".." stops at the drive's root.
  std::vector<fs::path> trail{*root};
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      if (trail.size() == 1) return refused(ENOENT);
      trail.pop_back();
      continue;
    }
    fs::path next;
    if (const int e = enterFolder(trail.back(), parts[i], next)) return refused(e);
    trail.push_back(next);
  }
  HostPath r;
  r.folder = trail.back();
  const std::string_view last = parts.back();
  if (last.empty() || last == "." || last == "..") {
    r.error = EISDIR;
    return r;
  }
  if (const int e = checkedHostName(last, r.name)) {
    r.error = e;
    return r;
  }
  r.wildcard = hasWildcard(last);
  return r;
}

bool hostFolderExists(std::string_view dosPath) {
  const HostPath hp = mapDosPath(dosPath);
  // Errors of the last name alone, such as EISDIR or ENAMETOOLONG, leave folder set and still
  // count as an existing folder. A refusal during the walk, such as EACCES, leaves folder empty,
  // which the last test catches.
  return !hp.folderMissing && hp.error != ENOTDIR && hp.error != ENODEV && !hp.folder.empty();
}

std::optional<fs::path> hostPathOf(std::string_view dosPath) {
  const HostPath hp = mapDosPath(dosPath);
  fs::path full;
  if (hp.error || resolveExisting(hp, full) != 0) return std::nullopt;
  return full;
}

}  // namespace ircpaint::drive
