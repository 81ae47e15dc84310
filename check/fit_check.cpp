/*
 * Reads lvltext-check's arguments, chooses which episodes or which single patch script to check,
 * and turns the reports into output and an exit status. All arguments are read in one pass first.
 * Then one of three paths gathers the reports: a named script, episodes found in the folder, or
 * episodes named on the command line. Every report's script errors are collected before anything
 * goes to standard output, so a run with an unreadable script writes only to standard error.
 */
#include "check/fit_check.h"

#include <algorithm>

#include "check/fit_report.h"
#include "check/report_json.h"
#include "check/report_text.h"
#include "console/line_ends.h"

namespace lvltext {
namespace {

constexpr std::string_view usage =
    "usage: lvltext-check [--json] [6|5]...\n"
    "       lvltext-check [--json] --script FILE [6|5]\n"
    "Checks how the texts of 6ENTER.TXT and 6NAMES.TXT (episode 6) or 5ENTER.TXT and\n"
    "5NAMES.TXT (episode 5) in the current folder fit the game. Without an episode, checks\n"
    "each whose lists are there. With --script, checks the level texts of the patch script\n"
    "FILE (of the episode its \"%ext\" line names, unless one is given). With --json, writes\n"
    "the report as JSON. Writes no file.\n";

// A list counts as there when its resolved name opens for reading; the opened file is dropped at
// once.
bool listThere(FileSystem& fileSystem, std::string_view name) {
  return fileSystem.openForReading(fileSystem.resolveName(name)) != nullptr;
}

// Either list alone is enough, so an episode with only its name list is still checked.
bool listsThere(FileSystem& fileSystem, const EpisodeProfile& profile) {
  return listThere(fileSystem, profile.entryListFile) ||
         listThere(fileSystem, profile.nameListFile);
}

/// Lists, or a script to read them from.
bool somethingToCheck(FileSystem& fileSystem, const EpisodeProfile& profile) {
  // A patch script without lists also counts, since checkEpisode then reads the lists back from
  // that script.
  return listsThere(fileSystem, profile) || listThere(fileSystem, profile.patchScriptFile);
}

}  // namespace

int runCheck(const std::vector<std::string>& arguments, FileSystem& fileSystem, Console& console,
             std::string_view lineEnd) {
  // Both writers pass text through withLineEnds, so every line ends with `lineEnd` whatever the
  // strings hold.
  const auto output = [&](std::string_view text) {
    console.writeOutput(withLineEnds(text, lineEnd));
  };
  const auto error = [&](std::string_view text) {
    console.writeError(withLineEnds(text, lineEnd));
  };
  bool json = false;
  std::vector<const EpisodeProfile*> episodes;
  std::optional<std::string> scriptName;
  // Options may come in any order. --help and --version return at once, and later arguments are
  // not looked at.
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (argument == "--help") {
      output(std::string(usage) +
             "Exit status: 0 when the texts fit, 1 when they do not, 2 for a usage error or "
             "missing lists.\n");
      return 0;
    }
    if (argument == "--version") {
      output("lvltext-check " LVLTEXT_VERSION "\n");
      return 0;
    }
    if (argument == "--json") {
      json = true;
      continue;
    }
    if (argument == "--script") {
      // A second --script, or --script as the last argument, is a usage error.
      if (scriptName || at + 1 == arguments.size()) {
        error("lvltext-check: --script takes one file\n" + std::string(usage));
        return 2;
      }
      scriptName = arguments[++at];
      continue;
    }
    const EpisodeProfile* profile = argument == "6"   ? &episodeProfile6
                                    : argument == "5" ? &episodeProfile5
                                                      : nullptr;
    if (profile == nullptr) {
      error("lvltext-check: unknown argument " + printable(argument) + "\n" + std::string(usage));
      return 2;
    }
    // Repeats collapse in first-given order: "5 6 5" checks episode 5, then 6, once each.
    if (std::find(episodes.begin(), episodes.end(), profile) == episodes.end()) {
      episodes.push_back(profile);
    }
  }
  std::vector<EpisodeReport> reports;
  if (scriptName) {
    // A script is checked as one episode. If no episode is named, the script's own "%ext" line
    // picks it.
    if (episodes.size() > 1) {
      error("lvltext-check: --script checks one episode's script: give 6 or 5, or neither\n" +
            std::string(usage));
      return 2;
    }
    // Files larger than largestScript are reported as too large, not read.
    const WholeFile script = readWholeFile(fileSystem, *scriptName, largestScript);
    if (!script.present) {
      error("lvltext-check: no patch script " + printable(*scriptName) + " here\n");
      return 2;
    }
    if (script.tooLarge || !script.failure.empty()) {
      error("lvltext-check: " + printable(script.foundName) + ": " +
            (script.tooLarge ? "larger than any patch script of the programs: not read"
                             : "cannot be read: " + script.failure) +
            "\n");
      return 2;
    }
    const EpisodeProfile* profile = episodes.empty() ? scriptEpisode(script.bytes) : episodes[0];
    if (profile == nullptr) {
      error("lvltext-check: " + noEpisodeNamed(printable(script.foundName)) + "\n");
      return 2;
    }
    reports.push_back(checkScript(*profile, script));
    reports.back().scriptNamed = true;
  } else if (episodes.empty()) {
    // Episode 6 is looked at before 5, which fixes the order of the reports.
    for (const EpisodeProfile* profile : {&episodeProfile6, &episodeProfile5}) {
      if (somethingToCheck(fileSystem, *profile)) episodes.push_back(profile);
    }
    if (episodes.empty()) {
      error("lvltext-check: no lists here (6ENTER.TXT, 6NAMES.TXT, 5ENTER.TXT, 5NAMES.TXT)\n" +
            std::string(usage));
      return 2;
    }
  } else {
    // An episode asked for by name whose lists are both absent is a mistake of folder, not an
    // empty episode that fits.
    std::string missing;
    // Every missing episode is gathered before anything is printed, so one run names them all.
    for (const EpisodeProfile* profile : episodes) {
      if (!somethingToCheck(fileSystem, *profile)) {
        missing += "lvltext-check: no lists for episode " +
                   std::string(1, profile->extLine.back()) + " here (looked for " +
                   std::string(profile->entryListFile) + " and " +
                   std::string(profile->nameListFile) + ")\n";
      }
    }
    if (!missing.empty()) {
      error(missing);
      return 2;
    }
  }

