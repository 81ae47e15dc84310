/*
 * Runs the lvltext-lists program, which turns an episode's patch script back into its entry and
 * name lists. ListsProgram::run parses the arguments into a set of episode profiles or one
 * --script file. It then works in three passes: it checks that every script is there and no list
 * is, it reads and parses every script into an EpisodeLists, and only when all of that succeeds
 * does it write the lists, episode by episode. Every message goes through error or output, which
 * add the program name and turn line ends into the lineEnd given. Exit status 2 covers argument
 * and presence problems, and 1 covers read, parse and write failures.
 */
#include "generator/lists_program.h"

#include <algorithm>

#include "console/line_ends.h"
#include "generator/episode_profile.h"
#include "generator/patch_script_reader.h"
#include "generator/script_lists.h"
#include "generator/script_round_trip.h"
#include "textfiles/list_data.h"

namespace lvltext {
namespace {

// Begins every error line and the --version reply.
constexpr std::string_view programName = "lvltext-lists";

constexpr std::string_view usage =
    "usage: lvltext-lists [6|5]...\n"
    "       lvltext-lists --script FILE [6|5]\n"
    "Reads the patch script Q6PATCHFILE.TXT (episode 6) or Q5PATCHFILE.TXT (episode 5) in the\n"
    "current folder, or FILE (of the episode its \"%ext\" line names, unless one is given), and\n"
    "writes the lists that give its level texts back into the current folder: 6ENTER.TXT and\n"
    "6NAMES.TXT, or 5ENTER.TXT and 5NAMES.TXT. Without an episode, reads each whose script is\n"
    "there. Never replaces a list.\n";

// The last character of extLine is the episode's digit, which messages use as in "no patch script
// for episode 5 here".
std::string episodeOf(const EpisodeProfile& profile) {
  return std::string(1, profile.extLine.back());
}

/// One episode's script, read and turned into list files.
struct EpisodeLists {
  // Points at episodeProfile6 or episodeProfile5, which are namespace-level objects that outlive
  // every EpisodeLists.
  const EpisodeProfile* profile;
  // The name the file was found under; every reported problem and note is placed by it.
  std::string scriptName;
  ScriptReading reading;
  // Built by listsFromScript only after reading proved readable; empty until then.
  ScriptLists lists;
};

class ListsProgram {
 public:
  ListsProgram(FileSystem& fileSystem, Console& console, std::string_view lineEnd)
      : fileSystem_(fileSystem), console_(console), lineEnd_(lineEnd) {}

  // Arguments are taken left to right: --help and --version answer at once, even after other
  // arguments, and an unknown one stops with 2 before any file is opened.
  int run(const std::vector<std::string>& arguments) {
    std::vector<const EpisodeProfile*> episodes;
    std::optional<std::string> scriptName;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
      const std::string& argument = arguments[at];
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
      if (argument == "--script") {
        // A second --script, or one with no file after it, is a usage error.
        if (scriptName || at + 1 == arguments.size()) {
          error("--script takes one file; " + std::string(usage));
          return 2;
        }
        // Steps past the file name so it is not taken for an episode.
        scriptName = arguments[++at];
        continue;
      }
      const EpisodeProfile* profile = argument == "6"   ? &episodeProfile6
                                      : argument == "5" ? &episodeProfile5
                                                        : nullptr;
      if (profile == nullptr) {
        error("unknown argument; " + std::string(usage));
        return 2;
      }
      // A repeated episode, as in "6 6", is read once.
      if (std::find(episodes.begin(), episodes.end(), profile) == episodes.end()) {
        episodes.push_back(profile);
      }
    }
    // With --script the episodes given are checked in runOnScript, and the default search below
    // does not run.
    if (scriptName) return runOnScript(*scriptName, episodes);
    if (episodes.empty()) {
      // With no episode named, each episode whose script is present is taken, 6 before 5.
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
    // The loop does not stop at the first problem: every missing script and every list already
    // present is reported before returning.
    for (const EpisodeProfile* profile : episodes) {
      if (!there(profile->patchScriptFile)) {
        error("no patch script for episode " + episodeOf(*profile) + " here (looked for " +
              std::string(profile->patchScriptFile) + ")\n");
        status = 2;
      }
      if (listsThere(*profile)) status = 2;
    }
    if (status != 0) return status;

    // A failure in any episode sets status 1 but the loop goes on, so every script's problems are
    // told; nothing is written then, not even for the episodes that read well.
    std::vector<EpisodeLists> read;
    for (const EpisodeProfile* profile : episodes) {
      const std::optional<WholeFile> script = load(profile->patchScriptFile);
      std::optional<EpisodeLists> lists;
      if (script) lists = readEpisode(*profile, *script);
      if (lists) {
        read.push_back(std::move(*lists));
      } else {
        status = 1;
      }
    }
    if (status != 0) return status;
    return writeAll(read);
  }

