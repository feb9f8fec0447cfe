// The error table and the stop that ends the program on any detected error
// and on the break key of line entry.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>

namespace ircpaint {

enum class ErrorCode : std::int16_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  TypeMismatch = 13,
  OutOfStringSpace = 14,
  DeviceFault = 25,
  FileNotFound = 53,
  FileAlreadyOpen = 55,
  DeviceIOError = 57,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

// The message of a code; "Unprintable error" for a code without one.
std::string errorMessage(int code);

// Ends the program with the report of the error. Never returns: once the
// stop's work is done it throws ProgramEnd to the top of the program.
[[noreturn]] void stopWithError(ErrorCode code,
                                std::source_location site = std::source_location::current());

// The break key during line entry: "*Break*" after the typed text, then the
// same close, prompt and end as stopWithError.
[[noreturn]] void stopOnBreak();

// The end of the program, thrown by the stop; only the top of the program
// catches it.
struct ProgramEnd {
  int status = 0;
};

// The report line of an error at a site, without its line ends:
// "Disk full in module IRCPAINT at address 0005:01A2".
std::string reportLine(ErrorCode code, const std::source_location& site);

// Ends the program because the terminal went away or the process was told to
// end: the art is rescued, nothing is written to the terminal.
void endOnTerminalGone();

// The DOS path of the art file the stop kept, if it kept one.
const std::optional<std::string>& rescuedArtPath();

// Resets the stop's own state at program start.
void resetStop();

}  // namespace ircpaint
