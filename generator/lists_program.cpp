#include "generator/lists_program.h"

#include <algorithm>
#include <cstdint>

#include "console/line_ends.h"
#include "generator/episode_profile.h"
#include "generator/patch_script_reader.h"
#include "generator/program_script.h"
#include "generator/script_lists.h"
#include "generator/script_warnings.h"
#include "textfiles/list_data.h"

namespace lvltext {
namespace {

constexpr std::string_view programName = "lvltext-lists";

constexpr std::string_view usage =
    "usage: lvltext-lists [6|5]...\n"
    "Reads the patch script Q6PATCHFILE.TXT (episode 6) or Q5PATCHFILE.TXT (episode 5) in the\n"
    "current folder and writes the lists that give it back: 6ENTER.TXT and 6NAMES.TXT, or\n"
    "5ENTER.TXT and 5NAMES.TXT. Without an episode, reads each whose script is there. Never\n"
    "replaces a list.\n";

std::string episodeOf(const EpisodeProfile& profile) {
  return std::string(1, profile.extLine.back());
}

/// One episode's script, read and turned into list files.
struct EpisodeLists {
  const EpisodeProfile* profile;
  std::string scriptName;
  ScriptReading reading;
  ScriptLists lists;
  /// What the script's own lines do otherwise than meant, when the programs did not write it.
  std::vector<ScriptProblem> warnings;
};

class ListsProgram {
 public:
  ListsProgram(FileSystem& fileSystem, Console& console, std::string_view lineEnd)
      : fileSystem_(fileSystem), console_(console), lineEnd_(lineEnd) {}

  int run(const std::vector<std::string>& arguments) {
    std::vector<const EpisodeProfile*> episodes;
    for (const std::string& argument : arguments) {
      if (argument == "--help") {
        output(std::string(usage) +
               "Exit status: 0 when the lists were written, 1 when a script cannot be read or\n"
               "a list written, 2 for a usage error, a missing script or a list already there.\n");
        return 0;
      }
      if (argument == "--version") {
        output(std::string(programName) + " " LVLTEXT_VERSION "\n");
        return 0;
      }
      const EpisodeProfile* profile = argument == "6"   ? &episodeProfile6
                                      : argument == "5" ? &episodeProfile5
                                                        : nullptr;
      if (profile == nullptr) {
        error("unknown argument; " + std::string(usage));
        return 2;
      }
      if (std::find(episodes.begin(), episodes.end(), profile) == episodes.end()) {
        episodes.push_back(profile);
      }
    }
    if (episodes.empty()) {
      for (const EpisodeProfile* profile : {&episodeProfile6, &episodeProfile5}) {
        if (there(profile->patchScriptFile)) episodes.push_back(profile);
      }
      if (episodes.empty()) {
        error("no patch script here (Q6PATCHFILE.TXT, Q5PATCHFILE.TXT)\n" + std::string(usage));
        return 2;
      }
    }
    // Everything is looked at before anything is written: no list is left from a run that
    // stops.
    int status = 0;
    for (const EpisodeProfile* profile : episodes) {
      if (!there(profile->patchScriptFile)) {
        error("no patch script for episode " + episodeOf(*profile) + " here (looked for " +
              std::string(profile->patchScriptFile) + ")\n");
        status = 2;
      }
      for (const std::string_view list : {profile->entryListFile, profile->nameListFile}) {
        if (there(list)) {
          error(fileSystem_.resolveName(list) + " is there already; it is not replaced\n");
          status = 2;
        }
      }
    }
    if (status != 0) return status;

    std::vector<EpisodeLists> read;
    for (const EpisodeProfile* profile : episodes) {
      if (auto lists = readEpisode(*profile)) {
        read.push_back(std::move(*lists));
      } else {
        status = 1;
      }
    }
    if (status != 0) return status;

    for (const EpisodeLists& episode : read) {
      tell(episode);
      if (!write(episode.profile->entryListFile, episode.lists.entryLines) ||
          !write(episode.profile->nameListFile, episode.lists.nameLines)) {
        return 1;
      }
    }
    return 0;
  }

 private:
  void output(std::string_view text) { console_.writeOutput(withLineEnds(text, lineEnd_)); }
  void error(std::string_view text) {
    console_.writeError(
        withLineEnds(std::string(programName) + ": " + std::string(text), lineEnd_));
  }

  bool there(std::string_view name) {
    return fileSystem_.openForReading(fileSystem_.resolveName(name)) != nullptr;
  }

  /// Where a problem is told among the others: in the order of the lines, those of the script as
  /// a whole (such as how many more there are) last.
  static std::size_t lineOrder(const ScriptProblem& problem) {
    return problem.line == 0 ? SIZE_MAX : problem.line;
  }

  void problem(const std::string& scriptName, const ScriptProblem& found) {
    error(describeProblem(scriptName, found) + "\n");
  }

  std::optional<EpisodeLists> readEpisode(const EpisodeProfile& profile) {
    const WholeFile script = readWholeFile(fileSystem_, profile.patchScriptFile, largestScript);
    if (script.tooLarge) {
      error(script.foundName + " is larger than " + std::to_string(largestScript) +
            " bytes, more than any patch script of the programs: not read\n");
      return std::nullopt;
    }
    if (!script.present || !script.failure.empty()) {
      error("cannot read " + script.foundName + ": " +
            (script.present ? script.failure : std::string("it cannot be opened")) + "\n");
      return std::nullopt;
    }
    EpisodeLists episode{
        &profile, script.foundName, readPatchScript(profile, script.bytes), {}, {}};
    if (!episode.reading.readable()) {
      for (const ScriptProblem& found : episode.reading.errors) problem(script.foundName, found);
      error("no list written\n");
      return std::nullopt;
    }
    episode.lists = listsFromScript(episode.reading);
    if (programScriptOf(profile, episode.lists.entryLines, episode.lists.nameLines) !=
        script.bytes) {
      episode.warnings = scriptWarnings(profile, script.bytes, episode.reading);
    }
    return episode;
  }

  /// What the lists leave out or hold differently, on standard error.
  void tell(const EpisodeLists& episode) {
    std::vector<ScriptProblem> lines = episode.reading.leftOut;
    lines.insert(lines.end(), episode.warnings.begin(), episode.warnings.end());
    std::stable_sort(
        lines.begin(), lines.end(),
        [](const ScriptProblem& a, const ScriptProblem& b) { return lineOrder(a) < lineOrder(b); });
    for (const ScriptProblem& found : lines) problem(episode.scriptName, found);
    for (const TextNote& note : episode.lists.notes) {
      error(std::string(note.table == SlotTable::Entries ? episode.profile->entryListFile
                                                         : episode.profile->nameListFile) +
            ": " + slotName(note.table, note.level) + " " + note.what + "\n");
    }
  }

  bool write(std::string_view name, const std::vector<std::string>& lines) {
    CreatedFile created = fileSystem_.createForWriting(name);
    std::string failure = created.failure;
    if (created.file != nullptr) {
      failure = created.file->write(listData(lines));
      const std::string closing = created.file->close();
      if (failure.empty()) failure = closing;
    }
    if (failure.empty()) return true;
    error("cannot write " + std::string(name) + ": " + failure + "\n");
    return false;
  }

  FileSystem& fileSystem_;
  Console& console_;
  std::string_view lineEnd_;
};

}  // namespace

int runLists(const std::vector<std::string>& arguments, FileSystem& fileSystem, Console& console,
             std::string_view lineEnd) {
  return ListsProgram(fileSystem, console, lineEnd).run(arguments);
}

}  // namespace lvltext
