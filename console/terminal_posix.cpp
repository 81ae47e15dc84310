#include "console/terminal_posix.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "console/edit_loop.h"
#include "console/vt_terminal.h"
#include "textfiles/posix_io.h"

namespace lvltext {
namespace {

/// The signals whose default action ends the process, realtime ones aside: each must put the
/// terminal back first while it is raw.
constexpr int terminatingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

/// The signals that stop the process by default: the terminal is put back for the time it is
/// stopped.
constexpr int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// What the signal handler needs, set up before the terminal is made raw.
struct termios savedSettings;
struct termios rawSettings;
int rawTerminal = -1;
volatile std::sig_atomic_t rawModeActive = 0;
/// The self-pipe: the handler writes a byte, and the wait, which polls its reading end, wakes
/// whatever moment the signal came at. 'C' continued after a stop, 'W' resized.
int wakeReader = -1;
int wakeWriter = -1;
/// The bytes that put the cursor on a row of its own below the line, for the descriptor
/// `exitDescriptor`. Two buffers: the handler reads the one `exitCurrent` names while the wait
/// fills the other.
constexpr std::size_t exitBytesCapacity = 4096;
char exitBytes[2][exitBytesCapacity];
volatile std::sig_atomic_t exitSizes[2] = {0, 0};
volatile std::sig_atomic_t exitCurrent = 0;
int exitDescriptor = -1;

bool isStopSignal(int signalNumber) {
  return std::find(std::begin(stopSignals), std::end(stopSignals), signalNumber) !=
         std::end(stopSignals);
}

void onSignal(int signalNumber, siginfo_t* info, void*);

void setDisposition(int signalNumber, bool handled) {
  struct sigaction action {};
  if (handled) {
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO;
  } else {
    action.sa_handler = SIG_DFL;
  }
  // Nothing else may run its handler in the middle of this one.
  sigfillset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
}

void wake(char reason) {
  if (wakeWriter >= 0) (void)!::write(wakeWriter, &reason, 1);
}

/// Puts the cursor below the line and the terminal's settings back.
void leaveTerminal() {
  if (rawModeActive == 0) return;
  const int current = exitCurrent;
  if (exitDescriptor >= 0 && exitSizes[current] > 0) {
    (void)!::write(exitDescriptor, exitBytes[current],
                   static_cast<std::size_t>(exitSizes[current]));
  }
  ::tcsetattr(rawTerminal, TCSANOW, &savedSettings);
}

void onSignal(int signalNumber, siginfo_t* info, void*) {
  const int savedErrno = errno;
  if (signalNumber == SIGPIPE || signalNumber == SIGXFSZ) {
    // The system's answer to a write of this process comes from the process itself (the
    // kernel sends it on its behalf): the write fails, the process goes on. Another process's
    // signal ends it like any other.
    if (info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) {
      errno = savedErrno;
      return;
    }
  }
  if (signalNumber == SIGWINCH) {
    wake('W');
    errno = savedErrno;
    return;
  }
  leaveTerminal();
  setDisposition(signalNumber, false);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  if (isStopSignal(signalNumber)) {
    // Stop here, with the terminal as the shell expects it; on continuing take it again.
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    ::sigprocmask(SIG_BLOCK, &only, nullptr);
    setDisposition(signalNumber, true);
    if (rawModeActive != 0) {
      ::tcsetattr(rawTerminal, TCSANOW, &rawSettings);
      wake('C');
    }
  } else {
    // Still blocked here: delivered with its default action as soon as this handler returns.
    ::raise(signalNumber);
  }
  errno = savedErrno;
}

/// Installs `onSignal` for `signalNumber` where it still has its default action (a signal the
/// caller ignores, as nohup does, stays ignored). Returns whether it did.
bool takeSignal(int signalNumber) {
  struct sigaction previous {};
  ::sigaction(signalNumber, nullptr, &previous);
  if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) return false;
  setDisposition(signalNumber, true);
  return true;
}

/// Raw mode for the time of one wait: no canonical line editing, no echo by the terminal, no
/// output processing and no flow control; Ctrl+C and Ctrl+\ still signal, and the suspend key
/// (Ctrl+Z) stops the program as it does any other, the terminal given back meanwhile.
class RawMode {
 public:
  RawMode(int terminal, int echo, bool echoIsTerminal) {
    int wakePipe[2];
    if (::pipe(wakePipe) == 0) {
      for (const int end : wakePipe) {
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
      }
      wakeReader = wakePipe[0];
      wakeWriter = wakePipe[1];
    }
    exitSizes[0] = 0;
    exitSizes[1] = 0;
    exitDescriptor = echoIsTerminal ? echo : -1;
    if (::tcgetattr(terminal, &savedSettings) != 0) return;
    rawTerminal = terminal;
    for (const int signalNumber : terminatingSignals) take(signalNumber);
    for (const int signalNumber : stopSignals) take(signalNumber);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) take(signalNumber);
    take(SIGWINCH);
    rawSettings = savedSettings;
    rawSettings.c_iflag &=
        ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    rawSettings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    rawSettings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    rawSettings.c_cc[VMIN] = 1;
    rawSettings.c_cc[VTIME] = 0;
    rawModeActive = 1;
    active_ = ::tcsetattr(terminal, TCSANOW, &rawSettings) == 0;
    if (!active_) restore();
  }
  ~RawMode() {
    if (active_) restore();
    exitDescriptor = -1;
    const int reader = wakeReader;
    const int writer = wakeWriter;
    wakeReader = wakeWriter = -1;
    if (reader >= 0) ::close(reader);
    if (writer >= 0) ::close(writer);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  void take(int signalNumber) {
    if (signalNumber < static_cast<int>(std::size(taken_))) {
      taken_[static_cast<std::size_t>(signalNumber)] = takeSignal(signalNumber);
    }
  }

  void restore() {
    ::tcsetattr(rawTerminal, TCSANOW, &savedSettings);
    rawModeActive = 0;
    for (std::size_t signalNumber = 0; signalNumber < std::size(taken_); ++signalNumber) {
      if (taken_[signalNumber]) setDisposition(static_cast<int>(signalNumber), false);
    }
    active_ = false;
  }

  bool taken_[NSIG]{};
  bool active_ = false;
};

/// The terminal's input, the wake pipe and the echo's descriptor.
class PosixTerminalDevice final : public TerminalDevice {
 public:
  PosixTerminalDevice(int input, int echo, bool echoIsTerminal)
      : input_(input), echo_(echo), echoIsTerminal_(echoIsTerminal) {}

