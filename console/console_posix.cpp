#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/console.h"
#include "console/first_item.h"
#include "console/terminal_posix.h"
#include "textfiles/posix_io.h"

namespace lvltext {
namespace {

/// True when a byte can be read from `descriptor` at once.
bool byteWaiting(int descriptor) {
  struct pollfd input {
    descriptor, POLLIN, 0
  };
  return ::poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

/// Looks at the next byte of a pipe or socket without taking it; false when that cannot be done
/// without waiting.
bool peekByte(int descriptor, char& byte) {
  if (!byteWaiting(descriptor)) return false;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return false;
  if (S_ISSOCK(status.st_mode)) {
    return ::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
  }
#ifdef SPLICE_F_NONBLOCK
  if (S_ISFIFO(status.st_mode)) {
    // tee() copies the pipe's next byte into a pipe of our own and leaves it in the original.
    int copy[2];
    if (::pipe(copy) != 0) return false;
    const bool peeked =
        ::tee(descriptor, copy[1], 1, SPLICE_F_NONBLOCK) == 1 && ::read(copy[0], &byte, 1) == 1;
    ::close(copy[0]);
    ::close(copy[1]);
    return peeked;
  }
#endif
  return false;
}

/// Standard input when it is not a terminal.
class PosixRedirectedInput final : public RedirectedInput {
 public:
  std::size_t read(char* buffer, std::size_t size) override {
    const ssize_t count = readRetrying(STDIN_FILENO, buffer, size);
    return count > 0 ? static_cast<std::size_t>(count) : 0;
  }
  bool canPutBack() override {
    struct stat status {};
    return ::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode);
  }
  void putBack(std::size_t count) override {
    ::lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR);
  }
  bool peek(char& byte) override { return peekByte(STDIN_FILENO, byte); }
};

class PosixConsole final : public Console {
 public:
  PosixConsole() {
    // A standard stream the process was started without must not be taken over by the first
    // file opened (the notice would land in the patch script, the wait would read a list).
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (::fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) {
        ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      }
    }
    handleWriteSignals();
  }

  void writeOutput(std::string_view bytes) override { writeAllPosix(STDOUT_FILENO, bytes); }
  void writeError(std::string_view bytes) override { writeAllPosix(STDERR_FILENO, bytes); }
  bool inputIsTerminal() override { return ::isatty(STDIN_FILENO) == 1; }
  bool outputShowsUtf8() override {
    return ::isatty(STDOUT_FILENO) == 1 && localeCharacterSet() == CharacterSet::Utf8;
  }

  void discardFirstInputItem() override {
    PosixRedirectedInput input;
    discardFirstItem(input);
  }

  void readLineAtTerminal(std::string_view prompt) override {
    readLineAtPosixTerminal(STDIN_FILENO, STDOUT_FILENO, prompt);
  }
};

}  // namespace

Console& systemConsole() {
  static PosixConsole console;
  return console;
}

std::string_view systemLineEnd() {
  return "\n";
}

}  // namespace lvltext
