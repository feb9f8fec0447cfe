// The signals the open terminal answers (one table, in signals.cpp).
// Handlers only set flags and wake the terminal's poll through a pipe,
// except two: a fault and a stop request hand the terminal back at once
// from a prebuilt string.
//
// SIGINT is the break key; SIGHUP a hang-up; SIGWINCH and SIGCONT repaint.
// Every other signal whose default would end the process quietly asks the
// program to end as SIGTERM does: the terminal's next call throws
// TerminalGone, the art is kept, status 0. SIGXFSZ is ignored, so a write
// past the file size limit fails with EFBIG. The faults hand the terminal
// back, run the fault rescue, and end the process by the same signal.
#pragma once

#include <termios.h>

#include <string_view>

namespace ircpaint::terminal::signals {

// Readies the shared state for a terminal on ttyFd whose modes before raw
// mode were saved; makes the wake-up pipe. False when the pipe cannot be made.
bool prepare(int ttyFd, const termios& saved);
// The handlers in, then out again with what was there before.
void install();
void uninstall();
// Closes the wake-up pipe; nothing may signal the terminal after this.
void close();

// The terminal's read end of the wake-up pipe, and emptying it.
int wakeFd();
void drainWake();

// What a fault's handler runs once the terminal is handed back: it may only
// make async-signal-safe calls. At most once; nullptr for nothing.
using FaultRescue = void (*)();
void setFaultRescue(FaultRescue rescue);

const termios& savedModes();
// Raw mode is in force on a live terminal: a fatal signal or a stop must
// hand it back. Off before the program hands it back itself.
void setRawActive(bool active);
// The bytes a handler writes to hand the terminal back (cut to a fixed size).
void publishRestore(std::string_view bytes);

bool hangupCame();
bool terminateCame();
// These take the signal: the next call answers 0 / false until it comes again.
int takeInterrupts();
bool takeResize();
bool takeContinue();

}  // namespace ircpaint::terminal::signals
