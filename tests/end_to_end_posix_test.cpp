// End-to-end cases that need POSIX devices and a shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "end_to_end.h"
#include "process.h"

namespace lvltext::testing {
namespace {

namespace fs = std::filesystem;

/// The run's result through a shell: `command` is run by /bin/sh with the program as "$0".
ProcessResult runThroughShell(const fs::path& directory, const std::string& command,
                              const char* program = LVLTEXT5_PATH,
                              const std::optional<std::string>& standardInput = "") {
  return runProcess("/bin/sh", directory, standardInput, {"-c", command, program});
}

// Bytes that cannot all be written (a full disk) are told on standard error, and the exit
// status is 1, after the whole run.
TEST(WriteFailureTest, AFullDiskIsReported) {
  for (const char* program : {"lvltext6", "lvltext5"}) {
    const std::string digit(1, program[7]);
    const TemporaryDirectory work;
    writeFile(work.path() / (digit + "ENTER.TXT"), "Hello_there\r\n");
    const std::string patchScript = "Q" + digit + "PATCHFILE.TXT";
    fs::create_symlink("/dev/full", work.path() / patchScript);
    const ProcessResult result = runProcess(programPath(program), work.path(), "");
    EXPECT_EQ(result.standardError, std::string(program) + ": cannot write " + patchScript + ": " +
                                        std::strerror(ENOSPC) + "\r\n");
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.exitStatus, 1);
  }
}

/// What a program run on a new pseudo-terminal (standard input and output) left: the bytes the
/// terminal showed, standard error, and the exit status; `ended` is false when it was still
/// running after 30 seconds, nothing ever having been typed.
struct TerminalRun {
  bool ended = false;
  int status = 0;
  std::string shown;
  std::string error;
};

TerminalRun runAtTerminal(const char* program, const fs::path& directory,
                          const std::vector<std::string>& arguments, const char* language) {
  TerminalRun run;
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  int errorPipe[2];
  if (::pipe(errorPipe) != 0) return run;
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(errorPipe[1], STDERR_FILENO);
    ::close(master);
    ::close(errorPipe[0]);
    ::setenv("LC_ALL", language, 1);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(program, argv.data());
    ::_exit(127);
  }
  ::close(slave);
  ::close(errorPipe[1]);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char block[4096];
  const auto drain = [&] {
    for (ssize_t count; (count = ::read(master, block, sizeof block)) > 0;) {
      run.shown.append(block, static_cast<std::size_t>(count));
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!run.ended && std::chrono::steady_clock::now() < deadline) {
    drain();
    run.ended = ::waitpid(child, &run.status, WNOHANG) == child;
    if (!run.ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!run.ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &run.status, 0);
  }
  drain();
  for (ssize_t count; (count = ::read(errorPipe[0], block, sizeof block)) > 0;) {
    run.error.append(block, static_cast<std::size_t>(count));
  }
  ::close(errorPipe[0]);
  ::close(master);
  return run;
}

// At a terminal a failure is told and the program ends at once: only a console window of its
// own, which closes with the program, waits for Enter first. The message names the script as
// it was found on disk.
TEST(WriteFailureTest, AtATerminalItIsReportedWithoutWaiting) {
  const TemporaryDirectory work;
  writeFile(work.path() / "6ENTER.TXT", "Hello\r\n");
  fs::create_symlink("/dev/full", work.path() / "q6patchfile.txt");
  const TerminalRun run = runAtTerminal(LVLTEXT6_PATH, work.path(), {}, "C");
  ASSERT_TRUE(run.ended) << "the program waited at the terminal";
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_EQ(run.error, "lvltext6: cannot write q6patchfile.txt: " +
                           std::string(std::strerror(ENOSPC)) + "\r\n");
}

// The check names a UTF-8 character by its code point everywhere, and shows the character
// itself only on a terminal whose locale is UTF-8.
TEST(CheckAtATerminalTest, ShowsUtf8CharactersOnlyWhereTheTerminalDoes) {
  const TemporaryDirectory work;
  writeFile(work.path() / "6ENTER.TXT", "Caf\xC3\xA9\r\n");
  struct Case {
    const char* language;
    bool shown;
  };
  for (const Case& c : {Case{"C.UTF-8", true}, Case{"C", false}}) {
    const TerminalRun run = runAtTerminal(LVLTEXT_CHECK_PATH, work.path(), {"6"}, c.language);
    ASSERT_TRUE(run.ended);
    const std::string named = "<C3><A9> (UTF-8 for U+00E9";
    EXPECT_NE(run.shown.find(named + (c.shown ? " \xC3\xA9)" : ")")), std::string::npos)
        << c.language << ": " << run.shown;
  }
  const ProcessResult toFile =
      runThroughShell(work.path(), "LC_ALL=C.UTF-8 \"$0\" 6", LVLTEXT_CHECK_PATH);
  EXPECT_NE(toFile.standardOutput.find("U+00E9)"), std::string::npos) << toFile.standardOutput;
}

// Lists that are not regular files read as empty lists: a named pipe must not make the program
// wait for a writer.
TEST(UnusualListsTest, ANamedPipeOrDeviceReadsAsEmpty) {
  const TemporaryDirectory work;
  ASSERT_EQ(::mkfifo((work.path() / "6ENTER.TXT").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", work.path() / "6NAMES.TXT");
  const ProcessResult result =
      runProcess(LVLTEXT6_PATH, work.path(), "", {}, {.timeoutSeconds = 5});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(work.path() / "Q6PATCHFILE.TXT"),
            readFile(dataDirectory / "both_lists_missing_6" / "expected" / "Q6PATCHFILE.TXT"));
}

// From a pipe the wait also reads only the first item: the rest is left for the next reader.
// The LF of a CR LF that is already in the pipe goes with the item.
TEST(RedirectedWaitTest, LeavesThePipeAfterTheFirstItem) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc, def\r\nnext\r\n", " def\r\nnext\r\n"},
      {"abc\r\nnext\r\n", "next\r\n"},
      {"abc\rnext", "next"},
      {"abc\r", ""},
  };
  for (const auto& [input, leftOver] : cases) {
    const TemporaryDirectory work;
    fs::copy(overflowInput, work.path());
    const ProcessResult result =
        runThroughShell(work.path(), "cat | { \"$0\"; cat; }", LVLTEXT5_PATH, input);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.standardOutput, notice + leftOver);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(work.path() / "Q5PATCHFILE.TXT"), readFile(overflowScript));
  }
}

