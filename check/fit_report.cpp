#include "check/fit_report.h"

#include <algorithm>
#include <map>

#include "console/character_width.h"
#include "generator/address_texts.h"
#include "generator/patch_script_reader.h"
#include "generator/script_lists.h"
#include "generator/text_placement.h"
#include "textfiles/list_data.h"
#include "textfiles/memory_file_system.h"
#include "textfiles/text_line_reader.h"

namespace lvltext {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t shortenSuggestions = 5;
// Past this many candidates a list is long: at most `triedInALongList` of them are placed
// without, in the order of their own bytes.
constexpr std::size_t candidatesAllTried = 64;
constexpr std::size_t triedInALongList = 16;

/// Hands out the files of another file system and keeps every byte read from them.
class RecordingFileSystem final : public FileSystem {
 public:
  explicit RecordingFileSystem(FileSystem& files, std::string& bytes)
      : files_(files), bytes_(bytes) {}

  std::string resolveName(std::string_view name) override { return files_.resolveName(name); }
  std::unique_ptr<InputFile> openForReading(std::string_view name) override {
    struct Recorded final : InputFile {
      Recorded(std::unique_ptr<InputFile> file, std::string& bytes)
          : file_(std::move(file)), bytes_(bytes) {}
      std::size_t read(char* buffer, std::size_t size, std::string& failure) override {
        const std::size_t count = file_->read(buffer, size, failure);
        bytes_.append(buffer, count);
        return count;
      }
      std::unique_ptr<InputFile> file_;
      std::string& bytes_;
    };
    auto file = files_.openForReading(name);
    if (file == nullptr) return nullptr;
    return std::make_unique<Recorded>(std::move(file), bytes_);
  }
  CreatedFile createForWriting(std::string_view) override { return {nullptr, "read only"}; }

 private:
  FileSystem& files_;
  std::string& bytes_;
};

/// The episode's lists as they were read, with the same bytes and the same failure at the same
/// place, for the program's own run; its script goes to memory.
class ReplayFileSystem final : public FileSystem {
 public:
  ReplayFileSystem(const EpisodeProfile& profile, const ListReading& entries,
                   const ListReading& names)
      : profile_(profile), entries_(entries), names_(names) {}

  std::string resolveName(std::string_view name) override { return std::string(name); }
  std::unique_ptr<InputFile> openForReading(std::string_view name) override {
    struct Replayed final : InputFile {
      explicit Replayed(const ListReading& list) : list_(list) {}
      std::size_t read(char* buffer, std::size_t size, std::string& failure) override {
        const std::size_t count = std::min(size, list_.bytes.size() - position_);
        std::copy_n(list_.bytes.data() + position_, count, buffer);
        position_ += count;
        if (count == 0) failure = list_.failure;
        return count;
      }
      const ListReading& list_;
      std::size_t position_ = 0;
    };
    const ListReading* list = name == profile_.entryListFile  ? &entries_
                              : name == profile_.nameListFile ? &names_
                                                              : nullptr;
    if (list == nullptr || !list->present) return nullptr;
    return std::make_unique<Replayed>(*list);
  }
  CreatedFile createForWriting(std::string_view name) override {
    return written_.createForWriting(name);
  }
  /// The bytes written to the file called `name`.
  const std::string& written(std::string_view name) { return written_.files[std::string(name)]; }

