#include "check/fit_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "console/character_width.h"
#include "generator/generator_run.h"
#include "textfiles/memory_file_system.h"
#include "textfiles/text_line_reader.h"

namespace lvltext {
namespace {

constexpr std::size_t barWidth = 40;
constexpr std::size_t shortenSuggestions = 5;
constexpr std::size_t longestShownLine = 100;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

std::string hexByte(unsigned char byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

/// The bytes as they can be shown on any terminal: printable ASCII as it is, every other byte
/// as <XX>.
std::string printable(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown.append("<").append(hexByte(byte)).append(">");
    }
  }
  return shown;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string lineRange(std::size_t first, std::size_t last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

/// A list read as the program reads it, and where it was found.
struct ListLines {
  std::string expectedName;
  std::string foundName;
  bool present = false;
  std::vector<std::string> lines;
  std::string failure;
};

ListLines readList(FileSystem& fileSystem, std::string_view name) {
  ListLines list;
  list.expectedName = name;
  TextLineReader reader(fileSystem);
  reader.open(name);
  list.present = reader.isOpen();
  list.foundName = reader.name();
  while (!reader.atEnd()) list.lines.push_back(reader.readLine());
  list.failure = reader.failure();
  return list;
}

/// The placement of each line, as a run that places everything gives it.
class PlacementRecorder final : public PlacementObserver {
 public:
  struct Placed {
    std::size_t offset;
    bool isNew;
    std::size_t length;
  };
  std::vector<Placed> entries;
  std::vector<Placed> names;

  void placed(const LinePlacement& placement) override {
    (placement.list == ListKind::Entries ? entries : names)
        .push_back({placement.offset, placement.isNew, placement.text.size()});
  }
};

/// Places every text of the lists with the program's own run. Returns the bytes the stored
/// texts take after the reserved part.
std::size_t placeEverything(const EpisodeProfile& profile, FileSystem& fileSystem,
                            PlacementRecorder& recorder) {
  GeneratorRun run(profile, fileSystem, {.observer = &recorder, .placeEverything = true});
  run.run();
  closeAllFiles(run.reader(), run.writer());
  return run.levelNamespace().length() - profile.reservedPrefixLength;
}

/// The lists' lines as list data again: the same lines for the program.
MemoryFileSystem listsInMemory(const EpisodeProfile& profile,
                               const std::vector<std::string>& entries,
                               const std::vector<std::string>& names) {
  MemoryFileSystem fileSystem;
  const auto join = [](const std::vector<std::string>& lines) {
    std::string data;
    for (const std::string& line : lines) data.append(line).append("\n");
    return data;
  };
  fileSystem.files[std::string(profile.entryListFile)] = join(entries);
  fileSystem.files[std::string(profile.nameListFile)] = join(names);
  return fileSystem;
}

/// Reads from the real file system; the patch script goes to memory.
class ScriptInMemory final : public FileSystem {
 public:
  explicit ScriptInMemory(FileSystem& files) : files_(files) {}
  std::string script;

  std::string resolveName(std::string_view name) override { return files_.resolveName(name); }
  std::unique_ptr<InputFile> openForReading(std::string_view name) override {
    return files_.openForReading(name);
  }
  CreatedFile createForWriting(std::string_view) override {
    struct Output final : OutputFile {
      explicit Output(std::string& bytes) : bytes_(bytes) {}
      std::string write(std::string_view bytes) override {
        bytes_.append(bytes);
        return {};
      }
      std::string close() override { return {}; }
      std::string& bytes_;
    };
    script.clear();
    return {std::make_unique<Output>(script), {}};
  }

 private:
  FileSystem& files_;
};

/// What the episode's program itself would do now: its outcome and its script's bytes.
struct ProgramRun {
  RunOutcome outcome;
  std::string script;
  std::string failure;
};

ProgramRun runTheProgram(const EpisodeProfile& profile, FileSystem& fileSystem) {
  ScriptInMemory files(fileSystem);
  GeneratorRun run(profile, files);
  const RunOutcome outcome = run.run();
  closeAllFiles(run.reader(), run.writer());
  return {outcome, files.script,
          outcome == RunOutcome::ListUnreadable
              ? run.reader().name() + ": " + run.reader().failure()
              : std::string()};
}

std::string controlName(unsigned char byte) {
  switch (byte) {
    case 0x00:
      return "NUL <00>";
    case 0x09:
      return "TAB <09>";
    case 0x0D:
      return "CR <0D>";
    default:
      return std::string("<").append(hexByte(byte)).append(">");
  }
}

/// Bytes of a line that the game shows otherwise than an editor does.
void warnAboutBytes(const std::string& where, std::string_view line,
                    std::vector<std::string>& warnings) {
  std::vector<std::string> controls;
  std::vector<std::string> high;
  for (std::size_t i = 0; i < line.size();) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte == 0x7F) {
      const std::string name = controlName(byte);
      if (std::find(controls.begin(), controls.end(), name) == controls.end()) {
        controls.push_back(name);
      }
      ++i;
      continue;
    }
    if (byte < 0x80) {
      ++i;
      continue;
    }
    // The longest well-formed UTF-8 sequence that starts here, if any.
    std::size_t length = 0;
    char32_t codePoint = 0;
    for (std::size_t candidate = 2; candidate <= 4 && i + candidate <= line.size(); ++candidate) {
      if (decodeUtf8(line.substr(i, candidate), codePoint)) {
        length = candidate;
        break;
      }
    }
    if (length > 0) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
      high.push_back(printable(line.substr(i, length)) + " (UTF-8 for " + name + ")");
      i += length;
    } else {
      high.push_back(printable(line.substr(i, 1)));
      ++i;
    }
  }
  if (!controls.empty()) {
    std::string joined;
    for (const std::string& control : controls) joined += (joined.empty() ? "" : ", ") + control;
    warnings.push_back(where + ": control bytes inside the line: " + joined);
  }
  if (!high.empty()) {
    std::string joined;
    for (const std::string& bytes : high) joined += (joined.empty() ? "" : ", ") + bytes;
    warnings.push_back(where + ": bytes 80 and above, which the game's DOS font shows as " +
                       "other characters: " + joined);
  }
}

