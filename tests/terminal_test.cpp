// Drives the real program through a pseudo-terminal, as a user at a terminal would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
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
  };

  TerminalSession() : TerminalSession(Options{}) {}
  explicit TerminalSession(Options options) {
    fs::copy(overflowInput, work_.path());
    struct winsize size {};
    size.ws_col = options.columns;
    size.ws_row = options.rows;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty");
    }
    ::tcgetattr(slave_, &settingsBefore_);
    int brokenPipe[2] = {-1, -1};
    if (options.outputToBrokenPipe) {
      if (::pipe(brokenPipe) != 0) throw std::runtime_error("pipe");
      ::close(brokenPipe[0]);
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
      const int output = options.outputToBrokenPipe ? brokenPipe[1]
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
    if (options.outputToBrokenPipe) ::close(brokenPipe[1]);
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

  bool echoOff() const {
    struct termios now {};
    ::tcgetattr(slave_, &now);
    return (now.c_lflag & ECHO) == 0;
  }

  bool settingsRestored() const {
    struct termios after {};
    ::tcgetattr(slave_, &after);
    return after.c_iflag == settingsBefore_.c_iflag && after.c_oflag == settingsBefore_.c_oflag &&
           after.c_cflag == settingsBefore_.c_cflag && after.c_lflag == settingsBefore_.c_lflag &&
           std::equal(std::begin(after.c_cc), std::end(after.c_cc),
                      std::begin(settingsBefore_.c_cc));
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

  void resize(unsigned short columns, unsigned short rows) {
    struct winsize size {};
    size.ws_col = columns;
    size.ws_row = rows;
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  /// Reads what the program shows until it has shown nothing more for a moment.
  void settle() {
    std::this_thread::sleep_for(50ms);
    readAvailable(200);
  }

  void closeTerminal() {
    ::close(master_);
    master_ = -1;
  }

  /// The program's process.
  pid_t pid() const { return program_; }
  const std::string& shown() const { return shown_; }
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
      timeoutMilliseconds = 0;
    }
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
};

TEST(TerminalTest, EditingKeysLeaveTheExpectedLine) {
  struct Case {
    std::vector<std::string_view> chunks;  // typed with a pause between them
    std::string_view line;
  };
  const Case cases[] = {
      {{""}, ""},
      {{"hello wrld\x1b[D\x1b[D\x1b[Do"}, "hello world"},
      {{"abc\x1bOHX\x1bOFY"}, "XabcY"},
      {{"abcd\x1b[1~\x1b[3~\x1b[4~\x7f"}, "bc"},
      {{"h\xC3\xA9llo\x1b[D\x1b[D\x1b[D\x7f"
        "e"},
       "hello"},
      {{"typo", "\x1b", "fixed"}, "fixed"},
      {{"a\x1a\x04\x1b[Ab"}, "ab"},
      {{"ab\tc"}, "ab    c"},
      // Right at the end of the line stays there; typing goes on.
      {{"ab\x1b[C\x1b[Cc"}, "abc"},
      {{"\x1b[C\x1b[D\x1b[3~\x7f"
        "a\x1b[C"},
       "a"},
  };
  for (const Case& c : cases) {
    TerminalSession session;
    ASSERT_TRUE(session.waitForScreen("? ")) << session.shown();
    for (const std::string_view chunk : c.chunks) {
      session.type(chunk);
      std::this_thread::sleep_for(100ms);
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

// Signals keep their default effect, and the terminal is put back as it was before it.
TEST(TerminalTest, SignalsEndTheWaitWithTheTerminalRestored) {
  struct Case {
    int signal;
    bool fromKeyboard;
  };
  const Case cases[] = {{SIGINT, true},   {SIGQUIT, true},    {SIGINT, false},   {SIGTERM, false},
                        {SIGHUP, false},  {SIGUSR1, false},   {SIGUSR2, false},  {SIGALRM, false},
                        {SIGXCPU, false}, {SIGPIPE, false},   {SIGXFSZ, false},  {SIGABRT, false},
                        {SIGSEGV, false}, {SIGVTALRM, false}, {SIGRTMIN, false}, {SIGRTMAX, false}};
  for (const Case& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer handles SIGSEGV itself, as a fault to report.
    if (c.signal == SIGSEGV) continue;
#endif
    TerminalSession session;
    ASSERT_TRUE(session.waitForScreen("? "));
    session.type("half a line");
    ASSERT_TRUE(session.waitForScreen("half a line"));
    if (c.fromKeyboard) {
      session.type(c.signal == SIGINT ? "\x03" : "\x1c");
    } else {
      ::kill(session.pid(), c.signal);
    }
    const int status = session.waitForExit();
    ASSERT_TRUE(WIFSIGNALED(status)) << c.signal;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_TRUE(session.settingsRestored()) << c.signal;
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

// Stopped from outside, the program gives the terminal back as it was; continued, it takes it
// again and draws the prompt and the line anew, and editing goes on where it was.
TEST(TerminalTest, AStopGivesTheTerminalBackAndContinuingRedrawsTheLine) {
  for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    TerminalSession session({.asJob = true});
    ASSERT_TRUE(session.waitForScreen("? "));
    session.type("abd\x1b[D");
    ASSERT_TRUE(session.waitForScreen("abd\x1b[1D"));
    // Twice: after continuing, the next stop must be handled the same way.
    for (int time = 0; time < 2; ++time) {
      ::kill(session.pid(), stop);
      ASSERT_TRUE(session.waitForStop()) << stop;
      EXPECT_TRUE(session.settingsRestored()) << stop;
      const std::size_t shownBefore = session.shown().size();
      ::kill(session.pid(), SIGCONT);
      ASSERT_TRUE(session.waitForStop(false));
      ASSERT_TRUE(session.waitForScreen("\r? abd", shownBefore)) << stop;
      EXPECT_TRUE(session.echoOff()) << stop;
    }
    session.type("c\r");
    const int status = session.waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << stop;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    TerminalScreen screen(80, 24);
    screen.apply(session.shown());
    EXPECT_EQ(screen.rows()[3], "? abcd") << ::testing::PrintToString(session.shown());
    EXPECT_TRUE(session.settingsRestored());
  }
}

// With standard output gone (`lvltext5 | head -n 3` after head has ended) the notice, the prompt
// and the echo are given up; the wait still reads the line, and the terminal is left sound.
TEST(TerminalTest, ABrokenOutputPipeLeavesTheWaitAndTheTerminalSound) {
  TerminalSession session({.outputToBrokenPipe = true});
  std::this_thread::sleep_for(200ms);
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
  std::size_t promptRow = 0;
  for (const Step& step : steps) {
    session.type(step.keys);
    session.settle();
    TerminalScreen screen(40, 24);
    screen.apply(session.shown());
    const std::vector<std::string> rows = screen.rows();
    // Line 2 of the notice is 76 characters: two rows.
    promptRow = 4;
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

// The width is asked for anew before each key's refresh: a narrower window is followed.
TEST(TerminalTest, AResizedWindowIsFollowedFromTheNextKey) {
  TerminalSession session({.columns = 80});
  ASSERT_TRUE(session.waitForScreen("? "));
  session.type("abc");
  ASSERT_TRUE(session.waitForScreen("abc"));
  session.resize(20, 24);
  session.type("defghijklmnopqrstuvwxyz\x1b[HX");
  session.settle();
  TerminalScreen screen(20, 24);
  screen.apply(session.shown());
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