 private:
  const EpisodeProfile& profile_;
  const ListReading& entries_;
  const ListReading& names_;
  MemoryFileSystem written_;
};

ListSummary summaryOf(const ListReading& list) {
  return {list.expectedName, list.foundName, list.present, list.lines.size(), list.failure};
}

/// Where each line of the two lists went, placing every text as the program would, past the
/// room and the address window, until `placingLimit` is passed.
struct Placed {
  struct Line {
    std::size_t offset;
    bool isNew;
  };
  std::vector<Line> entries;
  std::vector<Line> names;
  std::size_t used = 0;
  bool placedAll = true;
};

/// The lines each list gives the program: every entry, names up to the slots.
std::size_t linesUsed(const EpisodeProfile& profile, ListKind list, const ListReading& reading) {
  return list == ListKind::Entries
             ? reading.lines.size()
             : std::min<std::size_t>(reading.lines.size(), nameSlotCount(profile));
}

/// Places the lists' texts, leaving out the lines in `without` (in list order); records
/// placements when asked.
Placed placeLines(const EpisodeProfile& profile, const ListReading& entries,
                  const ListReading& names, const std::vector<ListLine>& without, bool record) {
  Placed placed;
  // Lists far past the room are placed too, up to `placingLimit`: with an index.
  TextPlacement placement(profile.reservedPrefixLength, true);
  std::string text;
  auto nextLeftOut = without.begin();
  for (const ListKind list : {ListKind::Entries, ListKind::Names}) {
    const ListReading& reading = list == ListKind::Entries ? entries : names;
    auto& lines = list == ListKind::Entries ? placed.entries : placed.names;
    const std::size_t count = linesUsed(profile, list, reading);
    for (std::size_t i = 0; i < count; ++i) {
      if (placement.levelNamespace().length() - profile.reservedPrefixLength > placingLimit) {
        placed.placedAll = false;
        break;
      }
      if (nextLeftOut != without.end() && *nextLeftOut == ListLine{list, i + 1}) {
        ++nextLeftOut;
        continue;
      }
      text = reading.lines[i];
      const TextPlace place = placement.place(text);
      if (record) lines.push_back({place.offset, place.isNew});
    }
  }
  placed.used = placement.levelNamespace().length() - profile.reservedPrefixLength;
  return placed;
}

/// For one placed line: the line whose stored text it points into (itself when it stored its
/// text), and whether it is that text whole. No line for a text found in the reserved part.
struct Holder {
  std::optional<ListLine> line;
  bool whole = true;
  /// Whether that stored text holds a NUL byte.
  bool holdsNul = false;
};

/// The holder of every placed line, by list and line.
struct Holders {
  std::vector<Holder> entries;
  std::vector<Holder> names;
  const std::vector<Holder>& of(ListKind list) const {
    return list == ListKind::Entries ? entries : names;
  }
};

Holders holdersOf(const Placed& placed, const ListReading& entries, const ListReading& names) {
  // The stored text a reused one shares is looked up by its offset: the lines stored new, in
  // order of their offsets (which is the order they were stored in).
  std::map<std::size_t, Holder> storedAt;
  for (const ListKind list : {ListKind::Entries, ListKind::Names}) {
    const auto& lines = list == ListKind::Entries ? placed.entries : placed.names;
    const ListReading& reading = list == ListKind::Entries ? entries : names;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!lines[i].isNew) continue;
      storedAt.emplace(lines[i].offset, Holder{ListLine{list, i + 1}, true,
                                               reading.lines[i].find('\0') != std::string::npos});
    }
  }
  Holders holders;
  for (const ListKind list : {ListKind::Entries, ListKind::Names}) {
    const auto& lines = list == ListKind::Entries ? placed.entries : placed.names;
    const ListReading& reading = list == ListKind::Entries ? entries : names;
    auto& found = list == ListKind::Entries ? holders.entries : holders.names;
    found.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The stored text that holds the offset: the last stored at or before it.
      auto holder = storedAt.upper_bound(lines[i].offset);
      if (holder == storedAt.begin()) {
        found.push_back({std::nullopt, false, false});
        continue;
      }
      --holder;
      Holder shared = holder->second;
      const std::string& stored =
          (shared.line->list == ListKind::Entries ? entries : names).lines[shared.line->line - 1];
      shared.whole = holder->first == lines[i].offset && stored.size() == reading.lines[i].size();
      found.push_back(shared);
    }
  }
  return holders;
}

