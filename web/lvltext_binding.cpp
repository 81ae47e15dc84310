// What the page calls: the programs' own reading, placement, check and script writing, over
// files held in memory. Bytes cross to JavaScript as Uint8Array both ways; only JSON (ASCII)
// and file names cross as strings.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <optional>
#include <string>
#include <vector>

#include "check/fit_report.h"
#include "check/report_json.h"
#include "generator/episode_profile.h"
#include "generator/patch_script_reader.h"
#include "generator/script_lists.h"
#include "generator/script_warning_levels.h"
#include "generator/splice_program.h"
#include "textfiles/list_data.h"
#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

using emscripten::val;

const EpisodeProfile& profileOf(int episode) {
  return episode == 5 ? episodeProfile5 : episodeProfile6;
}

val bytesToJs(std::string_view bytes) {
  // A view into the module's memory, copied before anything can move that memory.
  return val(emscripten::typed_memory_view(bytes.size(),
                                           reinterpret_cast<const unsigned char*>(bytes.data())))
      .call<val>("slice");
}

/// The lines of a list as the programs read it from a file of these bytes.
val readListBytes(const std::string& bytes) {
  MemoryFileSystem files;
  files.files["list"] = bytes;
  const ListReading reading = readList(files, "list");
  val lines = val::array();
  for (const std::string& line : reading.lines) lines.call<void>("push", bytesToJs(line));
  val result = val::object();
  result.set("lines", lines);
  result.set("failure", reading.failure);
  return result;
}

/// The file among `names` that the episode's program would read as the list called `wanted`,
/// or an empty string when none would be.
std::string findListName(const val& fileNames, const std::string& wanted) {
  const std::vector<std::string> names = emscripten::vecFromJSArray<std::string>(fileNames);
  std::string found = nameInAnyCase(wanted, names);
  for (const std::string& name : names) {
    if (name == found) return found;
  }
  return {};
}

/// The list called `name` as a program reads it from the file the page saves for these lines.
ListReading listReading(std::string_view name, const std::string& lines) {
  return listOfLines(name, splitLines(lines));
}

/// The check's report of the episode for these lines, as JSON.
std::string reportFor(int episode, const std::string& entryLines, const std::string& nameLines) {
  const EpisodeProfile& profile = profileOf(episode);
  return reportJson({checkLists(profile, listReading(profile.entryListFile, entryLines),
                                listReading(profile.nameListFile, nameLines), std::nullopt)});
}

/// The room figures of the episode for these lines ({ used, available }), as the check's report
/// gives them: for showing a change's figure before the whole report is in.
val roomFor(int episode, const std::string& entryLines, const std::string& nameLines) {
  const EpisodeProfile& profile = profileOf(episode);
  const RoomFigures room = roomOf(profile, listReading(profile.entryListFile, entryLines),
                                  listReading(profile.nameListFile, nameLines));
  val result = val::object();
  result.set("used", room.used);
  result.set("available", room.available);
  return result;
}

/// The patch script the episode's program writes from these lines, or null when its run does
/// not complete: an incomplete script is never offered.
val scriptFor(int episode, const std::string& entryLines, const std::string& nameLines) {
  const EpisodeProfile& profile = profileOf(episode);
  const ProgramScript program =
      programScript(profile, listReading(profile.entryListFile, entryLines),
                    listReading(profile.nameListFile, nameLines));
  if (program.outcome != RunOutcome::Completed) return val::null();
  return bytesToJs(program.script);
}

/// The list file for these lines, as the page saves it.
val listFileFor(const std::string& lines) {
  return bytesToJs(listData(splitLines(lines)));
}

/// The levels of a patch script of these bytes, as JSON (scriptListsJson): the lists that
/// lvltext-lists would write from it, what could not be taken, and the warnings on its own
/// lines that lvltext-check --script gives, with line and column.
std::string readScriptFor(const std::string& bytes, int episode) {
  const EpisodeProfile& profile = profileOf(episode);
  const ScriptReading reading = readPatchScript(profile, bytes);
  const ScriptLists lists = listsFromScript(reading);
  return scriptListsJson(reading, lists, scriptWarningsByLevel(profile, bytes, reading, lists));
}

/// The patch script `scriptName` of these bytes with the level texts of these lines written
/// into it in place of its own, by the code of lvltext6 --into: an object with `script` (the
/// new bytes) and `keptLines` (its other lines, kept byte for byte), or `script` null and
/// `problems`, each a message naming the script's line where it concerns one.
val scriptIntoFor(const std::string& bytes, int episode, const std::string& entryLines,
                  const std::string& nameLines, const std::string& scriptName) {
  const EpisodeProfile& profile = profileOf(episode);
  MemoryFileSystem lists;
  lists.files[std::string(profile.entryListFile)] = listData(splitLines(entryLines));
  lists.files[std::string(profile.nameListFile)] = listData(splitLines(nameLines));
  const ScriptWithTexts made = scriptWithTexts(profile, lists, scriptName, bytes);
  val result = val::object();
  val problems = val::array();
  for (const std::string& problem : made.lineProblems) problems.call<void>("push", problem);
  if (!made.failure.empty()) problems.call<void>("push", made.failure);
  result.set("script", made.script ? bytesToJs(*made.script) : val::null());
  result.set("keptLines", made.keptLines);
  result.set("problems", problems);
  return result;
}

val profileFor(int episode) {
  const EpisodeProfile& profile = profileOf(episode);
  val result = val::object();
  result.set("episode", episode == 5 ? 5 : 6);
  result.set("program", std::string(profile.programName));
  result.set("entryListFile", std::string(profile.entryListFile));
  result.set("nameListFile", std::string(profile.nameListFile));
  result.set("patchScriptFile", std::string(profile.patchScriptFile));
  result.set("nameSlots", nameSlotCount(profile));
  return result;
}

}  // namespace
}  // namespace lvltext

EMSCRIPTEN_BINDINGS(lvltext) {
  emscripten::function("readList", &lvltext::readListBytes);
  emscripten::function("findListName", &lvltext::findListName);
  emscripten::function("report", &lvltext::reportFor);
  emscripten::function("room", &lvltext::roomFor);
  emscripten::function("script", &lvltext::scriptFor);
  emscripten::function("listFile", &lvltext::listFileFor);
  emscripten::function("profile", &lvltext::profileFor);
  emscripten::function("readScript", &lvltext::readScriptFor);
  emscripten::function("scriptInto", &lvltext::scriptIntoFor);
}