 private:
  /// `lvltext-lists --script FILE [6|5]`.
  int runOnScript(const std::string& name, const std::vector<const EpisodeProfile*>& episodes) {
    // Two episodes would leave the script's episode open; a single given episode takes the place
    // of the "%ext" line.
    if (episodes.size() > 1) {
      error("--script reads one episode's script: give 6 or 5, or neither; " + std::string(usage));
      return 2;
    }
    if (!there(name)) {
      error("no patch script " + name + " here\n");
      return 2;
    }
    const std::optional<WholeFile> script = load(name);
    if (!script) return 1;
    // With no episode given, the script's own "%ext" line picks the profile; a given episode that
    // the script's "%ext" line contradicts is reported while reading and ends with status 1.
    const EpisodeProfile* profile = episodes.empty() ? scriptEpisode(script->bytes) : episodes[0];
    if (profile == nullptr) {
      error(noEpisodeNamed(script->foundName) + "\n");
      return 2;
    }
    if (listsThere(*profile)) return 2;
    std::optional<EpisodeLists> lists = readEpisode(*profile, *script);
    if (!lists) return 1;
    std::vector<EpisodeLists> read;
    read.push_back(std::move(*lists));
    return writeAll(read);
  }

  /// Tells each of the profile's lists that is there already.
  bool listsThere(const EpisodeProfile& profile) {
    // Both lists are checked before answering, so each one already there is reported.
    bool found = false;
    for (const std::string_view list : {profile.entryListFile, profile.nameListFile}) {
      if (there(list)) {
        error(fileSystem_.resolveName(list) + " is there already; it is not replaced\n");
        found = true;
      }
    }
    return found;
  }

  // Each episode is told about and written in turn; a failed write returns 1 at once, with the
  // lists of earlier episodes left in place. The round trip is checked only after both of an
  // episode's lists were written.
  int writeAll(const std::vector<EpisodeLists>& read) {
    for (const EpisodeLists& episode : read) {
      tell(episode);
      // Because of the short-circuit, the name list is not attempted once the entry list fails.
      if (!write(episode.profile->entryListFile, episode.lists.entryLines) ||
          !write(episode.profile->nameListFile, episode.lists.nameLines)) {
        return 1;
      }
      tellRoundTrip(episode);
    }
    return 0;
  }

  // withLineEnds gives each line the lineEnd passed to runLists.
  void output(std::string_view text) { console_.writeOutput(withLineEnds(text, lineEnd_)); }
  void error(std::string_view text) {
    console_.writeError(
        withLineEnds(std::string(programName) + ": " + std::string(text), lineEnd_));
  }

  // A file counts as there only when its resolved name can be opened for reading.
  bool there(std::string_view name) {
    return fileSystem_.openForReading(fileSystem_.resolveName(name)) != nullptr;
  }

  void problem(const std::string& scriptName, const ScriptProblem& found) {
    error(describeProblem(scriptName, found) + "\n");
  }

  /// The script called `name`, read whole; none (told) when it cannot be.
  std::optional<WholeFile> load(std::string_view name) {
    // largestScript caps the read: a larger file comes back as tooLarge, and the tests show this
    // happens before any byte is read.
    WholeFile script = readWholeFile(fileSystem_, name, largestScript);
    if (script.tooLarge) {
      error(script.foundName + " is larger than " + std::to_string(largestScript) +
            " bytes, more than any patch script of the programs: not read\n");
      return std::nullopt;
    }
    // A file that is not present could not be opened; a present one with a non-empty failure holds
    // the read error's text.
    if (!script.present || !script.failure.empty()) {
      error("cannot read " + script.foundName + ": " +
            (script.present ? script.failure : std::string("it cannot be opened")) + "\n");
      return std::nullopt;
    }
    return script;
  }

