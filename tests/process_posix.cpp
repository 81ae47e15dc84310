/*
 * Runs a test program as a child process whose standard streams are files from StreamFiles, waits
 * for it within a deadline, and collects its output, exit status or signal, and how far it read
 * its input. The child is made with fork and execv; the parent polls for it every 2 ms and kills
 * it once the deadline passes.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "process.h"

namespace lvltext::testing {

namespace fs = std::filesystem;

ProcessResult runProcess(const fs::path& program, const fs::path& directory,
                         const std::optional<std::string>& standardInput,
                         const std::vector<std::string>& arguments, const RunOptions& options) {
  const StreamFiles streams(standardInput);
  // Opened before fork, so the child shares this open file and its offset; after the child ends,
  // the parent's offset tells how far the child read.
  const int input = standardInput ? ::open(streams.input.c_str(), O_RDONLY) : -1;
  int brokenPipe[2] = {-1, -1};
  if (options.outputToBrokenPipe) {
    // The reading end is closed at once, so the child's writes to standard output fail as writes
    // to a broken pipe.
    if (::pipe(brokenPipe) != 0) throw std::runtime_error("pipe failed");
    ::close(brokenPipe[0]);
  }

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int output = options.outputToBrokenPipe
                           ? brokenPipe[1]
                           : ::open(streams.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::signal(SIGPIPE, SIG_DFL);
    const int error = ::open(streams.error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input >= 0) {
      ::dup2(input, STDIN_FILENO);
    } else {
      ::close(STDIN_FILENO);
    }
    ::dup2(output, STDOUT_FILENO);
    ::dup2(error, STDERR_FILENO);
    // Exit status 126 means the directory could not be entered, and 127 that execv returned; both
    // show in exitStatus.
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // Only the child keeps a writing end of the broken pipe.
  if (options.outputToBrokenPipe) ::close(brokenPipe[1]);
  ProcessResult result;
  int status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  // Polls rather than blocks so the deadline can be checked; SIGKILL is sent once, and the loop
  // goes on until the killed child is reaped.
  while (::waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() > deadline && !result.timedOut) {
      ::kill(child, SIGKILL);
      result.timedOut = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!options.outputToBrokenPipe) result.standardOutput = readFile(streams.output);
  result.standardError = readFile(streams.error);
  // A child ended by a signal leaves exitStatus at -1 and sets signal instead.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (input >= 0) {
    result.standardInputPosition = static_cast<std::uint64_t>(::lseek(input, 0, SEEK_CUR));
    ::close(input);
  }
  return result;
}

}  // namespace lvltext::testing
