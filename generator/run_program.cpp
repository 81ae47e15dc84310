#include "generator/run_program.h"

#include <new>
#include <string>

#include "console/namespace_notice.h"
#include "generator/generator_run.h"

namespace lvltext {
namespace {

/// What "--help" prints, with a line end of its own after each line.
std::string usage(const EpisodeProfile& profile) {
  const std::string program(profile.programName);
  const std::string script(profile.patchScriptFile);
  return "usage: " + program + "\r\n" +  //
         "       " + program + " --help | --version\r\n" + "Reads " +
         std::string(profile.entryListFile) + " (entry texts) and " +
         std::string(profile.nameListFile) + " (level names) in the current folder\r\n" +
         "and writes the patch script " + script + " there, replacing it whole.\r\n" +
         "Other arguments are ignored.\r\n" +
         "Exit status: 0 when the program ended by itself, also after the notice that the\r\n" +
         "texts do not fit; 1 when a list could not be read or the script not written.\r\n";
}

}  // namespace

void reportFailure(Console& console, const EpisodeProfile& profile, std::string_view what) {
  std::string message;
  message.append(profile.programName).append(": ").append(what).append("\r\n");
  console.writeError(message);
  if (console.consoleIsOwnedAlone() && console.inputIsTerminal()) waitForLine(console);
}

namespace {

int finish(const EpisodeProfile& profile, GeneratorRun& run, Console& console, RunOutcome outcome) {
  if (outcome == RunOutcome::NamespaceExceeded) {
    printNamespaceNotice(console);
    waitForLine(console);
  }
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
  // Asking the program about itself never writes a file, wherever the question stands.
  for (const std::string& argument : arguments) {
    if (argument == "--help") {
      console.writeOutput(usage(profile));
      return 0;
    }
    if (argument == "--version") {
      console.writeOutput(std::string(profile.programName) + " " LVLTEXT_VERSION "\r\n");
      return 0;
    }
  }
  return runProgram(profile, fileSystem, console);
}

int runProgram(const EpisodeProfile& profile, FileSystem& fileSystem, Console& console) {
  GeneratorRun run(profile, fileSystem);
  try {
    return finish(profile, run, console, run.run());
  } catch (const std::bad_alloc&) {
    // What is in the script so far is kept: closing needs no memory of its own.
    closeAllFiles(run.reader(), run.writer());
    reportFailure(console, profile, "out of memory");
    return 1;
  }
}

}  // namespace lvltext
