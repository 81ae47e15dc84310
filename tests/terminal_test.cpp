// Drives the real program through a pseudo-terminal, as a user at a terminal would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "end_to_end.h"
#include "process.h"
#include "terminal_screen.h"

namespace lvltext::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// The program running on the slave side of a new pseudo-terminal, in a folder holding the
/// overflowing lists.
class TerminalSession {
 public:
  struct Options {
    bool outputToFile = false;
    bool controllingTerminal = true;
    /// Standard output is a pipe whose reader has gone (as with `| head -n 3`).
    bool outputToBrokenPipe = false;
    /// Signals the program is started with ignored, as nohup starts it with SIGHUP.
    std::vector<int> ignoredSignals{};
    /// The program runs as a shell's foreground job: in a process group of its own whose
    /// parent stays in the session, so that stop signals stop it.
    bool asJob = false;
    /// The terminal's size.
    unsigned short columns = 80;
    unsigned short rows = 24;
    /// How the terminal takes a resize.
    TerminalScreen::Resizing resizing = TerminalScreen::Resizing::Rewraps;
    /// The program's locale (LC_ALL); "C" has a single-byte character set.
    std::string locale = "C.UTF-8";
    /// The terminal's name (TERM).
    std::string term = "xterm";
    /// Konsole's mark in the environment (KONSOLE_VERSION), or none.
    std::string konsoleVersion = {};
    /// Standard output is a pipe that is full and never read: the first write blocks.
    bool outputToFullPipe = false;
    /// Whether the terminal answers a cursor position request at all.
    bool answersCursorRequests = true;
    /// The columns (from 0) the terminal tells in its first answers, in order, where it does
    /// not tell its cursor's own (none: the cursor's own).
    std::vector<std::optional<std::size_t>> toldColumns{};
  };

