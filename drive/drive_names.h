// The drive's own helpers, shared by its files: names in host form and back,
// and the entries of a host folder that a DOS name matches.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "drive/drive.h"

namespace ircpaint::drive {

// The host form (UTF-8) of one name of a DOS path, or the errno that refuses
// it (a NUL, a name too long for the host).
int checkedHostName(std::string_view part, std::string& out);
// A host name as code-page-437 bytes; a character with no code is "?".
std::string toCp437(std::string_view host);
// Whether two host names are the same without regard to letter case.
bool sameName(std::string_view a, std::string_view b);
// Whether a name holds a DOS wildcard.
bool hasWildcard(std::string_view s);

// The drive folder as the host knows it, with every link resolved.
std::optional<std::filesystem::path> driveRoot();
// The host name of the entry of folder that matches name: the exact name
// when it exists, else the first that matches without regard to case.
std::optional<std::string> findEntry(const std::filesystem::path& folder, const std::string& name);
// The existing entry a mapped path names (a link as it is).
int resolveExisting(const HostPath& hp, std::filesystem::path& full);
// Where a chain of links that starts at entry ends, followed by hand so that
// a link to a file not yet made (a dangling link) names it; entry itself
// when it is no link.
int endOfLinks(const std::filesystem::path& entry, std::filesystem::path& end);

}  // namespace ircpaint::drive
