// The command interpreter, as far as the program needs one: a built-in stand-in
// that carries out exactly one command, the bare directory listing of a path
// with its output redirected into a file:
//
//   DIR /B "C:\mirc\pic.mrc" > C:\mirc\.~ircpaint-probe-....tmp
//
// No shell and no other program ever runs, so nothing typed can become a
// command; any other command line does nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ircpaint::drive {

// The longest command line the interpreter accepts.
constexpr std::size_t MaxCommandLine = 124;

// The listing command for a path pattern (held as one quoted argument, so it
// must not contain a double quote) redirected into outputPath.
std::string listingCommand(std::string_view pattern, std::string_view outputPath);

// Carries out a command line and waits for it to end. 0, or E2BIG for a line
// longer than MaxCommandLine. A listing that could not be finished (its
// output file could not be made, the folder could not be read, the file
// could not take the names) sets listingFailure to the host's errno: the
// output then tells nothing. An output file whose folder is missing is left
// to the caller to find missing.
int runCommand(std::string_view commandLine, int& listingFailure);

}  // namespace ircpaint::drive