std::vector<LevelReport> levelsOf(const Placed& placed, const Holders& holders,
                                  const ListReading& entries, const ListReading& names,
                                  std::size_t& leftOut) {
  const std::size_t levelCount = std::max(placed.entries.size(), placed.names.size());
  const std::size_t listed = std::min(levelCount, listedLevels);
  leftOut = levelCount - listed;
  std::vector<LevelReport> levels;
  levels.reserve(listed);
  for (std::size_t level = 0; level < listed; ++level) {
    LevelReport report{level + 1, std::nullopt, std::nullopt};
    for (const ListKind list : {ListKind::Entries, ListKind::Names}) {
      const auto& lines = list == ListKind::Entries ? placed.entries : placed.names;
      if (level >= lines.size()) continue;
      const std::string& text = (list == ListKind::Entries ? entries : names).lines[level];
      PlacedText shown{text, lines[level].isNew ? text.size() + 1 : 0, std::nullopt};
      if (const Holder& holder = holders.of(list)[level]; !lines[level].isNew && holder.line) {
        shown.sharesWith = holder.line;
        shown.sharesWhole = holder.whole;
      }
      (list == ListKind::Entries ? report.entry : report.name) = std::move(shown);
    }
    levels.push_back(std::move(report));
  }
  return levels;
}

/// What to shorten first: each stored text with every line that holds exactly it, by the bytes
/// that removing all of them frees.
std::vector<ShortenCandidate> shortenFirst(const EpisodeProfile& profile, const Placed& placed,
                                           const ListReading& entries, const ListReading& names) {
  struct Candidate {
    std::vector<ListLine> lines;
    std::size_t ownBytes;
  };
  std::vector<Candidate> candidates;
  std::map<std::string_view, std::size_t> candidateOfText;
  for (const ListKind list : {ListKind::Entries, ListKind::Names}) {
    const auto& lines = list == ListKind::Entries ? placed.entries : placed.names;
    const ListReading& reading = list == ListKind::Entries ? entries : names;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& text = reading.lines[i];
      // Every empty line takes a byte of its own; every other repeat shares the first.
      const auto known = text.empty() ? candidateOfText.end() : candidateOfText.find(text);
      if (known != candidateOfText.end()) {
        candidates[known->second].lines.push_back({list, i + 1});
      } else if (lines[i].isNew) {
        if (!text.empty()) candidateOfText.emplace(text, candidates.size());
        candidates.push_back({{{list, i + 1}}, text.size() + 1});
      }
    }
  }
  // Removing a text frees at most its own bytes, unless texts with NUL bytes are about: one of
  // them may then be found across the gap the removed text leaves. So the candidates are tried
  // in the order of their own bytes, and the trying stops once no text left could free more
  // than the last one kept: at once without NUL bytes, and only in a long list otherwise (a text
  // that fits across a gap is too rare to look for among so many).
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.ownBytes > b.ownBytes; });
  const auto holdsNul = [](const ListReading& list) {
    return std::any_of(list.lines.begin(), list.lines.end(), [](const std::string& line) {
      return line.find('\0') != std::string::npos;
    });
  };
  const bool longList = candidates.size() > candidatesAllTried;
  const bool boundHolds = longList || (!holdsNul(entries) && !holdsNul(names));
  std::vector<ShortenCandidate> found;
  std::size_t tried = 0;
  for (const Candidate& candidate : candidates) {
    if (longList && tried++ == triedInALongList) break;
    if (boundHolds && found.size() >= shortenSuggestions &&
        candidate.ownBytes <= found.back().frees) {
      break;
    }
    const std::size_t usedWithout =
        placeLines(profile, entries, names, candidate.lines, false).used;
    if (usedWithout >= placed.used) continue;
    ShortenCandidate shortened{candidate.lines.front(),
                               {candidate.lines.begin() + 1, candidate.lines.end()},
                               placed.used - usedWithout};
    const auto at = std::upper_bound(
        found.begin(), found.end(), shortened,
        [](const ShortenCandidate& a, const ShortenCandidate& b) { return a.frees > b.frees; });
    found.insert(at, std::move(shortened));
    if (found.size() > shortenSuggestions) found.pop_back();
  }
  return found;
}

