// The one loop that writes every byte of a buffer to a descriptor.
#pragma once

#include <cstddef>

namespace ircpaint {

// Writes all size bytes to fd, again after EINTR, and after EAGAIN once the
// descriptor takes more (a terminal opened non-blocking). 0, or the errno of
// the write that failed; stored counts the bytes that went out, fewer than
// size without an errno when the host took none. Async-signal-safe (no heap,
// no stdio), so the signal handlers write with it too.
int writeAllBytes(int fd, const char* bytes, std::size_t size, std::size_t& stored);

}  // namespace ircpaint
