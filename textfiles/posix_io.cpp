#include "textfiles/posix_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace lvltext {

namespace {

/// Waits until `descriptor` is ready for `events`; a descriptor left non-blocking by another
/// process sharing it must not make a read or write fail, nor spin.
void waitUntilReady(int descriptor, short events) {
  struct pollfd ready {
    descriptor, events, 0
  };
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

ssize_t readRetrying(int descriptor, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, size);
    if (count >= 0) return count;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitUntilReady(descriptor, POLLIN);
    } else if (errno != EINTR) {
      return count;
    }
  }
}

int writeAllRetrying(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    const int error = errno;
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      waitUntilReady(descriptor, POLLOUT);
    } else if (written < 0 && error == EINTR) {
      continue;
    } else {
      return written == 0 ? EIO : error;
    }
  }
  return 0;
}

}  // namespace lvltext
