/*
 * Turns check reports, and what was read from a patch script, into indented JSON text. reportJson
 * builds one object per episode through episodeOf, which uses the small converters above it for
 * byte strings, list summaries, placed texts, warnings and script problems; scriptListsJson does
 * the same for one script reading. Byte strings go out twice, as upper-case hex and in printable
 * form. Values that are absent, empty or zero are written as JSON null rather than left out. The
 * ordered JSON type keeps keys in the order they are set, so the output follows the order of the
 * assignments.
 */
#include "check/report_json.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <tuple>

#include "check/report_text.h"

namespace lvltext {
namespace {

using Json = nlohmann::ordered_json;

// Writes two upper-case hex digits per byte, high nibble first, with no separators; for example,
// the bytes 0x0A 0xFF give "0AFF".
std::string hexOf(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Going through unsigned char keeps bytes above 0x7F from sign-extending, so the shift and
    // mask stay inside the 16-entry table.
    const auto byte = static_cast<unsigned char>(c);
    hex += digits[byte >> 4];
    hex += digits[byte & 0x0F];
  }
  return hex;
}

Json bytesOf(std::string_view bytes) {
  return {{"hex", hexOf(bytes)}, {"text", printable(bytes)}};
}

const char* listName(ListKind list) {
  return list == ListKind::Entries ? "entries" : "names";
}

Json lineOf(const ListLine& line) {
  return {{"list", listName(line.list)}, {"line", line.line}};
}

Json listOf(const ListSummary& list) {
  // foundAs is filled only when the list was present but found under another name; otherwise it is
  // null.
  return {{"file", list.expectedName},
          {"foundAs", list.present && list.foundName != list.expectedName
                          ? Json(printable(list.foundName))
                          : Json(nullptr)},
          {"present", list.present},
          {"lines", list.lineCount},
          {"failure", list.failure.empty() ? Json(nullptr) : Json(printable(list.failure))}};
}

Json textOf(const std::optional<PlacedText>& placed) {
  // A level with no placed text gets null instead of an object.
  if (!placed) return nullptr;
  Json shown = Json::array();
  for (const std::string_view line : gameLines(placed->text)) shown.push_back(printable(line));
  Json text = bytesOf(placed->text);
  text["shown"] = std::move(shown);
  text["takes"] = placed->takes;
  // The key is set to null first, so it is always present even when the text is not shared.
  text["sharesWith"] = nullptr;
  if (placed->sharesWith) {
    text["sharesWith"] = lineOf(*placed->sharesWith);
    text["sharesWith"]["whole"] = placed->sharesWhole;
  }
  return text;
}

const char* kindName(WarningKind kind) {
  switch (kind) {
    case WarningKind::Missing:
      return "missing";
    case WarningKind::Unreadable:
      return "unreadable";
    case WarningKind::ByteOrderMark:
      return "byteOrderMark";
    case WarningKind::CrOnlyLineEnds:
      return "crOnlyLineEnds";
    case WarningKind::ControlBytes:
      return "controlBytes";
    case WarningKind::HighBytes:
      return "highBytes";
    case WarningKind::HashInText:
      return "hashInText";
    case WarningKind::BackslashN:
      return "backslashN";
    case WarningKind::NulInText:
      return "nulInText";
    case WarningKind::LongScriptLine:
      return "longScriptLine";
    case WarningKind::PastNameSlots:
      return "pastNameSlots";
    case WarningKind::EmptyAtEnd:
      return "emptyAtEnd";
  }
  // Reached only for a value outside the enumerators; it gives an empty kind name.
  return "";
}

const char* scriptName(ScriptState state) {
  switch (state) {
    case ScriptState::Missing:
      return "missing";
    case ScriptState::Incomplete:
      return "incomplete";
    case ScriptState::Stale:
      return "stale";
    case ScriptState::Current:
      return "current";
  }
  return "";
}

Json slotTableOf(SlotTable table) {
  if (table == SlotTable::None) return nullptr;
  return table == SlotTable::Entries ? "entries" : "names";
}

// Appends to `into` rather than replacing it, so two lists of problems can share one array; the
// caller chooses the fatal flag for the whole batch.
void scriptProblemsOf(const std::vector<ScriptProblem>& problems, bool fatal, Json& into) {
  for (const ScriptProblem& problem : problems) {
    into.push_back({{"line", problem.line},
                    {"column", problem.column},
                    {"what", problem.what},
                    {"list", slotTableOf(problem.table)},
                    {"level", problem.level == 0 ? Json(nullptr) : Json(problem.level)},
                    {"fatal", fatal}});
  }
}

Json episodeOf(const EpisodeReport& report) {
  const EpisodeProfile& profile = *report.profile;
  Json episode;
  // The episode number is the last character of the extension line read as one decimal digit; for
  // example, a line ending in '6' gives 6.
  episode["episode"] = profile.extLine.back() - '0';
  episode["program"] = std::string(profile.programName);
  episode["lists"] = {{"entries", listOf(report.entries)}, {"names", listOf(report.names)}};
  episode["readFromScript"] = report.readFromScript;
  episode["scriptNamed"] = report.scriptNamed;
  Json scriptNotes = Json::array();
  scriptProblemsOf(report.scriptNotes, false, scriptNotes);
  episode["scriptNotes"] = std::move(scriptNotes);
  episode["room"] = {{"used", report.used}, {"available", report.available}};
  episode["fits"] = report.fits();
  episode["placedAll"] = report.placedAll;
  Json levels = Json::array();
  for (const LevelReport& level : report.levels) {
    levels.push_back(
        {{"level", level.level}, {"entry", textOf(level.entry)}, {"name", textOf(level.name)}});
  }
  episode["levels"] = std::move(levels);
  episode["levelsLeftOut"] = report.levelsLeftOut;
  Json shortenFirst = Json::array();
  for (const ShortenCandidate& candidate : report.shortenFirst) {
    Json alsoAt = Json::array();
    for (const ListLine& line : candidate.alsoAt) alsoAt.push_back(lineOf(line));
    Json shortened = lineOf(candidate.first);
    shortened["frees"] = candidate.frees;
    shortened["alsoAt"] = std::move(alsoAt);
    shortenFirst.push_back(std::move(shortened));
  }
  episode["shortenFirst"] = std::move(shortenFirst);
  Json warnings = Json::array();
  for (const Warning& warning : report.warnings) {
    std::string bytes;
    // A warning's byte pieces are joined into one string, so the JSON shows them as a single hex
    // and text pair.
    for (const std::string& piece : warning.bytes) bytes += piece;
    warnings.push_back(
        {{"kind", kindName(warning.kind)},
         {"list", listName(warning.list)},
         {"line", warning.line == 0 ? Json(nullptr) : Json(warning.line)},
         {"lastLine",
          warning.line == 0 ? Json(nullptr) : Json(std::max(warning.line, warning.lastLine))},
         {"bytes", bytes.empty() ? Json(nullptr) : bytesOf(bytes)},
         {"message", warningMessage(report, warning, ShowingBytes{})}});
  }
  episode["warnings"] = std::move(warnings);
  Json notes = Json::array();
  for (const ListKind list : {ListKind::Entries, ListKind::Names}) {
    const ListSummary& summary = list == ListKind::Entries ? report.entries : report.names;
    // Uses the same test as listOf's foundAs, so every list found under another name also gets a
    // note here.
    if (summary.present && summary.foundName != summary.expectedName) {
      notes.push_back(
          {{"kind", "foundAs"},
           {"list", listName(list)},
           {"message", summary.expectedName + ": read from " + printable(summary.foundName)}});
    }
  }
  episode["notes"] = std::move(notes);
  episode["script"] = scriptName(report.script);
  episode["scriptFoundAs"] = report.scriptFoundName != profile.patchScriptFile
                                 ? Json(printable(report.scriptFoundName))
                                 : Json(nullptr);
  episode["verdict"] = verdictLine(report);
  return episode;
}

}  // namespace