Warning warningAbout(WarningKind kind, ListKind list, std::size_t line = 0,
                     std::size_t lastLine = 0) {
  Warning warning;
  warning.kind = kind;
  warning.list = list;
  warning.line = line;
  warning.lastLine = std::max(line, lastLine);
  return warning;
}

/// The bytes of a line that show otherwise in the game than in an editor; NUL bytes left out
/// when a warning of their own tells of them.
void warnAboutBytes(ListKind list, std::size_t line, std::string_view text, bool withNul,
                    std::vector<Warning>& warnings) {
  Warning controls = warningAbout(WarningKind::ControlBytes, list, line);
  Warning high = warningAbout(WarningKind::HighBytes, list, line);
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0 && !withNul) {
      ++i;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      const std::string one(1, text[i]);
      if (std::find(controls.bytes.begin(), controls.bytes.end(), one) == controls.bytes.end()) {
        controls.bytes.push_back(one);
      }
      ++i;
      continue;
    }
    if (byte < 0x80) {
      ++i;
      continue;
    }
    // The well-formed UTF-8 sequence that starts here, if any.
    std::size_t length = 1;
    char32_t codePoint = 0;
    for (std::size_t candidate = 2; candidate <= 4 && i + candidate <= text.size(); ++candidate) {
      if (decodeUtf8(text.substr(i, candidate), codePoint)) {
        length = candidate;
        break;
      }
    }
    high.bytes.emplace_back(text.substr(i, length));
    i += length;
  }
  if (!controls.bytes.empty()) warnings.push_back(std::move(controls));
  if (!high.bytes.empty()) warnings.push_back(std::move(high));
}

/// The longest script line that `text` makes at `offset`: its pointer line, or its text line
/// when it is stored there.
std::size_t longestScriptLine(const EpisodeProfile& profile, ListKind list, std::size_t slot,
                              std::string_view text, std::size_t offset, bool isNew) {
  const NamespaceAddress address =
      splitAddress(offsetText(offset), profile.lowSegmentText, profile.highSegmentText);
  const std::uint32_t table =
      list == ListKind::Entries ? profile.entryPointerTable : profile.namePointerTable;
  const std::size_t pointerLine =
      pointerLineLength(slotAddress(table, slot * profile.pointerSlotStep), address, text);
  return isNew ? std::max(pointerLine, textLineLength(address, text)) : pointerLine;
}

/// For every line that stored its text, the other lines that point into it, in list order.
struct Sharers {
  std::vector<std::vector<SharingLine>> entries;
  std::vector<std::vector<SharingLine>> names;
  std::vector<std::vector<SharingLine>>& of(ListKind list) {
    return list == ListKind::Entries ? entries : names;
  }
  const std::vector<std::vector<SharingLine>>& of(ListKind list) const {
    return list == ListKind::Entries ? entries : names;
  }
};

Sharers sharersOf(const Placed& placed, const Holders& holders) {
  Sharers sharers;
  sharers.entries.resize(placed.entries.size());
  sharers.names.resize(placed.names.size());
  for (const ListKind list : {ListKind::Entries, ListKind::Names}) {
    const std::vector<Holder>& lines = holders.of(list);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const ListLine line{list, i + 1};
      if (lines[i].line && *lines[i].line != line) {
        sharers.of(lines[i].line->list)[lines[i].line->line - 1].push_back({line, lines[i].whole});
      }
    }
  }
  return sharers;
}

/// Both lists, and where each of their lines went.
struct PlacedLists {
  const ListReading& entries;
  const ListReading& names;
  const Placed& placed;
  const Holders& holders;
  const Sharers& sharers;

  const ListReading& reading(ListKind list) const {
    return list == ListKind::Entries ? entries : names;
  }
};

