/*
 * Runs a test program on Windows: its arguments are quoted into one command line, its standard
 * streams are inheritable file handles (or a pipe with no reader), and it is waited for within a
 * timeout. After it ends, the parent reads its exit code and the position of the shared input
 * handle, closes the handles, and reads the output files.
 */
#include "process_windows.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "process.h"

namespace lvltext::testing {

namespace fs = std::filesystem;

namespace {

/// Quotes one command-line argument the way the C runtime splits them again.
std::wstring quoted(const std::wstring& argument) {
  // Every argument is wrapped in quotes, even one without spaces, so an empty argument stays an
  // argument.
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: for a\"b, the one backslash becomes three before the
    // escaped quote, giving "a\\\"b"; elsewhere they are copied as they are.
    result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  result.append(backslashes * 2, L'\\');
  return result + L"\"";
}

HANDLE openInheritable(const fs::path& path, DWORD access, DWORD disposition) {
  // Inheritable, so CreateProcessW, called with handle inheritance on, passes the handle to the
  // child.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  const HANDLE handle =
      CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
  return handle;
}

}  // namespace

PROCESS_INFORMATION startProcess(const fs::path& program, const std::vector<std::string>& arguments,
                                 const fs::path& directory, HANDLE input, HANDLE output,
                                 HANDLE error, DWORD creationFlags) {
  std::wstring commandLine = quoted(program.wstring());
  for (const std::string& argument : arguments) {
    // Each argument goes through fs::path to become a wide string.
    commandLine += L" " + quoted(fs::path(argument).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag the three handles below would be ignored.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      creationFlags, nullptr, directory.wstring().c_str(), &startup, &process)) {
    throw std::runtime_error("cannot start " + program.string() + ": error " +
                             std::to_string(GetLastError()));
  }
  return process;
}

ProcessResult runProcess(const fs::path& program, const fs::path& directory,
                         const std::optional<std::string>& standardInput,
                         const std::vector<std::string>& arguments, const RunOptions& options) {
  const StreamFiles streams(standardInput);
  // With no standard input given, the child gets a null input handle.
  const HANDLE input =
      standardInput ? openInheritable(streams.input, GENERIC_READ, OPEN_EXISTING) : nullptr;
  HANDLE output = nullptr;
  if (options.outputToBrokenPipe) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    HANDLE reading = nullptr;
    if (!CreatePipe(&reading, &output, &attributes, 0)) throw std::runtime_error("CreatePipe");
    // Closing the only reading end makes the child's writes to standard output fail.
    CloseHandle(reading);
  } else {
    output = openInheritable(streams.output, GENERIC_WRITE, CREATE_ALWAYS);
  }
  const HANDLE error = openInheritable(streams.error, GENERIC_WRITE, CREATE_ALWAYS);

  PROCESS_INFORMATION process = startProcess(program, arguments, directory, input, output, error);
  ProcessResult result;
  // The timeout is in milliseconds; any result but the process ending, a timeout or a failure of
  // the wait, ends the process.
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeoutSeconds) * 1000) !=
      WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 259);
    // Waits for the ending to finish so the exit code read next is final.
    WaitForSingleObject(process.hProcess, INFINITE);
    result.timedOut = true;
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output);
  CloseHandle(error);

  // Windows has no signals: signal stays 0 and a killed process is told only by timedOut.
  result.exitStatus = static_cast<int>(exitCode);
  if (input != nullptr) {
    LARGE_INTEGER position{};
    // Moving by zero from the current place reads the file pointer, which the child moved through
    // its inherited handle to the same file.
    SetFilePointerEx(input, LARGE_INTEGER{}, &position, FILE_CURRENT);
    result.standardInputPosition = static_cast<std::uint64_t>(position.QuadPart);
    CloseHandle(input);
  }
  if (!options.outputToBrokenPipe) result.standardOutput = readFile(streams.output);
  result.standardError = readFile(streams.error);
  return result;
}

}  // namespace lvltext::testing
