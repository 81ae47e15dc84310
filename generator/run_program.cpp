/*
 * Turns the command-line arguments into one of three paths: help or version text with status 0, a
 * usage error with status 2, or a generator run. readArguments builds the Request,
 * runEpisodeProgram chooses a path from it, and runProgram drives a GeneratorRun whose outcome
 * finish turns into an exit status, sending any failure through reportFailure.
 */
#include "generator/run_program.h"

#include <new>
#include <optional>
#include <string>

#include "console/namespace_notice.h"
#include "generator/generator_run.h"
#include "generator/splice_program.h"

namespace lvltext {
namespace {

/// What "--help" prints, with a line end of its own after each line.
std::string usage(const EpisodeProfile& profile) {
  const std::string program(profile.programName);
  const std::string script(profile.patchScriptFile);
  return "usage: " + program + " [--into FILE]\r\n" +  //
         "       " + program + " --help | --version\r\n" + "Reads " +
         std::string(profile.entryListFile) + " (entry texts) and " +
         std::string(profile.nameListFile) + " (level names) in the current folder\r\n" +
         "and writes the patch script " + script + " there, replacing it whole.\r\n" +
         "With --into FILE, writes the level texts into the patch script FILE instead, in\r\n" +
         "place of its own, and keeps its other lines byte for byte and the file as it was\r\n" +
         "in FILE.bak. Other arguments are ignored.\r\n" +
         "Exit status: 0 when the program ended by itself, also after the notice that the\r\n" +
         "texts do not fit; 1 when a list could not be read or the script not written,\r\n" +
         "and with --into whenever FILE was not replaced; 2 for --into without a FILE.\r\n";
}

/// What the arguments ask for.
struct Request {
  bool help = false;
  bool version = false;
  /// The file of "--into FILE" or "--into=FILE".
  std::optional<std::string> into;
  /// Why the arguments cannot be followed; empty when they can.
  std::string usageError;
};

// Scans the arguments once. --help and --version only set flags, while each --into replaces the
// file chosen before it, even with nothing.
Request readArguments(const std::vector<std::string>& arguments) {
  constexpr std::string_view into = "--into";
  Request request;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument == "--help") {
      request.help = true;
    } else if (argument == "--version") {
      request.version = true;
    } else if (argument == into || argument.starts_with("--into=")) {
      std::optional<std::string> file;
      if (argument != into) {
        // For "--into=FILE" the FILE starts one past the end of "--into", so "--into=" gives an
        // empty FILE and a usage error.
        file = argument.substr(into.size() + 1);
      } else if (index + 1 < arguments.size() && arguments[index + 1] != "--help" &&
                 arguments[index + 1] != "--version") {
        // The next argument becomes FILE unless it is --help or --version, which stay flags. For
        // example, "--into --version" has no FILE, yet the version is still printed.
        file = arguments[++index];
      }
      // A second --into is an error even when both name files. If the first --into lacked a FILE,
      // its error message stays in place.
      if (request.into || !file || file->empty()) {
        request.usageError = request.into ? "--into is given twice" : "--into needs a FILE";
      }
      request.into = file;
    }
    // Any other argument is ignored, as it always was: scripts may pass some today.
  }
  return request;
}

}  // namespace

// Writes the message as one CR LF line on the error stream. It waits for a line only when the
// console is owned by this process alone and input comes from a terminal.
void reportFailure(Console& console, const EpisodeProfile& profile, std::string_view what) {
  std::string message;
  message.append(profile.programName).append(": ").append(what).append("\r\n");
  console.writeError(message);
  if (console.consoleIsOwnedAlone() && console.inputIsTerminal()) waitForLine(console);
}

namespace {

// An unreadable list gives status 1 before any write failure is checked. A namespace notice still
// gives 0 unless writing failed.
int finish(const EpisodeProfile& profile, GeneratorRun& run, Console& console, RunOutcome outcome) {
  if (outcome == RunOutcome::NamespaceExceeded) {
    printNamespaceNotice(console);
    // After the notice it always waits for a line, without the console checks that reportFailure
    // makes.
    waitForLine(console);
  }
  // The files are closed on every outcome before any failure message is written.
  closeAllFiles(run.reader(), run.writer());
  if (outcome == RunOutcome::ListUnreadable) {
    reportFailure(console, profile,
                  "cannot read " + run.reader().name() + ": " + run.reader().failure());
    return 1;
  }
  const std::string& failure = run.writer().failure();
  if (failure.empty()) return 0;
  reportFailure(console, profile, "cannot write " + run.writer().name() + ": " + failure);
  return 1;
}

}  // namespace

int runEpisodeProgram(const EpisodeProfile& profile, const std::vector<std::string>& arguments,
                      FileSystem& fileSystem, Console& console) {
  const Request request = readArguments(arguments);
  // Asking the program about itself never writes a file, wherever the question stands.
  if (request.help) {
    console.writeOutput(usage(profile));
    return 0;
  }
  if (request.version) {
    console.writeOutput(std::string(profile.programName) + " " LVLTEXT_VERSION "\r\n");
    return 0;
  }
  if (!request.usageError.empty()) {
    console.writeError(std::string(profile.programName) + ": " + request.usageError +
                       "; nothing written\r\n" + usage(profile));
    return 2;
  }
  // With a FILE the work goes to runInto; otherwise the profile's lists are read and its script is
  // written.
  if (request.into) return runInto(profile, *request.into, fileSystem, console);
  return runProgram(profile, fileSystem, console);
}

int runProgram(const EpisodeProfile& profile, FileSystem& fileSystem, Console& console) {
  GeneratorRun run(profile, fileSystem);
  try {
    // A bad_alloc thrown by the run or by finish lands in the handler below.
    return finish(profile, run, console, run.run());
  } catch (const std::bad_alloc&) {
    // What is in the script so far is kept: closing needs no memory of its own.
    closeAllFiles(run.reader(), run.writer());
    reportFailure(console, profile, "out of memory");
    return 1;
  }
}

}  // namespace lvltext