  TerminalSession() : TerminalSession(Options{}) {}
  explicit TerminalSession(Options options)
      : screen_(options.columns == 0 ? 80 : options.columns, options.rows, options.resizing,
                options.locale == "C"),
        answersCursorRequests_(options.answersCursorRequests),
        toldColumns_(options.toldColumns) {
    fs::copy(overflowInput, work_.path());
    struct winsize size {};
    size.ws_col = options.columns;
    size.ws_row = options.rows;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty");
    }
    ::tcgetattr(slave_, &settingsBefore_);
    int brokenPipe[2] = {-1, -1};
    if (options.outputToBrokenPipe || options.outputToFullPipe) {
      if (::pipe(brokenPipe) != 0) throw std::runtime_error("pipe");
      if (options.outputToBrokenPipe) ::close(brokenPipe[0]);
    }
    if (options.outputToFullPipe) {
      ::fcntl(brokenPipe[1], F_SETFL, O_NONBLOCK);
      const std::string block(4096, 'f');
      while (::write(brokenPipe[1], block.data(), block.size()) > 0) {
      }
      ::fcntl(brokenPipe[1], F_SETFL, 0);
      fullPipeReader_ = brokenPipe[0];
    }
    int programPid[2] = {-1, -1};
    if (::pipe(programPid) != 0) throw std::runtime_error("pipe");
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      if (options.controllingTerminal) ::ioctl(slave_, TIOCSCTTY, 0);
      for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
      if (options.asJob) becomeJobControllingParent(programPid[1]);
      ::close(programPid[0]);
      ::close(programPid[1]);
      for (const int signal : options.ignoredSignals) ::signal(signal, SIG_IGN);
      ::dup2(slave_, STDIN_FILENO);
      ::setenv("LC_ALL", options.locale.c_str(), 1);
      ::setenv("TERM", options.term.c_str(), 1);
      if (options.konsoleVersion.empty()) {
        ::unsetenv("KONSOLE_VERSION");
      } else {
        ::setenv("KONSOLE_VERSION", options.konsoleVersion.c_str(), 1);
      }
      const int output = options.outputToBrokenPipe || options.outputToFullPipe ? brokenPipe[1]
                         : options.outputToFile
                             ? ::open(outputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                             : slave_;
      ::dup2(output, STDOUT_FILENO);
      ::dup2(output, STDERR_FILENO);
      ::close(master_);
      if (::chdir(work_.path().c_str()) != 0) ::_exit(126);
      ::execl(LVLTEXT5_PATH, LVLTEXT5_PATH, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (options.outputToBrokenPipe || options.outputToFullPipe) ::close(brokenPipe[1]);
    ::close(programPid[1]);
    program_ = child_;
    if (options.asJob && ::read(programPid[0], &program_, sizeof program_) != sizeof program_) {
      throw std::runtime_error("no job started");
    }
    ::close(programPid[0]);
  }

  ~TerminalSession() {
    if (child_ > 0 && !exited_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
    if (fullPipeReader_ >= 0) ::close(fullPipeReader_);
  }

  /// Reads what the program shows until `text` has appeared; false if it does not in time.
  /// With `from`, only what was shown after the first `from` bytes counts.
  bool waitForScreen(std::string_view text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (shown_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      readAvailable(50);
    }
    return true;
  }

  /// Reads what the program shows until `done` holds for the screen; false if it does not in
  /// time.
  bool waitUntil(const std::function<bool(const TerminalScreen&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      readAvailable(20);
      if (done(screen_)) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
  }

  /// Waits until the program has put the terminal in raw mode; false if it does not in time.
  bool waitForRawMode() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!rawMode()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  /// Waits until the program's output file holds `text`.
  bool waitForFile(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (readFileIfAny(outputPath()).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  /// Waits for the program to end, collecting the rest of what it shows. A program still
  /// running after a few seconds is killed, so a hang fails the test instead of holding it up.
  int waitForExit() {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      readAvailable(20);
      const pid_t done = ::waitpid(child_, &status, WNOHANG);
      if (done == child_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the program did not end";
        ::kill(child_, SIGKILL);
      }
    }
    exited_ = true;
    readAvailable(20);
    return status;
  }

  /// Waits until the program has stopped (or, with `stopped` false, runs again); false if it
  /// does not in time.
  bool waitForStop(bool stopped = true) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      const std::size_t state = text.rfind(')') + 2;
      if (state < text.size() && (text[state] == 'T') == stopped) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  /// True when the terminal is in the program's raw mode: no echo, no line editing, no output
  /// processing.
  bool rawMode() const {
    struct termios now {};
    ::tcgetattr(slave_, &now);
    return (now.c_lflag & (ECHO | ICANON)) == 0 && (now.c_oflag & OPOST) == 0;
  }

  bool settingsRestored() const {
    struct termios after {};
    ::tcgetattr(slave_, &after);
    return after.c_iflag == settingsBefore_.c_iflag && after.c_oflag == settingsBefore_.c_oflag &&
           after.c_cflag == settingsBefore_.c_cflag && after.c_lflag == settingsBefore_.c_lflag &&
           std::equal(std::begin(after.c_cc), std::end(after.c_cc),
                      std::begin(settingsBefore_.c_cc));
  }

  /// True when the program sleeps inside a write system call.
  bool sleepingInWrite() const {
    std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t state = text.rfind(')') + 2;
    std::ifstream syscall("/proc/" + std::to_string(program_) + "/syscall");
    long number = -1;
    syscall >> number;
    return state < text.size() && text[state] == 'S' && number == SYS_write;
  }

  /// Processor time the program has used so far, in clock ticks.
  long cpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long userTicks = 0;
    long systemTicks = 0;
    for (int index = 3; fields >> field; ++index) {
      if (index == 14) userTicks = std::stol(field);
      if (index == 15) systemTicks = std::stol(field);
    }
    return userTicks + systemTicks;
  }

  /// The terminal gets a new width, in its own way of taking a resize; what the program showed
  /// before is taken first.
  void resize(unsigned short columns, unsigned short rows) {
    readAvailable(0);
    screen_.resize(columns);
    struct winsize size {};
    size.ws_col = columns;
    size.ws_row = rows;
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  void closeTerminal() {
    ::close(master_);
    master_ = -1;
  }

  /// The program's process.
  pid_t pid() const { return program_; }
  const std::string& shown() const { return shown_; }
  /// The terminal's screen as the program has drawn it so far.
  const TerminalScreen& screen() const { return screen_; }
  fs::path patchScript() const { return work_.path() / "Q5PATCHFILE.TXT"; }
  fs::path outputPath() const { return work_.path() / "stdout"; }

 private:
  static std::string readFileIfAny(const fs::path& path) {
    return fs::exists(path) ? readFile(path) : std::string();
  }

  void readAvailable(int timeoutMilliseconds) {
    if (master_ < 0) return;
    struct pollfd output {
      master_, POLLIN, 0
    };
    while (::poll(&output, 1, timeoutMilliseconds) > 0) {
      char bytes[4096];
      const ssize_t count = ::read(master_, bytes, sizeof bytes);
      if (count <= 0) return;
      shown_.append(bytes, static_cast<std::size_t>(count));
      screen_.apply(std::string_view(bytes, static_cast<std::size_t>(count)));
      const std::string answers = told(screen_.takeAnswers());
      if (!answers.empty()) (void)!::write(master_, answers.data(), answers.size());
      timeoutMilliseconds = 0;
    }
  }

  /// The screen's answers ("ESC [ row ; column R" each) as this terminal tells them.
  std::string told(const std::string& answers) {
    if (!answersCursorRequests_) return {};
    std::string result;
    for (std::size_t start = 0; start < answers.size();) {
      const std::size_t end = answers.find('R', start) + 1;
      std::string answer = answers.substr(start, end - start);
      if (answered_ < toldColumns_.size() && toldColumns_[answered_]) {
        answer = answer.substr(0, answer.find(';') + 1) +
                 std::to_string(*toldColumns_[answered_] + 1) + "R";
      }
      ++answered_;
      result += answer;
      start = end;
    }
    return result;
  }

  /// In the session leader: starts the rest as a foreground job in a process group of its own,
  /// tells its process number through `pidPipe`, and ends as the job ended.
  void becomeJobControllingParent(int pidPipe) {
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::signal(SIGTTOU, SIG_IGN);
      ::tcsetpgrp(slave_, ::getpgrp());
      ::signal(SIGTTOU, SIG_DFL);
      return;
    }
    ::setpgid(job, job);
    (void)::write(pidPipe, &job, sizeof job);
    int status = 0;
    while (::waitpid(job, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status)) {
      ::signal(WTERMSIG(status), SIG_DFL);
      ::kill(::getpid(), WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }

  TemporaryDirectory work_;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  pid_t program_ = -1;
  bool exited_ = false;
  struct termios settingsBefore_ {};
  std::string shown_;
  TerminalScreen screen_;
  bool answersCursorRequests_;
  std::vector<std::optional<std::size_t>> toldColumns_;
  std::size_t answered_ = 0;
  int fullPipeReader_ = -1;
};

TEST(TerminalTest, EditingKeysLeaveTheExpectedLine) {
  struct Case {
    /// Typed one after another, each once the program has shown the echo that follows it (a
    /// lone Esc is told by the pause after it).
    std::vector<std::pair<std::string_view, std::string_view>> chunks;
    std::string_view line;
  };
  const Case cases[] = {
      {{{"", ""}}, ""},
      {{{"hello wrld\x1b[D\x1b[D\x1b[Do", ""}}, "hello world"},
      {{{"abc\x1bOHX\x1bOFY", ""}}, "XabcY"},
      {{{"abcd\x1b[1~\x1b[3~\x1b[4~\x7f", ""}}, "bc"},
      {{{"h\xC3\xA9llo\x1b[D\x1b[D\x1b[D\x7f"
         "e",
         ""}},
       "hello"},
      {{{"typo", "typo"}, {"\x1b", "\x1b[J"}, {"fixed", "fixed"}}, "fixed"},
      {{{"a\x04\x1b[Ab", ""}}, "ab"},
      {{{"ab\tc", ""}}, "ab    c"},
      // Right at the end of the line stays there; typing goes on.
      {{{"ab\x1b[C\x1b[Cc", ""}}, "abc"},
      {{{"\x1b[C\x1b[D\x1b[3~\x7f"
         "a\x1b[C",
         ""}},
       "a"},
  };
  for (const Case& c : cases) {
    TerminalSession session;
    ASSERT_TRUE(session.waitForScreen("? ")) << session.shown();
    for (const auto& [chunk, echo] : c.chunks) {
      const std::size_t before = session.shown().size();
      session.type(chunk);
      ASSERT_TRUE(session.waitForScreen(echo, before)) << ::testing::PrintToString(chunk);
    }
    session.type("\r");
    const int status = session.waitForExit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    TerminalScreen screen(80, 24);
    screen.apply(session.shown());
    const std::vector<std::string> rows = screen.rows();
    ASSERT_GE(rows.size(), 5u) << session.shown();
    EXPECT_EQ(rows[0], "Level namespace exceeded!");
    std::string promptAndLine = "? " + std::string(c.line);
    while (promptAndLine.back() == ' ') promptAndLine.pop_back();  // the screen shows no blanks
    EXPECT_EQ(rows[3], promptAndLine) << ::testing::PrintToString(session.shown());
    EXPECT_EQ(rows[4], "");
    EXPECT_EQ(readFile(session.patchScript()), readFile(overflowScript));
    EXPECT_TRUE(session.settingsRestored());
  }
}

/// Every signal the system has whose default action ends the process: all but those that are
/// ignored, stop or continue by default, and the two that cannot be caught.
std::vector<int> endingSignals() {
  const int notEnding[] = {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGTSTP,
                           SIGTTIN, SIGTTOU, SIGURG,  SIGWINCH};
  std::vector<int> signals;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    // Those between are the C library's own, for its threads.
    if (signal > SIGSYS && signal < SIGRTMIN) continue;
    if (std::find(std::begin(notEnding), std::end(notEnding), signal) != std::end(notEnding)) {
      continue;
    }
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer takes the signals of faults for itself, to report them.
    if (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE) continue;
#endif
    signals.push_back(signal);
  }
  return signals;
}

// Every signal that ends the process keeps its default effect, and before it ends the process
// the cursor goes to a row of its own below the whole line and the terminal is put back as it
// was. The cursor is on the first row of a line of three rows, so the shell's next prompt would
// land on the line's second row otherwise.
TEST(TerminalTest, SignalsEndTheWaitWithTheTerminalRestoredAndARowOfItsOwn) {
  const std::vector<int> signals = endingSignals();
  ASSERT_GE(signals.size(), 40u);
  const std::string line(80, 'w');  // "? " and 80 characters: three rows of 40
  for (const int signal : signals) {
    for (const bool fromKeyboard : {false, true}) {
      if (fromKeyboard && signal != SIGINT && signal != SIGQUIT) continue;
      TerminalSession session({.columns = 40});
      ASSERT_TRUE(session.waitForScreen("? "));
      session.type(line + "\x1b[H");
      ASSERT_TRUE(session.waitForScreen("\x1b[2A"));
      const std::size_t promptRow = 5;  // below the notice, five rows at 40 columns
      ASSERT_EQ(session.screen().cursor(), (ScreenPosition{promptRow, 2})) << signal;
      if (fromKeyboard) {
        session.type(signal == SIGINT ? "\x03" : "\x1c");
      } else {
        ::kill(session.pid(), signal);
      }
      const int status = session.waitForExit();
      ASSERT_TRUE(WIFSIGNALED(status)) << ::strsignal(signal);
      EXPECT_EQ(WTERMSIG(status), signal) << ::strsignal(signal);
      EXPECT_TRUE(session.settingsRestored()) << ::strsignal(signal);
      EXPECT_EQ(session.screen().cursor(), (ScreenPosition{promptRow + 3, 0}))
          << ::strsignal(signal);
      EXPECT_EQ(session.screen().rows()[promptRow + 2], std::string(2, 'w')) << ::strsignal(signal);
    }
  }
}

// SIGPIPE and SIGXFSZ sent by another process end the program even while it is inside a write
// (here the notice's, to a full pipe that is never read): only the write's own signal is the
// system's answer to the write.
TEST(TerminalTest, AWriteSignalFromOutsideEndsTheProgramDuringAWrite) {
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    TerminalSession session({.outputToFullPipe = true});
    // The program is blocked in its write once it sleeps there; it cannot get past it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!session.sleepingInWrite() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(session.sleepingInWrite()) << ::strsignal(signal);
    ::kill(session.pid(), signal);
    const int status = session.waitForExit();
    ASSERT_TRUE(WIFSIGNALED(status)) << ::strsignal(signal);
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

// A signal the caller chose to ignore (nohup ignores SIGHUP) stays ignored: the wait goes on and
// ends normally after Enter.
TEST(TerminalTest, AnIgnoredSignalStaysIgnored) {
  TerminalSession session({.ignoredSignals = {SIGHUP, SIGUSR1}});
  ASSERT_TRUE(session.waitForScreen("? "));
  ::kill(session.pid(), SIGHUP);
  ::kill(session.pid(), SIGUSR1);
  session.type("still here");
  ASSERT_TRUE(session.waitForScreen("still here"));
  session.type("\r");
  const int status = session.waitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(session.settingsRestored());
  EXPECT_EQ(readFile(session.patchScript()), readFile(overflowScript));
}

// Stopped from outside, or by the suspend key typed at the prompt (Ctrl+Z, as a shell's job
// stops), the program leaves the line on a row of its own and gives the terminal back as it was;
// continued, it takes it again (raw mode is back) and draws the prompt and the line anew, and
// editing goes on where it was.
TEST(TerminalTest, AStopGivesTheTerminalBackAndContinuingRedrawsTheLine) {
  // 0: the suspend key, typed.
  for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU, 0}) {
    TerminalSession session({.asJob = true});
    ASSERT_TRUE(session.waitForScreen("? "));
    session.type("abd\x1b[D");
    ASSERT_TRUE(session.waitForScreen("abd\x1b[1D"));
    // Twice: after continuing, the next stop must be handled the same way.
    for (int time = 0; time < 2; ++time) {
      if (stop == 0) {
        session.type("\x1a");
      } else {
        ::kill(session.pid(), stop);
      }
      ASSERT_TRUE(session.waitForStop()) << stop;
      EXPECT_TRUE(session.settingsRestored()) << stop;
      const std::size_t shownBefore = session.shown().size();
      ::kill(session.pid(), SIGCONT);
      ASSERT_TRUE(session.waitForStop(false));
      ASSERT_TRUE(session.waitForScreen("\r? abd", shownBefore)) << stop;
      EXPECT_TRUE(session.rawMode()) << stop;
    }
    session.type("c\r");
    const int status = session.waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << stop;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Each stop left the line as it was, on its own row; the last drawing holds the edit.
    const std::vector<std::string> rows = session.screen().rows();
    EXPECT_EQ(rows[3], "? abd");
    EXPECT_EQ(rows[4], "? abd");
    EXPECT_EQ(rows[5], "? abcd") << ::testing::PrintToString(session.shown());
    EXPECT_TRUE(session.settingsRestored());
  }
}

// A stop may come at any moment, also between two looks at the terminal: sent right after
// each echo, it is followed by a redraw every time, with raw mode back.
TEST(TerminalTest, AStopRightAfterEachEchoIsFollowedByARedrawEveryTime) {
  TerminalSession session({.asJob = true});
  ASSERT_TRUE(session.waitForScreen("? "));
  std::string line;
  for (int time = 0; time < 100; ++time) {
    const char typed = static_cast<char>('a' + time % 26);
    line += typed;
    const std::size_t beforeEcho = session.shown().size();
    session.type(std::string(1, typed));
    ASSERT_TRUE(session.waitForScreen(std::string(1, typed), beforeEcho)) << time;
    ::kill(session.pid(), SIGTSTP);
    ASSERT_TRUE(session.waitForStop()) << time;
    const std::size_t shownBefore = session.shown().size();
    ::kill(session.pid(), SIGCONT);
    // A line that fills its last row is drawn after what was below the prompt is cleared.
    const std::string redraw = (2 + line.size()) % 80 == 0 ? "\r\x1b[J? " : "\r? ";
    ASSERT_TRUE(session.waitForScreen(redraw + line, shownBefore))
        << time << ::testing::PrintToString(session.shown().substr(shownBefore));
    EXPECT_TRUE(session.rawMode()) << time;
  }
  session.type("\r");
  const int status = session.waitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// With standard output gone (`lvltext5 | head -n 3` after head has ended) the notice, the prompt
// and the echo are given up; the wait still reads the line, and the terminal is left sound.
TEST(TerminalTest, ABrokenOutputPipeLeavesTheWaitAndTheTerminalSound) {
  TerminalSession session({.outputToBrokenPipe = true});
  ASSERT_TRUE(session.waitForRawMode());
  session.type("typed blind\r");
  const int status = session.waitForExit();
  ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(session.settingsRestored());
  EXPECT_EQ(readFile(session.patchScript()), readFile(overflowScript));
}

// In a 40-column terminal a line of 60 characters takes two rows; every edit leaves exactly the
// prompt and the line on the screen, with the cursor in its place.
TEST(TerminalTest, ALineLongerThanARowIsEditedInPlace) {
  TerminalSession session({.columns = 40});
  ASSERT_TRUE(session.waitForScreen("? "));
  const std::string sixty = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
  struct Step {
    std::string keys;
    std::vector<std::string> rows;  // the rows from the prompt's on
    ScreenPosition cursor;          // relative to the prompt's row
  };
  const std::string row1 = "? " + sixty.substr(0, 38);
  const Step steps[] = {
      {sixty, {row1, sixty.substr(38)}, {1, 22}},
      {"\x1bOH", {row1, sixty.substr(38)}, {0, 2}},
      {"X", {"? X" + sixty.substr(0, 37), sixty.substr(37)}, {0, 3}},
      {"\x1b[F", {"? X" + sixty.substr(0, 37), sixty.substr(37)}, {1, 23}},
      {"\x7f\x7f", {"? X" + sixty.substr(0, 37), sixty.substr(37, 21)}, {1, 21}},
      {std::string(21, '\x7f'), {"? X" + sixty.substr(0, 37), ""}, {1, 0}},
      {"\x1b[D", {"? X" + sixty.substr(0, 37), ""}, {0, 39}},
      {"\x7f", {"? X" + sixty.substr(0, 35) + sixty.substr(36, 1), ""}, {0, 38}},
      {"\x1b", {"?", ""}, {0, 2}},
      {"\x1b[C", {"?", ""}, {0, 2}},
      {"\xE4\xB8\xAD", {"? \xE4\xB8\xAD", ""}, {0, 4}},
  };
  // Lines 2 and 3 of the notice take two rows each.
  const std::size_t promptRow = 4;
  for (const Step& step : steps) {
    session.type(step.keys);
    const auto shows = [&](const TerminalScreen& screen) {
      const std::vector<std::string> rows = screen.rows();
      return std::equal(step.rows.begin(), step.rows.end(), rows.begin() + promptRow + 1) &&
             screen.cursor() == ScreenPosition{promptRow + 1 + step.cursor.row, step.cursor.column};
    };
    session.waitUntil(shows);
    const TerminalScreen& screen = session.screen();
    const std::vector<std::string> rows = screen.rows();
    ASSERT_EQ(rows[promptRow - 1], "The simplest thing to do is to shorten y") << step.keys;
    for (std::size_t i = 0; i < step.rows.size(); ++i) {
      EXPECT_EQ(rows[promptRow + 1 + i], step.rows[i]) << ::testing::PrintToString(step.keys);
    }
    EXPECT_EQ(rows[promptRow + 1 + step.rows.size()], "");
    EXPECT_EQ(screen.cursor(),
              (ScreenPosition{promptRow + 1 + step.cursor.row, step.cursor.column}))
        << ::testing::PrintToString(step.keys);
  }
  session.type("\r");
  const int status = session.waitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(session.settingsRestored());
}

// A narrower window is followed: typing goes on at the new width.
TEST(TerminalTest, ANarrowerWindowIsFollowed) {
  TerminalSession session({.columns = 80});
  ASSERT_TRUE(session.waitForScreen("? "));
  session.type("abc");
  ASSERT_TRUE(session.waitForScreen("abc"));
  session.resize(20, 24);
  session.type("defghijklmnopqrstuvwxyz\x1b[HX");
  session.waitUntil([](const TerminalScreen& screen) {
    const std::vector<std::string> rows = screen.rows();
    return std::find(rows.begin(), rows.end(), "? Xabcdefghijklmnopq") != rows.end() &&
           screen.cursor().column == 3;
  });
  const TerminalScreen& screen = session.screen();
  const std::vector<std::string> rows = screen.rows();
  const auto prompt = std::find(rows.begin(), rows.end(), "? Xabcdefghijklmnopq");
  ASSERT_NE(prompt, rows.end()) << ::testing::PrintToString(rows);
  EXPECT_EQ(*(prompt + 1), "rstuvwxyz");
  EXPECT_EQ(screen.cursor(), (ScreenPosition{static_cast<std::size_t>(prompt - rows.begin()), 3}));
  session.type("\r");
  const int status = session.waitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A resize is followed at once, before any key, in terminals that rewrap their rows and in those
// that cut them: the notice's rows are not drawn over, the prompt and the line are shown once,
// wrapped at the new width, and the cursor is in its place; typing then goes on from there.
TEST(TerminalTest, AResizeIsFollowedAtOnceInTerminalsThatRewrapAndThatCut) {
  struct Case {
    unsigned short from;
    unsigned short to;
  };
  const std::string line = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 50
  for (const auto resizing : {TerminalScreen::Resizing::Rewraps, TerminalScreen::Resizing::Cuts}) {
    for (const Case c : {Case{40, 30}, Case{30, 50}, Case{40, 25}, Case{25, 45}}) {
      const std::string what =
          std::string(resizing == TerminalScreen::Resizing::Cuts ? "cut, " : "rewrapped, ") +
          std::to_string(c.from) + " to " + std::to_string(c.to);
      TerminalSession session({.columns = c.from, .resizing = resizing});
      ASSERT_TRUE(session.waitForScreen("? "));
      session.type(line);
      ASSERT_TRUE(session.waitForScreen(line.substr(line.size() - 5)));
      const std::vector<std::string> notice = session.screen().rows();
      const std::size_t promptRow = session.screen().cursor().row - (2 + line.size()) / c.from;
      session.resize(c.to, 24);
      const std::string all = "? " + line;
      const auto expect = [&](const std::string& shown, const std::string& when) {
        std::vector<std::string> wanted;
        for (std::size_t i = 0; i < shown.size(); i += c.to)
          wanted.push_back(shown.substr(i, c.to));
        wanted.push_back("");
        // The prompt's row: in a terminal that rewraps, the notice's long lines may now take
        // more rows or fewer.
        const auto promptTop = [&](const std::vector<std::string>& rows) {
          return static_cast<std::size_t>(std::find(rows.begin(), rows.end(), wanted.front()) -
                                          rows.begin());
        };
        session.waitUntil([&](const TerminalScreen& screen) {
          const std::vector<std::string> rows = screen.rows();
          const std::size_t top = promptTop(rows);
          return top + wanted.size() <= rows.size() &&
                 std::equal(wanted.begin(), wanted.end(), rows.begin() + static_cast<long>(top));
        });
        const std::vector<std::string> rows = session.screen().rows();
        const std::size_t top = promptTop(rows);
        ASSERT_LT(top, rows.size()) << what << when << ::testing::PrintToString(rows);
        EXPECT_TRUE(std::equal(wanted.begin(), wanted.end(), rows.begin() + static_cast<long>(top)))
            << what << when << ::testing::PrintToString(rows);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), wanted.front()), 1) << what << when;
        if (resizing == TerminalScreen::Resizing::Cuts) {
          // Every row above the prompt's is as it was, cut at the new width.
          EXPECT_EQ(top, promptRow) << what << when;
          for (std::size_t i = 0; i < promptRow; ++i) {
            std::string cut = notice[i].substr(0, c.to);
            while (!cut.empty() && cut.back() == ' ') cut.pop_back();
            EXPECT_EQ(rows[i], cut) << what << when;
          }
        } else {
          // The row above is the last of the notice's last line, rewrapped.
          const std::string last = "The simplest thing to do is to shorten your level entry texts!";
          EXPECT_EQ(rows[top - 1], last.substr((last.size() - 1) / c.to * c.to)) << what << when;
        }
        EXPECT_EQ(session.screen().cursor(),
                  (ScreenPosition{top + shown.size() / c.to, shown.size() % c.to}))
            << what << when;
      };
      expect(all, ", resized");
      session.type("xyz");
      expect(all + "xyz", ", then typing");
      session.type("\r");
      const int status = session.waitForExit();
      ASSERT_TRUE(WIFEXITED(status));
    }
  }
}

/// The screen as a resize left it, before the program drew anything at the new width.
struct ResizedScreen {
  std::vector<std::string> rows;
  /// The row the prompt starts in.
  std::size_t promptRow;
};

ResizedScreen resizeTerminal(TerminalSession& session, unsigned short columns,
                             unsigned short height = 24) {
  session.resize(columns, height);
  std::vector<std::string> rows = session.screen().rows();
  const auto prompt = std::find_if(rows.begin(), rows.end(),
                                   [](const std::string& row) { return row.rfind("? ", 0) == 0; });
  return {rows, static_cast<std::size_t>(prompt - rows.begin())};
}

/// Once the program has drawn `drawn` (what its redraw or echo ends with) after the first `from`
/// bytes it showed: "? " and the line, `shown`, stand wrapped at `width`, the cursor after them,
/// and no row above the prompt is drawn over. With `exact`, the prompt starts where the resize
/// left it and stands once: no copy of it is left above.
void expectLineAfterResize(TerminalSession& session, const ResizedScreen& resized, std::size_t from,
                           std::string_view drawn, const std::string& shown, std::size_t width,
                           bool exact, const std::string& what) {
  std::vector<std::string> wanted;
  for (std::size_t i = 0; i < shown.size(); i += width) wanted.push_back(shown.substr(i, width));
  // The line's rows from `top` on, and a blank row below them where the screen has one.
  const auto stands = [&](const std::vector<std::string>& rows, std::size_t top) {
    return top + wanted.size() <= rows.size() &&
           std::equal(wanted.begin(), wanted.end(), rows.begin() + static_cast<long>(top)) &&
           (top + wanted.size() == rows.size() || rows[top + wanted.size()].empty());
  };
  // The last copy: where the two kinds of terminal differ, one that is not known may keep an
  // earlier copy of the prompt's row above the line.
  const auto promptTop = [&](const std::vector<std::string>& rows) {
    const auto last = std::find(rows.rbegin(), rows.rend(), wanted.front());
    return last == rows.rend() ? rows.size() : static_cast<std::size_t>(rows.rend() - last - 1);
  };
  const ScreenPosition end{shown.size() / width, shown.size() % width};
  ASSERT_TRUE(session.waitForScreen(drawn, from)) << what;
  session.waitUntil([&](const TerminalScreen& screen) {
    const std::vector<std::string> rows = screen.rows();
    const std::size_t top = promptTop(rows);
    return stands(rows, top) && screen.cursor() == ScreenPosition{top + end.row, end.column};
  });
  const std::vector<std::string> rows = session.screen().rows();
  const std::size_t top = promptTop(rows);
  ASSERT_LT(top, rows.size()) << what << ::testing::PrintToString(rows);
  EXPECT_TRUE(stands(rows, top)) << what << ::testing::PrintToString(rows);
  EXPECT_EQ(session.screen().cursor(), (ScreenPosition{top + end.row, end.column})) << what;
  for (std::size_t i = 0; i < resized.promptRow; ++i) {
    EXPECT_EQ(rows[i], resized.rows[i]) << what << ", row " << i << " drawn over";
  }
  if (exact) {
    EXPECT_EQ(top, resized.promptRow) << what << ::testing::PrintToString(rows);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), wanted.front()), 1) << what;
  }
}

