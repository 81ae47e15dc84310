#include "console/terminal_posix.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "console/line_editor.h"
#include "console/screen_writers.h"
#include "console/vt_key_decoder.h"
#include "textfiles/posix_io.h"

namespace lvltext {
namespace {

// How long to wait for the rest of an escape sequence before taking ESC as the Esc key.
constexpr int escapeSequenceWaitMilliseconds = 25;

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

struct termios savedSettings;
struct termios rawSettings;
int rawTerminal = -1;
volatile std::sig_atomic_t rawModeActive = 0;
/// Set when the process continued after a stop in raw mode: the line must be drawn again.
volatile std::sig_atomic_t continuedAfterStop = 0;

bool isStopSignal(int signalNumber) {
  for (const int stop : stopSignals) {
    if (stop == signalNumber) return true;
  }
  return false;
}

void setDisposition(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Nothing else may run its handler in the middle of this one.
  sigfillset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
}

extern "C" void onSignal(int signalNumber) {
  // The system's answer to a write of this process: the write fails, the process goes on.
  if ((signalNumber == SIGPIPE || signalNumber == SIGXFSZ) && posixWriteInProgress != 0) return;
  const int savedErrno = errno;
  if (rawModeActive != 0) ::tcsetattr(rawTerminal, TCSANOW, &savedSettings);
  setDisposition(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  if (isStopSignal(signalNumber)) {
    // Stop here, with the terminal as the shell expects it; on SIGCONT take it again.
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    ::sigprocmask(SIG_BLOCK, &only, nullptr);
    setDisposition(signalNumber, onSignal);
    if (rawModeActive != 0) {
      ::tcsetattr(rawTerminal, TCSANOW, &rawSettings);
      continuedAfterStop = 1;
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
  if (previous.sa_handler != SIG_DFL) return false;
  setDisposition(signalNumber, onSignal);
  return true;
}

/// Raw mode for the time of one wait: no canonical line editing, no echo by the terminal, no
/// output processing, no flow control and no suspend key; Ctrl+C and Ctrl+\ still signal.
class RawMode {
 public:
  explicit RawMode(int terminal) {
    if (::tcgetattr(terminal, &savedSettings) != 0) return;
    rawTerminal = terminal;
    for (const int signalNumber : terminatingSignals) take(signalNumber);
    for (const int signalNumber : stopSignals) take(signalNumber);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) take(signalNumber);
    rawSettings = savedSettings;
    rawSettings.c_iflag &=
        ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    rawSettings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    rawSettings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    rawSettings.c_cc[VSUSP] = _POSIX_VDISABLE;
    rawSettings.c_cc[VMIN] = 1;
    rawSettings.c_cc[VTIME] = 0;
    rawModeActive = 1;
    active_ = ::tcsetattr(terminal, TCSANOW, &rawSettings) == 0;
    if (!active_) restore();
  }
  ~RawMode() {
    if (active_) restore();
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
    continuedAfterStop = 0;
    for (std::size_t signalNumber = 0; signalNumber < std::size(taken_); ++signalNumber) {
      if (taken_[signalNumber]) setDisposition(static_cast<int>(signalNumber), SIG_DFL);
    }
    active_ = false;
  }

  bool taken_[NSIG]{};
  bool active_ = false;
};

/// The terminal's width in columns, asked anew each time: the window may have been resized.
std::size_t terminalWidth(int echoDescriptor, int inputDescriptor) {
  for (const int descriptor : {echoDescriptor, inputDescriptor}) {
    struct winsize size {};
    if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  }
  return 80;
}

/// Writes the prompt, reads keys until Enter, or until the terminal goes away, and shows their
/// edits; the cursor is then after the line.
void editLine(int inputDescriptor, int echoDescriptor, std::string_view prompt) {
  LineEditor editor(prompt);
  VtScreenWriter screen;
  const auto show = [&](const std::vector<ScreenStep>& steps) {
    writeAllPosix(echoDescriptor, screen.render(steps));
  };
  const auto width = [&] { return terminalWidth(echoDescriptor, inputDescriptor); };
  show(editor.begin(width()));
  VtKeyDecoder decoder;
  std::vector<Key> keys;
  for (;;) {
    if (continuedAfterStop != 0) {
      continuedAfterStop = 0;
      show(editor.redraw(width()));
    }
    struct pollfd input {
      inputDescriptor, POLLIN, 0
    };
    const int ready =
        ::poll(&input, 1, decoder.waitingForMore() ? escapeSequenceWaitMilliseconds : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) {
      decoder.timeout(keys);
    } else {
      char bytes[256];
      const ssize_t count = ::read(inputDescriptor, bytes, sizeof bytes);
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (count <= 0) return;  // the terminal went away
      for (ssize_t i = 0; i < count; ++i) decoder.feed(bytes[i], keys);
    }
    for (const Key& key : keys) {
      if (key.kind == Key::Kind::Enter) {
        show(editor.finish(width()));
        return;
      }
      show(editor.apply(key, width()));
    }
    keys.clear();
  }
}

}  // namespace

void writeAllPosix(int descriptor, std::string_view bytes) {
  writeAllRetrying(descriptor, bytes);
}

void handleWriteSignals() {
  takeSignal(SIGPIPE);
  takeSignal(SIGXFSZ);
}

void readLineAtPosixTerminal(int inputDescriptor, int echoDescriptor, std::string_view prompt) {
  const RawMode rawMode(inputDescriptor);
  editLine(inputDescriptor, echoDescriptor, prompt);
  writeAllPosix(echoDescriptor, "\r\n");
}

}  // namespace lvltext
