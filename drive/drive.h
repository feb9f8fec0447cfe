// Drive C: on the host: DOS paths mapped into the drive folder, and the file
// functions the program's file channel, probe and rescue are built on.
//
// A DOS path ("C:\mirc\pic.mrc") names <driveRoot>/mirc/pic.mrc. Names match
// without regard to letter case, as on DOS, for the code-page-437 letters
// too (an exact match wins); a new file
// keeps the case it was given. Codes 128..255 in a name become their Unicode
// characters in UTF-8. A typed path never leaves the drive folder: ".." stops
// at the drive's root and "/" and "\" both separate folders. A symbolic link
// that the user placed in the drive is the user's and is followed wherever
// it leads, for files and folders alike (a save writes its target).
//
// Every function reports a failure as an errno value (0 for success); the
// program decides what each one means to the user. ENOENT stands for a
// missing folder and for a missing file alike: hostFolderExists tells them
// apart. The calls on open files come from the host file layer below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostfs/host_file.h"

namespace ircpaint::drive {

// Where a DOS path lands on the host.
struct HostPath {
  int error = 0;                  // ENOENT/ENOTDIR/ENODEV/EINVAL/EACCES... for the folder part
  bool folderMissing = false;     // a folder of the path does not exist
  std::filesystem::path folder;   // the host folder that holds the last name
  std::string name;               // the last name in host form (UTF-8), as given
  bool wildcard = false;          // the last name holds "*" or "?"
};

// Maps a DOS path; the last name may hold wildcards (they are only checked
// by the functions that take a pattern).
HostPath mapDosPath(std::string_view dosPath);

// Whether the folder that would hold the file of a DOS path exists.
bool hostFolderExists(std::string_view dosPath);

enum class Access { Read, Write };

// Opens an existing regular file (matched without regard to case).
int hostOpenExisting(std::string_view dosPath, Access access, int& fd);
// Creates a new empty file for writing; EEXIST when a file of that name (in
// any case) exists.
int hostCreate(std::string_view dosPath, int& fd);
// Starts a replace of the file a DOS path names (hostfs::hostBeginReplaceAt);
// a link is written through: its target (made when the link dangles) is
// replaced beside itself and the link stays. Fails as hostCreate does.
// hostfs::hostCommitReplace and hostfs::hostAbandonReplace finish it.
int hostBeginReplace(std::string_view dosPath, hostfs::PendingReplace& pending);

// The host path of the existing file a DOS path names.
std::optional<std::filesystem::path> hostPathOf(std::string_view dosPath);

// Names (CP437 bytes) of the entries of the path's folder that match its
// last name with the DOS wildcards "*" and "?" (no case); sorted; private
// files and links that lead to nothing are never listed. A missing folder gives ENOENT; no match is no error.
int hostList(std::string_view dosPattern, std::vector<std::string>& names);

// Deletes every regular file that matches the pattern. ENOENT when nothing
// matches (or the folder is missing); EACCES for a read-only file. When a
// match is the file open on openFd (-1 for none), nothing is deleted and
// matchedOpen is set.
int hostDelete(std::string_view dosPattern, int openFd, bool& matchedOpen);

// Whether a file or folder of that name (any case) exists.
bool hostExists(std::string_view dosPath);

// Creates the folder a DOS path names, when it is missing (its parent must
// exist).
int hostMakeFolder(std::string_view dosPath);

// A DOS path given as host text (UTF-8, as a command line gives it) in the
// code-page-437 bytes the functions above take; none when it is not UTF-8 or
// a character has no code.
std::optional<std::string> dosPathOfHostText(std::string_view text);

// DOS wildcard match of a whole name, without regard to case: "*" any run of
// characters, "?" one character, every other character itself; a pattern
// ending in ".*" also matches a name without an extension.
bool dosNameMatches(std::string_view pattern, std::string_view name);

}  // namespace ircpaint::drive