void warnAboutList(const EpisodeProfile& profile, ListKind list, const PlacedLists& lists,
                   std::vector<Warning>& warnings) {
  const ListReading& reading = lists.reading(list);
  if (!reading.present) {
    warnings.push_back(warningAbout(WarningKind::Missing, list));
    return;
  }
  if (!reading.failure.empty()) {
    warnings.push_back(warningAbout(WarningKind::Unreadable, list));
    warnings.back().detail = reading.failure;
  }
  const std::vector<std::string>& lines = reading.lines;
  if (!lines.empty() && lines.front().starts_with(byteOrderMark)) {
    warnings.push_back(warningAbout(WarningKind::ByteOrderMark, list, 1));
    warnings.back().bytes.emplace_back(byteOrderMark);
  }
  if (lines.size() == 1 && lines.front().find('\r') != std::string::npos) {
    warnings.push_back(warningAbout(WarningKind::CrOnlyLineEnds, list));
  }
  const std::vector<Placed::Line>& placedLines =
      list == ListKind::Entries ? lists.placed.entries : lists.placed.names;
  const std::size_t used = linesUsed(profile, list, reading);
  for (std::size_t i = 0; i < used; ++i) {
    const bool placed = i < placedLines.size();
    // The stored text with a NUL byte that this line's text is, or is a part of.
    std::optional<ListLine> withNul;
    if (placed && lists.holders.of(list)[i].holdsNul) withNul = lists.holders.of(list)[i].line;
    std::string_view line = lines[i];
    if (i == 0 && line.starts_with(byteOrderMark)) line.remove_prefix(byteOrderMark.size());
    warnAboutBytes(list, i + 1, line, !withNul, warnings);
    if (!placed) continue;
    const Placed::Line& place = placedLines[i];
    // What some patch loaders do with a text line: told where it is written, naming every line
    // that shares its text.
    const auto aboutStoredText = [&](WarningKind kind, std::string bytes) {
      warnings.push_back(warningAbout(kind, list, i + 1));
      warnings.back().bytes.push_back(std::move(bytes));
      warnings.back().sharedBy = lists.sharers.of(list)[i];
    };
    if (place.isNew) {
      if (lines[i].find('#') != std::string::npos) aboutStoredText(WarningKind::HashInText, "#");
      if (lines[i].find("\\n ") != std::string::npos) {
        aboutStoredText(WarningKind::BackslashN, "\\n ");
      }
      if (withNul) aboutStoredText(WarningKind::NulInText, std::string(1, '\0'));
    } else if (withNul) {
      warnings.push_back(warningAbout(WarningKind::NulInText, list, i + 1));
      warnings.back().bytes.emplace_back(1, '\0');
      warnings.back().sharesWith = withNul;
    }
    const std::size_t longest =
        longestScriptLine(profile, list, i, lines[i], place.offset, place.isNew);
    if (longest > longestWholeScriptLine) {
      warnings.push_back(warningAbout(WarningKind::LongScriptLine, list, i + 1));
      warnings.back().length = longest;
    }
  }
  if (lines.size() > used) {
    warnings.push_back(warningAbout(WarningKind::PastNameSlots, list, used + 1, lines.size()));
  }
  std::size_t firstEmpty = used;
  while (firstEmpty > 0 && lines[firstEmpty - 1].empty()) --firstEmpty;
  if (firstEmpty < used) {
    warnings.push_back(warningAbout(WarningKind::EmptyAtEnd, list, firstEmpty + 1, used));
  }
}

}  // namespace

ListReading readList(FileSystem& fileSystem, std::string_view name) {
  ListReading list;
  list.expectedName = name;
  RecordingFileSystem recording(fileSystem, list.bytes);
  TextLineReader reader(recording);
  reader.open(name);
  list.present = reader.isOpen();
  list.foundName = reader.name();
  while (!reader.atEnd()) list.lines.push_back(reader.readLine());
  list.failure = reader.failure();
  return list;
}

