/*
 * Builds one episode's fit report as JSON from two list readings, by running the episode's
 * generator over those lines in memory and recording where each text is placed. readList turns a
 * file into a ListReading; checkLists feeds the lines back into a MemoryFileSystem, runs a
 * GeneratorRun with a Recorder as its placement observer, and then works out from the recorded
 * offsets how much room the texts take and which text reuses the bytes of another. Warnings and a
 * list of texts to shorten first come from the lines themselves, and reportJson joins the
 * per-episode objects, already serialized, into one document.
 */
#include "web/fit_report_until_merge.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "generator/generator_run.h"
#include "textfiles/memory_file_system.h"
#include "textfiles/text_line_reader.h"

namespace lvltext {
namespace {

// Two upper-case hex digits per byte; the cast to unsigned char keeps 0xFF as "FF" rather than a
// negative value, and the three-byte buffer holds the two digits and snprintf's terminator.
std::string hexOf(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

// Bytes 0x20 to 0x7E appear as they are and every other byte as its hex in angle brackets, so
// "\tA" becomes "<09>A".
std::string printable(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "<" + hexOf(std::string_view(&c, 1)) + ">";
    }
  }
  return shown;
}

// Each line gets an LF after it, the plainest line end TextLineReader takes; no lines give empty
// data.
std::string listData(const std::vector<std::string>& lines) {
  std::string data;
  for (const std::string& line : lines) data.append(line).append("\n");
  return data;
}

// Keeps the placements of each list in the order the run reports them, so the i-th entry lines up
// with the i-th line of that list.
struct Recorder final : PlacementObserver {
  struct Placed {
    std::size_t offset;
    bool isNew;
  };
  std::vector<Placed> entries, names;
  void placed(const LinePlacement& placement) override {
    (placement.list == ListKind::Entries ? entries : names)
        .push_back({placement.offset, placement.isNew});
  }
};

}  // namespace

// present comes from whether the open succeeded; failure is read after the loop, since reading is
// what can set it.
ListReading readList(FileSystem& fileSystem, std::string_view name) {
  ListReading list;
  list.expectedName = name;
  TextLineReader reader(fileSystem);
  reader.open(name);
  list.present = reader.isOpen();
  list.foundName = reader.name();
  while (!reader.atEnd()) list.lines.push_back(reader.readLine());
  list.failure = reader.failure();
  return list;
}

