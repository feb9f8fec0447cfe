// The command interpreter, as far as the program needs one: a built-in stand-in
// that carries out exactly one command, the bare directory listing of a path
// with its output redirected into a file:
//
//   DIR /B "C:\mirc\pic.mrc" > C:\mirc\TestDir.txt
//
// No shell and no other program ever runs, so nothing typed can become a
// command; any other command line does nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The longest command line the interpreter accepts.
constexpr std::size_t MaxCommandLine = 124;

// The listing command for a path pattern (held as one quoted argument, so it
// must not contain a double quote) redirected into outputPath.
std::string listingCommand(std::string_view pattern, std::string_view outputPath);

// Carries out a command line and waits for it to end. 0, or E2BIG for a line
// longer than MaxCommandLine. The listing's own failures are not reported:
// whatever it left in its output file tells the caller what happened.
int runCommand(std::string_view commandLine);

}  // namespace platform