ProgramScript programScript(const EpisodeProfile& profile, const ListReading& entries,
                            const ListReading& names) {
  ReplayFileSystem files(profile, entries, names);
  GeneratorRun run(profile, files);
  const RunOutcome outcome = run.run();
  closeAllFiles(run.reader(), run.writer());
  return {outcome, files.written(profile.patchScriptFile)};
}

EpisodeReport checkLists(const EpisodeProfile& profile, const ListReading& entries,
                         const ListReading& names, const std::optional<std::string>& script,
                         std::string_view scriptFoundName) {
  EpisodeReport report;
  report.profile = &profile;
  report.entries = summaryOf(entries);
  report.names = summaryOf(names);
  report.available = profile.namespaceLimit - profile.reservedPrefixLength;

  const Placed placed = placeLines(profile, entries, names, {}, true);
  report.used = placed.used;
  report.placedAll = placed.placedAll;
  const Holders holders = holdersOf(placed, entries, names);
  report.levels = levelsOf(placed, holders, entries, names, report.levelsLeftOut);

  const ProgramScript program = programScript(profile, entries, names);
  report.outcome = program.outcome;
  if (report.used > report.available && placed.placedAll) {
    report.shortenFirst = shortenFirst(profile, placed, entries, names);
  }

  const Sharers sharers = sharersOf(placed, holders);
  const PlacedLists lists{entries, names, placed, holders, sharers};
  warnAboutList(profile, ListKind::Entries, lists, report.warnings);
  warnAboutList(profile, ListKind::Names, lists, report.warnings);

  report.scriptFoundName =
      scriptFoundName.empty() ? std::string(profile.patchScriptFile) : std::string(scriptFoundName);
  if (!script) {
    report.script = ScriptState::Missing;
  } else if (!hasEndLine(*script)) {
    report.script = ScriptState::Incomplete;
  } else if (*script != program.script) {
    report.script = ScriptState::Stale;
  } else {
    report.script = ScriptState::Current;
  }
  return report;
}

EpisodeReport checkEpisode(const EpisodeProfile& profile, FileSystem& fileSystem) {
  const ListReading entries = readList(fileSystem, profile.entryListFile);
  const ListReading names = readList(fileSystem, profile.nameListFile);
  WholeFile script = readWholeFile(fileSystem, profile.patchScriptFile, largestScript);
  if (entries.present || names.present || !script.present) {
    std::optional<std::string> scriptBytes;
    if (script.present && !script.tooLarge && script.failure.empty()) {
      scriptBytes = std::move(script.bytes);
    }
    return checkLists(profile, entries, names, scriptBytes, script.foundName);
  }
  // A script alone: the report is of the lists that give it back.
  return checkScript(profile, script);
}

EpisodeReport checkScript(const EpisodeProfile& profile, const WholeFile& script) {
  EpisodeReport report;
  report.profile = &profile;
  report.readFromScript = true;
  report.scriptFoundName = script.foundName;
  if (!script.present || script.tooLarge || !script.failure.empty()) {
    report.scriptErrors.push_back({0, 0,
                                   script.tooLarge
                                       ? "larger than any patch script of the programs: not read"
                                   : script.present ? "cannot be read: " + script.failure
                                                    : "cannot be read: it cannot be opened"});
    return report;
  }
  const ScriptReading reading = readPatchScript(profile, script.bytes);
  if (!reading.readable()) {
    report.scriptErrors = reading.errors;
    return report;
  }
  const ScriptLists lists = listsFromScript(reading);
  report = checkLists(profile, listOfLines(profile.entryListFile, lists.entryLines),
                      listOfLines(profile.nameListFile, lists.nameLines), script.bytes,
                      script.foundName);
  report.readFromScript = true;
  report.scriptNotes = reading.leftOut;
  return report;
}

ListReading listOfLines(std::string_view name, const std::vector<std::string>& lines) {
  MemoryFileSystem files;
  files.files[std::string(name)] = listData(lines);
  return readList(files, name);
}

}  // namespace lvltext