void warnAboutList(const ListLines& list, std::size_t slots, std::vector<std::string>& warnings) {
  const std::string& name = list.expectedName;
  if (!list.present) {
    warnings.push_back(name + ": missing, read as an empty list");
    return;
  }
  if (list.foundName != list.expectedName) {
    warnings.push_back(name + ": found as " + printable(list.foundName));
  }
  if (!list.failure.empty()) {
    warnings.push_back(name + ": cannot be read: " + list.failure);
  }
  if (!list.lines.empty() && list.lines.front().starts_with(byteOrderMark)) {
    warnings.push_back(name + " line 1: starts with a byte order mark <EF><BB><BF>, which the " +
                       "game shows; save the list without one");
  }
  if (list.lines.size() == 1 && list.lines.front().find('\r') != std::string::npos) {
    warnings.push_back(name + ": its lines end with CR alone, so the whole list is read as " +
                       "one line; save it with LF or CR LF line ends");
  }
  for (std::size_t i = 0; i < list.lines.size() && i < slots; ++i) {
    std::string_view line = list.lines[i];
    if (i == 0 && line.starts_with(byteOrderMark)) line.remove_prefix(byteOrderMark.size());
    warnAboutBytes(name + " line " + std::to_string(i + 1), line, warnings);
  }
  if (list.lines.size() > slots) {
    warnings.push_back(name + " " + lineRange(slots + 1, list.lines.size()) + ": past the " +
                       std::to_string(slots) + "th name, not read (the game has " +
                       std::to_string(slots) + " name slots)");
  }
  const std::size_t used = std::min(list.lines.size(), slots);
  std::size_t firstEmpty = used;
  while (firstEmpty > 0 && list.lines[firstEmpty - 1].empty()) --firstEmpty;
  if (firstEmpty < used) {
    warnings.push_back(name + " " + lineRange(firstEmpty + 1, used) +
                       ": empty at the end of the list; each takes a level slot");
  }
}

/// "the end of level 3's entry" for a reused placement: the stored text whose bytes it shares.
std::string sharedWith(const PlacementRecorder& recorder, std::size_t offset, std::size_t length) {
  for (const bool names : {false, true}) {
    const auto& placements = names ? recorder.names : recorder.entries;
    for (std::size_t slot = 0; slot < placements.size(); ++slot) {
      const auto& stored = placements[slot];
      if (!stored.isNew || offset < stored.offset || offset > stored.offset + stored.length) {
        continue;
      }
      const std::string text =
          "level " + std::to_string(slot + 1) + "'s " + (names ? "name" : "entry text");
      return offset == stored.offset && length == stored.length ? "the same as " + text
                                                                : "the end of " + text;
    }
  }
  return "a stored text";
}