// From a socket the byte after a CR is only looked at: it goes with the item when it is an LF,
// and stays in the socket for the next reader otherwise.
TEST(RedirectedWaitTest, LeavesTheSocketAfterTheFirstItem) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc\rX", "X"},
      {"abc\r\nY", "Y"},
      {"a,b\r\n", "b\r\n"},
      {"abc\r", ""},
  };
  for (const auto& [input, leftOver] : cases) {
    const TemporaryDirectory work;
    fs::copy(overflowInput, work.path());
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ASSERT_EQ(::write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(ends[0], STDIN_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      if (::chdir(work.path().c_str()) != 0) ::_exit(126);
      ::execl(LVLTEXT5_PATH, LVLTEXT5_PATH, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "the program did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char rest[64];
    const ssize_t count = ::recv(ends[0], rest, sizeof rest, MSG_DONTWAIT);
    EXPECT_EQ(std::string(rest, static_cast<std::size_t>(std::max<ssize_t>(count, 0))), leftOver)
        << ::testing::PrintToString(input);
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

// Started without standard output, the program must not write the notice into the first file it
// opens, which here is the patch script.
TEST(RedirectedWaitTest, ClosedOutputNeverReachesThePatchScript) {
  const TemporaryDirectory work;
  const std::string name(1200, 'N');
  writeFile(work.path() / "5NAMES.TXT", name + "\r\n");
  const ProcessResult result =
      runProcess("/bin/sh", work.path(), "", {"-c", "\"$0\" >&-", LVLTEXT5_PATH});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(work.path() / "Q5PATCHFILE.TXT"),
            "%ext VX5\r\n\r\n#Level entry texts\r\n\r\n#Level name pointers\r\n\r\n\r\n"
            "#Level names\r\n%patch $20040 \"" +
                name + "\" $00\r\n");
}

/// Lists whose patch script is about 300 KB: more than a pipe holds.
void writeLargeLists(const fs::path& directory) {
  std::string entries;
  for (int i = 0; i < 10000; ++i) entries += "Entry " + std::to_string(i % 7) + "\r\n";
  writeFile(directory / "6ENTER.TXT", entries);
}

// A patch script whose reader goes away, or that meets a file-size limit, fails like any
// write: one line on standard error and exit status 1, never a signal.
TEST(WriteFailureTest, APipeWithoutReaderOrAFileSizeLimitIsReported) {
  {
    const TemporaryDirectory work;
    writeLargeLists(work.path());
    const fs::path script = work.path() / "Q6PATCHFILE.TXT";
    ASSERT_EQ(::mkfifo(script.c_str(), 0644), 0);
    const int reader = ::open(script.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Reads the first bytes, then goes away while the program still writes.
    std::thread readSome([reader] {
      struct pollfd ready {
        reader, POLLIN, 0
      };
      ::poll(&ready, 1, 5000);
      char bytes[16];
      (void)::read(reader, bytes, sizeof bytes);
      ::close(reader);
    });
    const ProcessResult result = runProcess(LVLTEXT6_PATH, work.path(), "");
    readSome.join();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.standardError, "lvltext6: cannot write Q6PATCHFILE.TXT: " +
                                        std::string(std::strerror(EPIPE)) + "\r\n");
    EXPECT_EQ(result.exitStatus, 1);
  }
  {
    const TemporaryDirectory work;
    writeLargeLists(work.path());
    const ProcessResult result =
        runThroughShell(work.path(), "ulimit -f 100 && exec \"$0\"", LVLTEXT6_PATH);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.standardError, "lvltext6: cannot write Q6PATCHFILE.TXT: " +
                                        std::string(std::strerror(EFBIG)) + "\r\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(fs::file_size(work.path() / "Q6PATCHFILE.TXT"), 100u * 512u);
  }
}

// Writing into a mod's script on a real disk: wherever writing or renaming fails, the script
// keeps its bytes, no backup or file beside it is left, and the reason names the file.
TEST(IntoFailureTest, EveryDiskFailureLeavesTheScriptAsItWas) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& work);
    const char* command;
    std::string error;
  };
  const std::string unchanged = "; MOD.TXT is not changed\r\n";
  const Case cases[] = {
      {"a file-size limit", [](const fs::path&) {}, "ulimit -f 1 && exec \"$0\" --into MOD.TXT",
       "lvltext6: cannot write MOD.TXT: " + std::string(std::strerror(EFBIG)) + unchanged},
      {"nothing can be created beside",
       [](const fs::path& work) { fs::create_directory(work / "MOD.TXT.lvltext-new"); },
       "exec \"$0\" --into MOD.TXT",
       "lvltext6: cannot write MOD.TXT: " + std::string(std::strerror(EISDIR)) + unchanged},
      {"the backup cannot be renamed into place",
       [](const fs::path& work) {
         fs::create_directory(work / "MOD.TXT.bak");
         writeFile(work / "MOD.TXT.bak" / "kept", "");
       },
       "exec \"$0\" --into MOD.TXT",
       "lvltext6: cannot write MOD.TXT.bak: " + std::string(std::strerror(EISDIR)) + unchanged},
  };
  const std::string script = "%ext VX6\r\n%patch $4A10 $00\r\n%end\r\n";
  for (const Case& c : cases) {
    const TemporaryDirectory work;
    writeLargeLists(work.path());
    writeFile(work.path() / "MOD.TXT", script);
    c.prepare(work.path());
    std::set<std::string> before;
    for (const auto& entry : fs::directory_iterator(work.path())) {
      before.insert(entry.path().filename().string());
    }
    const ProcessResult result = runThroughShell(work.path(), c.command, LVLTEXT6_PATH);
    EXPECT_EQ(result.signal, 0) << c.name;
    EXPECT_EQ(result.standardError, c.error) << c.name;
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_EQ(readFile(work.path() / "MOD.TXT"), script) << c.name;
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(work.path())) {
      after.insert(entry.path().filename().string());
    }
    EXPECT_EQ(after, before) << c.name;
  }
}