// The lines are written back under the profile's own file names, so the run finds them as it would
// on disk.
EpisodeReport checkLists(const EpisodeProfile& profile, const ListReading& entries,
                         const ListReading& names, const std::optional<std::string>&) {
  MemoryFileSystem files;
  files.files[std::string(profile.entryListFile)] = listData(entries.lines);
  files.files[std::string(profile.nameListFile)] = listData(names.lines);
  Recorder recorder;
  GeneratorRun run(profile, files, {.observer = &recorder, .placeEverything = true});
  run.run();
  closeAllFiles(run.reader(), run.writer());
  // Both figures leave out the reserved prefix, so used and available count only room the level
  // texts can take.
  const std::size_t used = run.levelNamespace().length() - profile.reservedPrefixLength;
  const std::size_t available = profile.namespaceLimit - profile.reservedPrefixLength;

  struct Stored {
    std::size_t offset, end;
    std::string list;
    std::size_t line;
  };
  std::vector<Stored> stored;
  const auto text = [&](const std::string& bytes, const Recorder::Placed& placed,
                        const std::string& list, std::size_t line) {
    nlohmann::json item{{"hex", hexOf(bytes)}, {"text", printable(bytes)}};
    nlohmann::json shown = nlohmann::json::array();
    // Splits the text at each underscore into the pieces shown; "A_B" gives ["A", "B"] and "A_"
    // gives ["A", ""].
    std::size_t start = 0;
    for (;;) {
      const std::size_t underscore = bytes.find('_', start);
      // When no underscore is left, underscore - start is huge and substr stops at the end of the
      // text, giving the last piece.
      shown.push_back(printable(std::string_view(bytes).substr(start, underscore - start)));
      if (underscore == std::string::npos) break;
      start = underscore + 1;
    }
    item["shown"] = shown;
    // A text that got new room takes its bytes plus one; a text placed in room already taken costs
    // nothing.
    item["takes"] = placed.isNew ? bytes.size() + 1 : 0;
    item["sharesWith"] = nullptr;
    if (placed.isNew) {
      // Only texts with new room are stored as spans, so a later reused text can be matched to the
      // one whose bytes it sits in.
      stored.push_back({placed.offset, placed.offset + bytes.size() + 1, list, line});
    } else {
      for (const Stored& s : stored) {
        // A text "ABC" stored at offset 10 spans 10 to 14; "BC" placed at 11 falls in it, with
        // whole false since 11 differs from 10, while another "ABC" at 10 ends at 14 too and gets
        // whole true.
        if (placed.offset >= s.offset && placed.offset < s.end) {
          item["sharesWith"] = {
              {"list", s.list},
              {"line", s.line},
              {"whole", placed.offset == s.offset && placed.offset + bytes.size() + 1 == s.end}};
          break;
        }
      }
    }
    return item;
  };
  nlohmann::json levels = nlohmann::json::array();
  // Levels run to the longer list; a level past the end of the other list gets null for that text.
  const std::size_t count = std::max(entries.lines.size(), names.lines.size());
  std::vector<nlohmann::json> entryTexts, nameTexts;
  // The i-th recorded placement is paired with the i-th line, so both lists must be placed in line
  // order.
  for (std::size_t i = 0; i < recorder.entries.size(); ++i) {
    entryTexts.push_back(text(entries.lines[i], recorder.entries[i], "entries", i + 1));
  }
  for (std::size_t i = 0; i < recorder.names.size(); ++i) {
    nameTexts.push_back(text(names.lines[i], recorder.names[i], "names", i + 1));
  }
  for (std::size_t i = 0; i < count; ++i) {
    levels.push_back({{"level", i + 1},
                      {"entry", i < entryTexts.size() ? entryTexts[i] : nlohmann::json()},
                      {"name", i < nameTexts.size() ? nameTexts[i] : nlohmann::json()}});
  }
  nlohmann::json warnings = nlohmann::json::array();
  const auto scan = [&](const ListReading& list, const std::string& kind) {
    for (std::size_t i = 0; i < list.lines.size(); ++i) {
      const std::string& line = list.lines[i];
      if (i == 0 && line.starts_with("\xEF\xBB\xBF")) {
        warnings.push_back({{"kind", "byteOrderMark"},
                            {"list", kind},
                            {"line", 1},
                            {"lastLine", nullptr},
                            {"bytes", {{"hex", "EFBBBF"}, {"text", "<EF><BB><BF>"}}},
                            {"message", "The list starts with a byte order mark."}});
      }
      if (std::any_of(line.begin(), line.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        warnings.push_back({{"kind", "highBytes"},
                            {"list", kind},
                            {"line", i + 1},
                            {"lastLine", nullptr},
                            {"bytes", nullptr},
                            {"message", "Bytes 0x80 and above show as other glyphs."}});
      }
      // On the first name at or past the slot count one warning covers the rest, with lastLine as
      // the list's length; the break also ends the byte order mark and high byte checks for that
      // list.
      if (kind == "names" && i >= nameSlotCount(profile)) {
        warnings.push_back({{"kind", "pastNameSlots"},
                            {"list", kind},
                            {"line", i + 1},
                            {"lastLine", list.lines.size()},
                            {"bytes", nullptr},
                            {"message", "Names past the 25th are ignored."}});
        break;
      }
    }
  };
  scan(entries, "entries");
  scan(names, "names");
  nlohmann::json shorten = nlohmann::json::array();
  // Candidates are only gathered when the texts do not fit, and only texts with new room can free
  // any.
  if (used > available) {
    std::vector<std::pair<std::size_t, nlohmann::json>> candidates;
    for (std::size_t i = 0; i < entryTexts.size(); ++i) {
      const std::size_t takes = entryTexts[i]["takes"];
      if (takes > 0) candidates.push_back({takes, {{"list", "entries"}, {"line", i + 1}}});
    }
    for (std::size_t i = 0; i < nameTexts.size(); ++i) {
      const std::size_t takes = nameTexts[i]["takes"];
      if (takes > 0) candidates.push_back({takes, {{"list", "names"}, {"line", i + 1}}});
    }
    // Largest first; stable_sort keeps ties in the order added, entries before names and by line,
    // so takes 12, 30, 12 come out as 30 and then the two 12s in their first order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < candidates.size() && i < 5; ++i) {
      nlohmann::json item = candidates[i].second;
      item["frees"] = candidates[i].first;
      item["alsoAt"] = nlohmann::json::array();
      shorten.push_back(item);
    }
  }
  const bool fits = used <= available;
  const auto listJson = [](const ListReading& list) {
    return nlohmann::json{
        {"file", list.expectedName},
        {"foundAs",
         list.foundName == list.expectedName ? nlohmann::json() : nlohmann::json(list.foundName)},
        {"present", list.present},
        {"lines", list.lines.size()},
        {"failure", list.failure.empty() ? nlohmann::json() : nlohmann::json(list.failure)}};
  };
  const nlohmann::json episode{
      {"episode", profile.programName == "lvltext6" ? 6 : 5},
      {"program", profile.programName},
      {"lists", {{"entries", listJson(entries)}, {"names", listJson(names)}}},
      {"room", {{"used", used}, {"available", available}}},
      {"fits", fits},
      {"placedAll", true},
      {"levels", levels},
      {"levelsLeftOut", 0},
      {"shortenFirst", shorten},
      {"warnings", warnings},
      {"notes", nlohmann::json::array()},
      {"script", "missing"},
      {"verdict", fits ? "The texts fit." : "The texts do not fit."}};
  // dump(-1, ' ', true) gives one compact line and escapes every byte outside ASCII, so the report
  // is plain ASCII text.
  return {episode.dump(-1, ' ', true)};
}

std::string reportJson(const std::vector<EpisodeReport>& episodes) {
  // The episode reports are already JSON text, so they are joined with commas rather than parsed
  // again.
  std::string json = "{\"episodes\":[";
  for (std::size_t i = 0; i < episodes.size(); ++i) {
    if (i > 0) json += ",";
    json += episodes[i].json;
  }
  return json + "]}";
}

}  // namespace lvltext