/// A text as the game shows it: its lines (a "_" breaks them), each quoted; a very long one cut
/// short.
std::vector<std::string> shownLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t underscore = text.find('_', start);
    const std::string_view line = text.substr(start, underscore - start);
    std::string quoted = "\"";
    quoted.append(printable(line.substr(0, longestShownLine))).append("\"");
    if (line.size() > longestShownLine) quoted += "...";
    lines.push_back(std::move(quoted));
    if (underscore == std::string_view::npos) return lines;
    start = underscore + 1;
  }
}

std::string bar(std::size_t used, std::size_t room) {
  const std::size_t filled = std::min(barWidth, room == 0 ? barWidth : used * barWidth / room);
  std::string shown = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]";
  shown += " " + std::to_string(room == 0 ? 100 : used * 100 / room) + "%";
  return shown;
}

}  // namespace

EpisodeCheck checkEpisode(const EpisodeProfile& profile, FileSystem& fileSystem) {
  const ListLines entries = readList(fileSystem, profile.entryListFile);
  const ListLines names = readList(fileSystem, profile.nameListFile);
  const std::size_t nameSlots = nameSlotCount(profile);
  const std::size_t room = profile.namespaceLimit - profile.reservedPrefixLength;

  PlacementRecorder recorder;
  const std::size_t used = placeEverything(profile, fileSystem, recorder);
  const ProgramRun programRun = runTheProgram(profile, fileSystem);

  EpisodeCheck check;
  check.fits = programRun.outcome == RunOutcome::Completed;
  std::string& out = check.report;
  out += "Episode " + std::string(1, profile.extLine.back()) + " (" +
         std::string(profile.programName) + ")\n";
  out += "Room: " + std::to_string(used) + " of " + std::to_string(room) + " bytes used, ";
  out += used <= room ? std::to_string(room - used) + " left\n"
                      : std::to_string(used - room) + " over\n";
  out += bar(used, room) + "\n";

  const std::size_t levels = std::max(recorder.entries.size(), recorder.names.size());
  for (std::size_t level = 0; level < levels; ++level) {
    out += "Level " + std::to_string(level + 1) + "\n";
    for (const bool isName : {false, true}) {
      const auto& placements = isName ? recorder.names : recorder.entries;
      if (level >= placements.size()) continue;
      const auto& placed = placements[level];
      const std::string& text = (isName ? names : entries).lines[level];
      const std::vector<std::string> lines = shownLines(text);
      const std::string label = isName ? "  name  " : "  entry ";
      out += label + lines.front() + " ";
      out += placed.isNew ? plural(text.size() + 1, "byte", "bytes")
                          : "0 bytes, " + sharedWith(recorder, placed.offset, text.size());
      out += "\n";
      for (std::size_t i = 1; i < lines.size(); ++i) out += "        " + lines[i] + "\n";
    }
  }

  if (used > room) {
    // Which texts free the most if removed, worked out by placing the lists without each.
    struct Candidate {
      bool isName;
      std::size_t slot;
      std::size_t ownBytes;
    };
    std::vector<Candidate> candidates;
    for (const bool isName : {false, true}) {
      const auto& placements = isName ? recorder.names : recorder.entries;
      for (std::size_t slot = 0; slot < placements.size(); ++slot) {
        if (placements[slot].isNew) {
          candidates.push_back({isName, slot, placements[slot].length + 1});
        }
      }
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.ownBytes > b.ownBytes; });
    if (candidates.size() > shortenSuggestions) candidates.resize(shortenSuggestions);
    out += "Over by " + plural(used - room, "byte", "bytes") + ". Shorten first:\n";
    for (const Candidate& candidate : candidates) {
      std::vector<std::string> entryLines = entries.lines;
      std::vector<std::string> nameLines = names.lines;
      auto& lines = candidate.isName ? nameLines : entryLines;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(candidate.slot));
      MemoryFileSystem without = listsInMemory(profile, entryLines, nameLines);
      PlacementRecorder ignored;
      const std::size_t usedWithout = placeEverything(profile, without, ignored);
      out += "  level " + std::to_string(candidate.slot + 1) + "'s " +
             (candidate.isName ? "name" : "entry text") + ": frees " +
             plural(used - usedWithout, "byte", "bytes") + " if removed\n";
    }
  }

  std::vector<std::string> warnings;
  warnAboutList(entries, entries.lines.size(), warnings);
  warnAboutList(names, nameSlots, warnings);
  if (!warnings.empty()) {
    out += "Warnings\n";
    for (const std::string& warning : warnings) out += "  " + warning + "\n";
  }

  const std::string scriptName = fileSystem.resolveName(profile.patchScriptFile);
  std::string shownScriptName(profile.patchScriptFile);
  if (scriptName != profile.patchScriptFile)
    shownScriptName += " (found as " + printable(scriptName) + ")";
  std::optional<std::string> script;
  if (auto file = fileSystem.openForReading(scriptName)) {
    std::string bytes;
    std::string failure;
    char block[65536];
    while (const std::size_t count = file->read(block, sizeof block, failure)) {
      bytes.append(block, count);
    }
    if (failure.empty()) script = std::move(bytes);
  }
  const std::string program(profile.programName);
  if (!script) {
    out += shownScriptName + ": not there; " + program + " writes it\n";
  } else if (!script->ends_with("%end\r\n")) {
    out += shownScriptName + ": incomplete (no %end at its end); do not apply it\n";
  } else if (*script != programRun.script) {
    out += shownScriptName + ": complete, but not what " + program +
           " would write now from these lists; run " + program + " again\n";
  } else {
    out += shownScriptName + ": complete, and what " + program + " would write now\n";
  }

  if (!programRun.failure.empty()) {
    out += program + " cannot read " + printable(programRun.failure) + "\n";
  } else if (check.fits) {
    out += "The texts fit: " + program + " writes a complete patch script.\n";
  } else {
    out += "The texts do not fit: " + program +
           " would stop with the namespace notice and an incomplete script.\n";
  }
  return check;
}