  // The script path has already filled `reports`; the other paths only chose episodes.
  if (!scriptName) {
    for (const EpisodeProfile* profile : episodes) {
      reports.push_back(checkEpisode(*profile, fileSystem));
    }
  }
  bool allFit = true;
  // A single report that does not fit gives status 1, whatever its place in the list.
  for (const EpisodeReport& report : reports) allFit = allFit && report.fits();
  // A script that stands in for the lists but cannot be read gives no report.
  std::string unreadable;
  for (const EpisodeReport& report : reports) {
    for (const ScriptProblem& problem : report.scriptErrors) {
      unreadable +=
          "lvltext-check: " + describeProblem(printable(report.scriptFoundName), problem) + "\n";
    }
  }
  // Script errors come before a misfit: the status is 2 and no report is written, even when other
  // episodes did not fit.
  if (!unreadable.empty()) {
    error(unreadable);
    return 2;
  }
  if (json) {
    output(reportJson(reports));
  } else {
    const ShowingBytes showing{console.outputShowsUtf8()};
    std::string text;
    for (const EpisodeReport& report : reports) {
      // A blank line separates consecutive text reports; JSON covers all reports in one call.
      if (!text.empty()) text += "\n";
      text += reportText(report, showing);
    }
    output(text);
  }
  return allFit ? 0 : 1;
}

}  // namespace lvltext