// Creating the script never waits: a named pipe without a reader fails at once.
TEST(WriteFailureTest, ANamedPipeWithoutReaderFailsAtOnce) {
  for (const ProgramFiles& files : bothPrograms) {
    const TemporaryDirectory work;
    writeFile(work.path() / files.entryList, "Hello\r\n");
    ASSERT_EQ(::mkfifo((work.path() / files.patchScript).c_str(), 0644), 0);
    const ProcessResult result =
        runProcess(programPath(files.program), work.path(), "", {}, {.timeoutSeconds = 5});
    EXPECT_FALSE(result.timedOut) << files.program;
    EXPECT_EQ(result.standardError, std::string(files.program) + ": cannot write " +
                                        files.patchScript + ": " + std::strerror(ENXIO) + "\r\n");
    EXPECT_EQ(result.exitStatus, 1);
  }
}

// A list the system fails to read part-way (here one whose reading fails at once) stops the
// run with a message, instead of a script built from part of it.
TEST(ReadFailureTest, AListThatCannotBeReadIsReported) {
  for (const ProgramFiles& files : bothPrograms) {
    const TemporaryDirectory work;
    // Reading this process's memory from address 0 fails with EIO; it is a regular file.
    fs::create_symlink("/proc/self/mem", work.path() / files.entryList);
    const ProcessResult result = runProcess(programPath(files.program), work.path(), "");
    EXPECT_EQ(result.standardError, std::string(files.program) + ": cannot read " +
                                        files.entryList + ": " + std::strerror(EIO) + "\r\n");
    EXPECT_EQ(result.exitStatus, 1);
    const std::string header =
        std::string("%ext VX") + files.program[7] + "\r\n\r\n#Level entry texts\r\n";
    EXPECT_EQ(readFile(work.path() / files.patchScript), header);
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoryCanBeLimited = false;  // the sanitizer reserves far more address space
#else
constexpr bool memoryCanBeLimited = true;
#endif

TEST(OutOfMemoryTest, ALineTooLongForMemoryIsReported) {
  if (!memoryCanBeLimited) GTEST_SKIP() << "address space cannot be limited under the sanitizer";
  const TemporaryDirectory work;
  writeFile(work.path() / "6ENTER.TXT", "Fits\r\n" + std::string(60'000'000, 'x') + "\r\n");
  const ProcessResult result =
      runThroughShell(work.path(), "ulimit -v 40000 && exec \"$0\"", LVLTEXT6_PATH);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.standardError, "lvltext6: out of memory\r\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(readFile(work.path() / "Q6PATCHFILE.TXT"),
            "%ext VX6\r\n\r\n#Level entry texts\r\n%patch $1EF40 \"Fits\" $00\r\n");
}

}  // namespace
}  // namespace lvltext::testing