  Input wait(int milliseconds) override {
    struct pollfd ready[2] = {{input_, POLLIN, 0}, {wakeReader, POLLIN, 0}};
    int count = 0;
    while ((count = ::poll(ready, wakeReader >= 0 ? 2 : 1, milliseconds)) < 0) {
      if (errno != EINTR) return {Input::Kind::Ended, {}};
    }
    if (count > 0 && wakeReader >= 0 && (ready[1].revents & POLLIN) != 0) {
      char reasons[64];
      bool continued = false;
      ssize_t got = 0;
      while ((got = ::read(wakeReader, reasons, sizeof reasons)) > 0) {
        continued = continued || std::memchr(reasons, 'C', static_cast<std::size_t>(got));
      }
      return {continued ? Input::Kind::Continued : Input::Kind::Resized, {}};
    }
    if (count == 0) return {Input::Kind::Timeout, {}};
    char bytes[256];
    const ssize_t got = ::read(input_, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return {Input::Kind::Bytes, {}};
    if (got <= 0) return {Input::Kind::Ended, {}};  // the terminal went away
    return {Input::Kind::Bytes, std::string(bytes, static_cast<std::size_t>(got))};
  }

  void write(std::string_view bytes) override { writeAllPosix(echo_, bytes); }

  std::size_t columns() override {
    for (const int descriptor : {echo_, input_}) {
      struct winsize size {};
      if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    }
    return 0;
  }

  bool echoIsTerminal() override { return echoIsTerminal_; }

  void writeThenExitWith(std::string_view bytes, std::string_view exit) override {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    writeAllPosix(echo_, bytes);
    const int next = 1 - exitCurrent;
    // A line taller than any screen: a row of its own below the cursor at least.
    if (exit.size() > exitBytesCapacity) exit = "\r\n";
    const std::size_t size = exit.size();
    std::copy_n(exit.data(), size, exitBytes[next]);
    exitSizes[next] = static_cast<std::sig_atomic_t>(size);
    exitCurrent = next;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
  }

 private:
  int input_;
  int echo_;
  bool echoIsTerminal_;
};

}  // namespace

CharacterSet localeCharacterSet() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = current != nullptr ? current : "C";
  CharacterSet set = CharacterSet::SingleByte;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset != nullptr &&
        (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)) {
      set = CharacterSet::Utf8;
    }
  }
  std::setlocale(LC_CTYPE, before.c_str());
  return set;
}

void writeAllPosix(int descriptor, std::string_view bytes) {
  writeAllRetrying(descriptor, bytes);
}

void handleWriteSignals() {
  takeSignal(SIGPIPE);
  takeSignal(SIGXFSZ);
}

namespace {

/// True for the terminals whose cursor may go to the first row of its line at a resize, telling
/// the column a terminal that cuts its rows would: urxvt rewraps its rows once it has scrollback
/// and then puts the cursor there (before, it cuts them and the cursor stays in its row);
/// Konsole keeps only the first row of the cursor's line and puts the cursor on it. Konsole
/// says so in the environment, which a terminal multiplexer run in it passes on: there the
/// multiplexer's own name counts.
bool mayPutCursorOnItsLinesFirstRow() {
  const char* term = std::getenv("TERM");
  const std::string_view name = term != nullptr ? term : "";
  if (name.starts_with("rxvt")) return true;
  return std::getenv("KONSOLE_VERSION") != nullptr && !name.starts_with("screen") &&
         !name.starts_with("tmux");
}

}  // namespace

void readLineAtPosixTerminal(int inputDescriptor, int echoDescriptor, std::string_view prompt) {
  const bool echoIsTerminal = ::isatty(echoDescriptor) == 1;
  const RawMode rawMode(inputDescriptor, echoDescriptor, echoIsTerminal);
  PosixTerminalDevice device(inputDescriptor, echoDescriptor, echoIsTerminal);
  VtTerminal terminal(device, localeCharacterSet(), mayPutCursorOnItsLinesFirstRow());
  editLine(prompt, terminal, terminal);
}

}  // namespace lvltext