/// "? " and a line of 70 characters: 3 rows at 25 columns, 2 at 40, so that the two kinds of
/// terminal put the cursor on different rows after a resize from one to the other.
const std::string seventy =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&()*";

std::string describe(TerminalScreen::Resizing resizing, unsigned short from, unsigned short to) {
  return describe(resizing) + ", " + std::to_string(from) + " to " + std::to_string(to);
}

// A line that exactly fills its rows leaves the terminal's cursor after the last column, held on
// that row until the next character; the line is typed into that state, or a redraw at a width it
// fills reaches it. Each resize, wider or narrower, in terminals that rewrap and that cut, also
// with the prompt at the bottom of a full screen, draws the prompt and the line once where the
// prompt stands: no row above it is drawn over and no copy of it stays.
TEST(TerminalTest, ALineThatExactlyFillsItsRowsIsRedrawnWhereItStandsAtEachResize) {
  struct Case {
    unsigned short rows;
    std::size_t length;                  // characters after "? "
    std::vector<unsigned short> widths;  // the first is the one it is typed at
  };
  const Case cases[] = {
      {24, 98, {25, 40, 25, 80, 25}},  // typed full at 25, then full again by redraws
      {24, 98, {40, 25, 20, 40}},      // full by a redraw at 25 and at 20
      {24, 78, {80, 40, 80}},          // one row exactly
      {10, 98, {25, 40, 25, 80}},      // the prompt at the bottom of a full screen
      {5, 78, {80, 40, 80}},
  };
  for (const auto resizing : {TerminalScreen::Resizing::Rewraps, TerminalScreen::Resizing::Cuts,
                              TerminalScreen::Resizing::RewrapsCursorToLineTop}) {
    for (const Case& c : cases) {
      // Ends in characters of its own: its end on the screen tells that all of it was drawn.
      const std::string line = (seventy + seventy).substr(0, c.length - 5) + "+-=~@";
      const bool lineTop = resizing == TerminalScreen::Resizing::RewrapsCursorToLineTop;
      std::string what = describe(resizing) + ", " + std::to_string(c.rows) + " rows, line of " +
                         std::to_string(c.length) + ", " + std::to_string(c.widths.front());
      TerminalSession session({.columns = c.widths.front(),
                               .rows = c.rows,
                               .resizing = resizing,
                               .term = lineTop ? "rxvt-unicode-256color" : "xterm"});
      ASSERT_TRUE(session.waitForScreen("? "));
      session.type(line);
      ASSERT_TRUE(session.waitForScreen(line.substr(line.size() - 5)));
      for (std::size_t i = 1; i < c.widths.size(); ++i) {
        what += " to " + std::to_string(c.widths[i]);
        const ResizedScreen resized = resizeTerminal(session, c.widths[i], c.rows);
        expectLineAfterResize(session, resized, session.shown().size(),
                              line.substr(line.size() - 5), "? " + line, c.widths[i], true, what);
      }
      const ResizedScreen resized{session.screen().rows(), 0};
      const std::size_t beforeTyping = session.shown().size();
      session.type("xyz");
      expectLineAfterResize(session, resized, beforeTyping, "xyz", "? " + line + "xyz",
                            c.widths.back(), false, what + ", then typing");
      session.type("\r");
      const int status = session.waitForExit();
      ASSERT_TRUE(WIFEXITED(status)) << what;
      EXPECT_EQ(WEXITSTATUS(status), 0);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// urxvt, once it has scrollback, rewraps its rows and puts the cursor on the first row of its
// line, in the column it had, which is the column a terminal that cuts its rows tells; before, it
// cuts them. Konsole keeps the first row of the cursor's line and puts the cursor there. With the
// prompt at the bottom of a full screen, a line of three rows widened to one is drawn over no row
// above the prompt either way; where the rows were rewrapped, the line stands once where the
// prompt stands. A multiplexer run in Konsole inherits its mark but is a terminal of its own.
TEST(TerminalTest,
     UrxvtAndKonsoleAreNeverDrawnOverAboveThePromptWhenTheCursorGoesToItsLinesFirstRow) {
  const std::string line = seventy.substr(0, 56) + "+-=~@";
  const struct {
    TerminalScreen::Resizing resizing;
    const char* term;
    const char* konsoleVersion;
    unsigned short from;
    unsigned short to;
  } cases[] = {
      {TerminalScreen::Resizing::RewrapsCursorToLineTop, "rxvt-unicode-256color", "", 25, 80},
      {TerminalScreen::Resizing::Cuts, "rxvt-unicode-256color", "", 25, 80},
      {TerminalScreen::Resizing::RewrapsCursorToLineTop, "xterm-256color", "221203", 25, 80},
      // Narrowed, the line's three rows stand where the prompt did only if the multiplexer is
      // asked where its cursor went.
      {TerminalScreen::Resizing::Rewraps, "tmux-256color", "221203", 80, 25},
      {TerminalScreen::Resizing::Rewraps, "screen", "221203", 80, 25},
  };
  for (const auto& c : cases) {
    const auto resizing = c.resizing;
    const std::string what = describe(resizing, c.from, c.to) + ", TERM=" + c.term +
                             ", KONSOLE_VERSION=" + c.konsoleVersion;
    TerminalSession session({.columns = c.from,
                             .rows = 10,
                             .resizing = resizing,
                             .term = c.term,
                             .konsoleVersion = c.konsoleVersion});
    ASSERT_TRUE(session.waitForScreen("? "));
    session.type(line);
    ASSERT_TRUE(session.waitForScreen("+-=~@"));
    const ResizedScreen resized = resizeTerminal(session, c.to, 10);
    expectLineAfterResize(session, resized, session.shown().size(), "+-=~@", "? " + line, c.to,
                          resizing != TerminalScreen::Resizing::Cuts, what);
    session.type("\r");
    const int status = session.waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << what;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// A terminal that never answers where its cursor is: the wait cannot tell whether it rewrapped or
// cut its rows, so where the two would put the prompt on different rows it draws from the lower
// one. The row above the prompt is never drawn over, whichever kind the terminal is.
TEST(TerminalTest, ATerminalThatNeverAnswersIsNeverDrawnOverAboveThePrompt) {
  for (const auto resizing : {TerminalScreen::Resizing::Rewraps, TerminalScreen::Resizing::Cuts}) {
    for (const auto& [from, to] : {std::pair<unsigned short, unsigned short>{25, 40}, {40, 25}}) {
      const std::string what = describe(resizing, from, to);
      TerminalSession session(
          {.columns = from, .resizing = resizing, .answersCursorRequests = false});
      ASSERT_TRUE(session.waitForScreen("? "));
      session.type(seventy);
      ASSERT_TRUE(session.waitForScreen(seventy.substr(65)));
      const ResizedScreen resized = resizeTerminal(session, to);
      expectLineAfterResize(session, resized, session.shown().size(), seventy.substr(65),
                            "? " + seventy, to, false, what + ", resized");
      const std::size_t beforeTyping = session.shown().size();
      session.type("xyz");
      expectLineAfterResize(session, resized, beforeTyping, "xyz", "? " + seventy + "xyz", to,
                            false, what + ", then typing");
      session.type("\r");
      const int status = session.waitForExit();
      ASSERT_TRUE(WIFEXITED(status)) << what;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

// A key typed at a new width before the program is told of the resize (here it never is: it was
// started with SIGWINCH ignored) is drawn as the resize's redraw would be: the terminal is asked
// where its cursor is, and the prompt and the line stand once where the resize left the prompt.
TEST(TerminalTest, AKeyTypedBeforeTheResizeIsToldIsDrawnAsTheResizeWouldBe) {
  for (const auto resizing : {TerminalScreen::Resizing::Rewraps, TerminalScreen::Resizing::Cuts}) {
    for (const auto& [from, to] : {std::pair<unsigned short, unsigned short>{25, 40}, {40, 25}}) {
      const std::string what = describe(resizing, from, to);
      TerminalSession session(
          {.ignoredSignals = {SIGWINCH}, .columns = from, .resizing = resizing});
      ASSERT_TRUE(session.waitForScreen("? "));
      session.type(seventy);
      ASSERT_TRUE(session.waitForScreen(seventy.substr(65)));
      const ResizedScreen resized = resizeTerminal(session, to);
      const std::size_t beforeTyping = session.shown().size();
      session.type("xyz");
      expectLineAfterResize(session, resized, beforeTyping, "xyz", "? " + seventy + "xyz", to, true,
                            what);
      session.type("\r");
      const int status = session.waitForExit();
      ASSERT_TRUE(WIFEXITED(status)) << what;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

// A terminal that rewraps but, as kitty was seen to, answers the first request after a resize
// with a column that fits neither kind of terminal, and a later one with the column a terminal
// that cuts would have: an answer that fits neither counts as none, and from then on nothing it
// tells is trusted, so no resize draws over the row above the prompt.
TEST(TerminalTest, ATerminalWhoseAnswerFitsNeitherKindIsNotTrustedLater) {
  // "? " and 40 characters: at 30 columns the cursor is in row 1, column 12; at 25 in row 1,
  // column 17 (rewrapped) or 12 (cut); from 25 to 45 in row 0, column 42 (rewrapped) or row 1,
  // column 17 (cut).
  const std::string line = seventy.substr(0, 40);
  TerminalSession session({.columns = 30, .toldColumns = {5, 17}});
  ASSERT_TRUE(session.waitForScreen("? "));
  session.type(line);
  ASSERT_TRUE(session.waitForScreen(line.substr(35)));
  for (const unsigned short to : {25, 45}) {
    const std::string what = "to " + std::to_string(to);
    const ResizedScreen resized = resizeTerminal(session, to);
    expectLineAfterResize(session, resized, session.shown().size(), line.substr(35), "? " + line,
                          to, true, what);
  }
  session.type("\r");
  const int status = session.waitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A terminal that reports 0 columns is drawn at 80.
TEST(TerminalTest, ATerminalOfZeroColumnsIsDrawnAtEighty) {
  TerminalSession session({.columns = 0});
  ASSERT_TRUE(session.waitForScreen("? "));
  const std::string line(100, 'z');
  session.type(line + "\x1b[HX");
  session.waitUntil([&](const TerminalScreen& screen) {
    return screen.rows()[3] == "? X" + line.substr(0, 77) && screen.cursor().column == 3;
  });
  const std::vector<std::string> rows = session.screen().rows();
  EXPECT_EQ(rows[3], "? X" + line.substr(0, 77));
  EXPECT_EQ(rows[4], line.substr(77));
  EXPECT_EQ(session.screen().cursor(), (ScreenPosition{3, 3}));
  session.type("\r");
  EXPECT_TRUE(WIFEXITED(session.waitForExit()));
}

// The locale's character set is honoured: in a single-byte locale a byte such as 0xE9 (é in
// Latin-1) is one character of one column, shown at once; in a UTF-8 locale a cut-off sequence
// is shown at once too, a cell per byte, and a whole one is one character.
TEST(TerminalTest, TypedBytesAreShownAtOnceInTheLocalesCharacterSet) {
  struct Case {
    std::string locale;
    std::string typed;
    std::size_t columns;  // of the typed bytes, as the line takes them
  };
  const Case cases[] = {
      {"C", "\xE9", 1},           {"C", "\xC3\xA9", 2},           {"C.UTF-8", "\xC3", 1},
      {"C.UTF-8", "\xE4\xB8", 2}, {"C.UTF-8", "\xE4\xB8\xAD", 2},
  };
  for (const Case& c : cases) {
    TerminalSession session({.locale = c.locale});
    ASSERT_TRUE(session.waitForScreen("? "));
    const std::size_t before = session.shown().size();
    session.type(c.typed);
    // Shown with no further key.
    ASSERT_TRUE(session.waitForScreen(c.typed, before))
        << c.locale << " " << ::testing::PrintToString(c.typed);
    // Home goes back over as many columns as the typed bytes take.
    session.type("\x1b[H");
    ASSERT_TRUE(session.waitForScreen(c.typed + "\x1b[" + std::to_string(c.columns) + "D", before))
        << c.locale << " " << ::testing::PrintToString(session.shown().substr(before));
    session.type("\r");
    const int status = session.waitForExit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(session.settingsRestored());
  }
}

TEST(TerminalTest, WaitingUsesNoProcessorTime) {
  TerminalSession session;
  ASSERT_TRUE(session.waitForScreen("? "));
  session.type("\x1b");  // a lone Esc: the one short timed wait, then blocking again
  std::this_thread::sleep_for(100ms);
  const long before = session.cpuTicks();
  std::this_thread::sleep_for(500ms);
  EXPECT_LE(session.cpuTicks() - before, 1);
}

TEST(TerminalTest, OutputToAFileGetsTheNoticePromptEchoAndLineEnd) {
  TerminalSession session({.outputToFile = true});
  ASSERT_TRUE(session.waitForFile("? "));
  session.type("hi");
  ASSERT_TRUE(session.waitForFile("? hi"));
  session.type("\r");
  const int status = session.waitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(session.outputPath()), notice + "? hi\r\n");
  EXPECT_EQ(session.shown(), "");
}

// A terminal that goes away (no controlling terminal here, so no hangup signal) ends the wait;
// the files are then closed as after Enter.
TEST(TerminalTest, ATerminalThatGoesAwayEndsTheWait) {
  TerminalSession session({.controllingTerminal = false});
  ASSERT_TRUE(session.waitForScreen("? "));
  session.closeTerminal();
  const int status = session.waitForExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(session.patchScript()), readFile(overflowScript));
}

}  // namespace
}  // namespace lvltext::testing