int runCheck(const std::vector<std::string>& arguments, FileSystem& fileSystem, Console& console,
             std::string_view lineEnd) {
  const auto withLineEnds = [&](std::string_view text) {
    std::string converted;
    for (const char c : text) {
      if (c == '\n') {
        converted += lineEnd;
      } else {
        converted += c;
      }
    }
    return converted;
  };
  const std::string usage =
      "usage: lvltext-check [6|5]...\n"
      "Checks how the texts of 6ENTER.TXT and 6NAMES.TXT (episode 6) or 5ENTER.TXT and\n"
      "5NAMES.TXT (episode 5) in the current folder fit the game. Without an episode, checks\n"
      "each whose lists are there. Writes no file.\n";
  std::vector<const EpisodeProfile*> episodes;
  for (const std::string& argument : arguments) {
    if (argument == "--help") {
      console.writeOutput(withLineEnds(usage +
                                       "Exit status: 0 when the texts fit, 1 when they do not, "
                                       "2 for a usage error.\n"));
      return 0;
    }
    if (argument == "--version") {
      console.writeOutput(withLineEnds("lvltext-check " LVLTEXT_VERSION "\n"));
      return 0;
    }
    const EpisodeProfile* profile = argument == "6"   ? &episodeProfile6
                                    : argument == "5" ? &episodeProfile5
                                                      : nullptr;
    if (profile == nullptr) {
      console.writeError(
          withLineEnds("lvltext-check: unknown argument " + printable(argument) + "\n" + usage));
      return 2;
    }
    if (std::find(episodes.begin(), episodes.end(), profile) == episodes.end()) {
      episodes.push_back(profile);
    }
  }
  if (arguments.empty()) {
    for (const EpisodeProfile* profile : {&episodeProfile6, &episodeProfile5}) {
      const auto there = [&](std::string_view name) {
        return fileSystem.openForReading(fileSystem.resolveName(name)) != nullptr;
      };
      if (there(profile->entryListFile) || there(profile->nameListFile)) {
        episodes.push_back(profile);
      }
    }
    if (episodes.empty()) {
      console.writeError(withLineEnds(
          "lvltext-check: no lists here (6ENTER.TXT, 6NAMES.TXT, 5ENTER.TXT, 5NAMES.TXT)\n" +
          usage));
      return 2;
    }
  }
  std::string report;
  bool allFit = true;
  for (const EpisodeProfile* profile : episodes) {
    const EpisodeCheck check = checkEpisode(*profile, fileSystem);
    if (!report.empty()) report += "\n";
    report += check.report;
    allFit = allFit && check.fits;
  }
  console.writeOutput(withLineEnds(report));
  return allFit ? 0 : 1;
}

}  // namespace lvltext
