#include "generator/run_program.h"

#include <new>
#include <string>

#include "console/namespace_notice.h"
#include "generator/generator_run.h"

namespace lvltext {
namespace {

/// One line on standard error: "<program>: <what>", with the console's line end. In a console
/// window of its own, which closes when the program ends, the user's Enter is awaited first so
/// that the message can be read.
void report(Console& console, const EpisodeProfile& profile, std::string_view what) {
  std::string message;
  message.append(profile.programName).append(": ").append(what).append("\r\n");
  console.writeError(message);
  if (console.consoleIsOwnedAlone() && console.inputIsTerminal()) waitForLine(console);
}

int finish(const EpisodeProfile& profile, GeneratorRun& run, Console& console, RunOutcome outcome) {
  if (outcome == RunOutcome::NamespaceExceeded) {
    printNamespaceNotice(console);
    waitForLine(console);
  }
  closeAllFiles(run.reader(), run.writer());
  if (outcome == RunOutcome::ListUnreadable) {
    report(console, profile, "cannot read " + run.reader().name() + ": " + run.reader().failure());
    return 1;
  }
  const std::string& failure = run.writer().failure();
  if (failure.empty()) return 0;
  report(console, profile, "cannot write " + run.writer().name() + ": " + failure);
  return 1;
}

}  // namespace

int runProgram(const EpisodeProfile& profile, FileSystem& fileSystem, Console& console) {
  GeneratorRun run(profile, fileSystem);
  try {
    return finish(profile, run, console, run.run());
  } catch (const std::bad_alloc&) {
    // What is in the script so far is kept: closing needs no memory of its own.
    closeAllFiles(run.reader(), run.writer());
    report(console, profile, "out of memory");
    return 1;
  }
}

}  // namespace lvltext