std::string reportJson(const std::vector<EpisodeReport>& reports) {
  Json episodes = Json::array();
  for (const EpisodeReport& report : reports) episodes.push_back(episodeOf(report));
  const Json all = {{"episodes", std::move(episodes)}};
  return all.dump(2, ' ', true) + "\n";
}

namespace {}  // namespace

std::string scriptListsJson(const ScriptReading& reading, const ScriptLists& lists) {
  Json all;
  all["readable"] = reading.readable();
  all["ended"] = reading.ended;
  // Pairs each list's script lines with its slots so both lists go through the same loop; each
  // slot list is indexed by the line index, so it must be at least as long as its line list.
  for (const auto& [name, lines, slots] :
       {std::tuple{"entries", &lists.entryLines, &reading.entries},
        std::tuple{"names", &lists.nameLines, &reading.names}}) {
    Json levels = Json::array();
    for (std::size_t index = 0; index < lines->size(); ++index) {
      Json level = bytesOf((*lines)[index]);
      const auto& slot = (*slots)[index];
      // A level that has no slot gets a null script line.
      level["scriptLine"] = slot ? Json(slot->line) : Json(nullptr);
      levels.push_back(std::move(level));
    }
    all[name] = std::move(levels);
  }
  Json problems = Json::array();
  // Errors come first and are marked fatal, followed by the left-out items, which are not fatal,
  // all in one array.
  scriptProblemsOf(reading.errors, true, problems);
  scriptProblemsOf(reading.leftOut, false, problems);
  all["problems"] = std::move(problems);
  Json notes = Json::array();
  for (const TextNote& note : lists.notes) {
    notes.push_back({{"list", slotTableOf(note.table)},
                     {"level", note.level},
                     {"lastLevel", note.lastLevel},
                     {"what", note.what}});
  }
  all["notes"] = std::move(notes);
  return all.dump(2, ' ', true) + "\n";
}

}  // namespace lvltext
