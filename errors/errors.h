// The error codes, their messages, the report line of an error, and the way
// down to the stop: the bottom of the program, below everything that can
// fail. The stop's work itself (the close of the open file, the rescue, the
// report on the console) is built above every layer that calls it and
// reaches them through one hook (StopHandler) installed at program start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ircpaint {

// Every error the program reports: name, code, message. The one list both
// the codes and their messages come from.
#define IRCPAINT_ERROR_TABLE(X)                      \
  X(IllegalFunctionCall, 5, "Illegal function call") \
  X(Overflow, 6, "Overflow")                         \
  X(OutOfMemory, 7, "Out of memory")                 \
  X(TypeMismatch, 13, "Type mismatch")               \
  X(OutOfStringSpace, 14, "Out of string space")     \
  X(DeviceFault, 25, "Device fault")                 \
  X(FileNotFound, 53, "File not found")              \
  X(FileAlreadyOpen, 55, "File already open")        \
  X(DeviceIOError, 57, "Device I/O error")           \
  X(DiskFull, 61, "Disk full")                       \
  X(InputPastEndOfFile, 62, "Input past end of file") \
  X(BadFileName, 64, "Bad file name")                \
  X(TooManyFiles, 67, "Too many files")              \
  X(DeviceUnavailable, 68, "Device unavailable")     \
  X(PermissionDenied, 70, "Permission denied")       \
  X(DiskNotReady, 71, "Disk not ready")              \
  X(DiskMediaError, 72, "Disk-media error")          \
  X(PathFileAccessError, 75, "Path/File access error") \
  X(PathNotFound, 76, "Path not found")

enum class ErrorCode : std::int16_t {
#define IRCPAINT_ERROR_CODE(name, code, message) name = (code),
  IRCPAINT_ERROR_TABLE(IRCPAINT_ERROR_CODE)
#undef IRCPAINT_ERROR_CODE
};

// The message of a code.
constexpr std::string_view errorText(ErrorCode code) {
  switch (code) {
#define IRCPAINT_ERROR_TEXT(name, number, message) \
  case ErrorCode::name:                            \
    return message;
    IRCPAINT_ERROR_TABLE(IRCPAINT_ERROR_TEXT)
#undef IRCPAINT_ERROR_TEXT
  }
  return "Unprintable error";
}


// Where in the program's code an error was found. Taken with the compiler's
// builtins as a default argument, so it names the caller's line.
struct SourceSite {
  const char* file = "";
  unsigned line = 0;
  static constexpr SourceSite here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// The report line of an error at a site, without its line ends:
// "Disk full in module IRCPAINT at address 0005:01A2".
std::string reportLine(ErrorCode code, const SourceSite& site);

// Ends the program with the report of the error. Never returns: once the
// stop's work is done it throws ProgramEnd to the top of the program.
[[noreturn]] void stopWithError(ErrorCode code, SourceSite site = SourceSite::here());

// The break key during line entry: "*Break*" after the typed text, then the
// same close, prompt and end as stopWithError.
[[noreturn]] void stopOnBreak();

// What stopWithError and stopOnBreak hand to the stop.
struct StopRequest {
  enum class Kind { Error, Break };
  Kind kind = Kind::Error;
  ErrorCode code = ErrorCode::IllegalFunctionCall;  // an Error's code
  SourceSite site;                                  // an Error's site
};

// The stop's work, which never returns (it throws ProgramEnd). stop/
// installs it when the program starts (resetStop); a stop requested before
// any is installed aborts the process, which is a fault of the program.
using StopHandler = void (*)(const StopRequest& request);
void installStopHandler(StopHandler handler);

// The end of the program, thrown by the stop; only the top of the program
// catches it.
struct ProgramEnd {
  int status = 0;
};

}  // namespace ircpaint
