/*
 * Sends a buffer by repeated writes, pausing in poll while the descriptor is full.
 */
#include "base/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ircpaint {

int writeAllBytes(int fd, const char* bytes, std::size_t size, std::size_t& stored) {
  stored = 0;
  while (stored < size) {
    const ssize_t n = ::write(fd, bytes + stored, size - stored);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Poll's result is not needed: after at most 100 ms, write tries again.
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, 100);
        continue;
      }
      return errno;
    }
    if (n == 0) return 0;
    // If 3 of 10 bytes went out, the next write offers the other 7.
    stored += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace ircpaint