  std::optional<EpisodeLists> readEpisode(const EpisodeProfile& profile, const WholeFile& script) {
    // The lists stay empty until the reading is known to be readable.
    EpisodeLists episode{&profile, script.foundName, readPatchScript(profile, script.bytes), {}};
    if (!episode.reading.readable()) {
      // Every error is told, then one closing line says nothing was written.
      for (const ScriptProblem& found : episode.reading.errors) problem(script.foundName, found);
      error("no list written\n");
      return std::nullopt;
    }
    episode.lists = listsFromScript(episode.reading);
    return episode;
  }

  std::string_view listOf(const EpisodeProfile& profile, SlotTable table) {
    return table == SlotTable::Entries ? profile.entryListFile : profile.nameListFile;
  }

  /// What the lists leave out or hold differently, on standard error.
  void tell(const EpisodeLists& episode) {
    // Everything here is told before the lists are written, so it appears even if a write then
    // fails.
    for (const ScriptProblem& found : episode.reading.leftOut) problem(episode.scriptName, found);
    // What patch loaders make of the script's own lines is told here too, with these.
    for (const ScriptPlace& tab : episode.reading.tabs) {
      problem(episode.scriptName,
              {tab.line, tab.column,
               "a TAB between pieces, read as a blank as its writer meant it; patch loaders "
               "split pieces only at spaces and read this line otherwise"});
    }
    // Each note names the list file of its table and the slot, as in "6NAMES.TXT: level 1's name
    // ...".
    for (const TextNote& note : episode.lists.notes) {
      error(std::string(listOf(*episode.profile, note.table)) + ": " +
            slotName(note.table, note.level) + " " + note.what + "\n");
    }
  }

  /// Whether the lists give back what the script sets: the room they need, and any level
  /// whose text the program's script would show otherwise without a note saying so.
  void tellRoundTrip(const EpisodeLists& episode) {
    const EpisodeProfile& profile = *episode.profile;
    const RoundTrip trip = roundTripOf(profile, episode.reading, episode.lists);
    // When the lists do not fit, the byte counts are told, for example 1172 used of 1167 gives 5
    // over, and differing levels are then not looked at.
    if (!trip.fits) {
      error("the lists written need " + std::to_string(trip.used) + " of " +
            std::to_string(trip.available) + " bytes, " +
            std::to_string(trip.used - trip.available) +
            " over the room: " + std::string(profile.programName) +
            " run on them stops with the namespace notice and writes no complete script\n");
      return;
    }
    for (const DifferingLevel& level : trip.differing) {
      // A differing level that falls within a note's level..lastLevel range on the same table is
      // already explained by that note and is not told again.
      const auto noted = std::find_if(
          episode.lists.notes.begin(), episode.lists.notes.end(), [&](const TextNote& note) {
            return note.table == level.table && note.level <= level.level &&
                   level.level <= note.lastLevel;
          });
      if (noted != episode.lists.notes.end()) continue;
      error(std::string(listOf(profile, level.table)) + ": " + slotName(level.table, level.level) +
            " shows otherwise in the script " + std::string(profile.programName) +
            " writes from the lists\n");
    }
  }

  bool write(std::string_view name, const std::vector<std::string>& lines) {
    CreatedFile created = fileSystem_.createForWriting(name);
    // A creation failure is kept; otherwise the failure is the write's, and only when that is
    // empty is it the close's.
    std::string failure = created.failure;
    if (created.file != nullptr) {
      failure = created.file->write(listData(lines));
      // close is called even after a failed write; its failure is reported only when the write
      // succeeded.
      const std::string closing = created.file->close();
      if (failure.empty()) failure = closing;
    }
    if (failure.empty()) return true;
    // The message uses the name asked for, not the resolved one.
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
  // A fresh ListsProgram serves each call: it holds only references and the line end, so nothing
  // carries over between runs.
  return ListsProgram(fileSystem, console, lineEnd).run(arguments);
}

}  // namespace lvltext
