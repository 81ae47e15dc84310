#include "generator/script_splice.h"

#include <algorithm>
#include <optional>

#include "generator/script_lines.h"

namespace lvltext {
namespace {

/// How many bytes of [start, end) lie in [from, to).
std::uint64_t overlap(std::uint64_t start, std::uint64_t end, std::uint64_t from,
                      std::uint64_t to) {
  const std::uint64_t low = std::max(start, from);
  const std::uint64_t high = std::min(end, to);
  return high > low ? high - low : 0;
}

/// What a patch writes, as the splice sees it.
enum class PatchKind { Elsewhere, LevelTexts, Both };

class Classifier {
 public:
  Classifier(const EpisodeProfile& profile, SpliceClassification& classified)
      : profile_(profile),
        classified_(classified),
        namespaceStart_(std::stoul(std::string(profile.lowSegmentText), nullptr, 16) *
                        segmentWindowLength),
        namespaceEnd_(namespaceStart_ + addressWindowLength(profile)),
        tablesEnd_(std::uint64_t{profile.entryPointerTable} +
                   std::uint64_t{entrySlotsRead} * profile.pointerSlotStep) {}

  void classify(std::string_view script) {
    const ScriptLines split = splitScriptLines(script);
    findEntrySlotsEnd(split);
    std::vector<SpliceRole> directiveRoles(split.directives.size(), SpliceRole::Kept);
    // Whether the lines after each directive, up to the next, are in the episode's file and
    // before "%end": where the programs' section comments belong.
    std::vector<bool> textsAfter(split.directives.size(), false);
    classified_.placeWhenNone = split.lines.size();
    bool sawExt = false;
    bool ours = true;
    bool ended = false;
    // The line before the "%ext" that ended the episode's part, or none while it goes on. Not an
    // optional: gcc 12 warns, wrongly, that one read after reset() may be uninitialized.
    constexpr std::size_t stillOurs = static_cast<std::size_t>(-1);
    std::size_t ourPartEnded = stillOurs;
    for (std::size_t index = 0; index < split.directives.size() && !tooMany(); ++index) {
      const ScriptDirective& directive = split.directives[index];
      if (ended) break;
      switch (directive.kind) {
        case DirectiveKind::Ext: {
          const bool wasOurs = ours;
          ours = namesExtFile(profile_, directive.argument);
          if (!sawExt && !ours) refuseExt(directive);
          if (wasOurs && !ours) ourPartEnded = directive.firstLine - 1;
          if (ours) ourPartEnded = stillOurs;
          sawExt = true;
          break;
        }
        case DirectiveKind::End:
          ended = true;
          classified_.placeWhenNone =
              ours || ourPartEnded == stillOurs ? directive.firstLine - 1 : ourPartEnded;
          break;
        case DirectiveKind::Patch:
          // Before the first "%ext" a patch names no file: the reader keeps it aside, and so does
          // the splice.
          if (ours && sawExt) directiveRoles[index] = rolePatch(directive);
          break;
        case DirectiveKind::Other:
          break;
      }
      textsAfter[index] = ours && sawExt && !ended;
    }
    if (!ended && !ours && ourPartEnded != stillOurs) classified_.placeWhenNone = ourPartEnded;
    if (!sawExt) {
      classified_.refusals.insert(
          classified_.refusals.begin(),
          {0, 0,
           "the script has no \"" + std::string(profile_.extLine) + "\" line naming the file"});
    }

    classified_.lines.reserve(split.lines.size());
    // Section comments before the first "%ext" are not the texts' place: texts put there would
    // name no file.
    bool inTexts = false;
    for (const ScriptLine& line : split.lines) {
      SpliceRole role = SpliceRole::Kept;
      if (line.role == LineRole::Directive) inTexts = textsAfter[*line.directive];
      if (line.role == LineRole::Directive || line.role == LineRole::Continuation) {
        role = directiveRoles[*line.directive];
      } else if (line.text.empty()) {
        role = SpliceRole::Empty;
      } else if (line.role == LineRole::Comment && isSectionComment(line.text) && inTexts &&
                 !(line.directive && directiveRoles[*line.directive] == SpliceRole::Kept)) {
        // Among the values of a kept directive it stays: the texts put in its place would take
        // the values after it for their own.
        role = SpliceRole::LevelText;
      }
      classified_.lines.push_back({line.text, line.lineEnd, role});
    }
  }

 private:
  bool tooMany() const { return classified_.refusals.size() >= errorsKept; }

  void refuse(ScriptPlace place, std::string what) {
    classified_.refusals.push_back({place.line, place.column, std::move(what)});
  }

  void refuseExt(const ScriptDirective& directive) {
    const ScriptPlace place{directive.firstLine, directive.column};
    for (const EpisodeProfile* other : {&episodeProfile6, &episodeProfile5}) {
      if (namesExtFile(*other, directive.argument)) {
        refuse(place, "a script of " + std::string(other->programName) + ", not of " +
                          std::string(profile_.programName));
        return;
      }
    }
    refuse(place, "not the \"" + std::string(profile_.extLine) + "\" line of " +
                      std::string(profile_.programName));
  }

  /// Level-text bytes are those of the namespace and of the tables up to the last entry slot
  /// that points into the namespace.
  PatchKind kindOf(std::uint64_t start, std::uint64_t end) const {
    const std::uint64_t levelBytes =
        overlap(start, end, namespaceStart_, namespaceEnd_) +
        overlap(start, end, profile_.namePointerTable, classified_.entrySlotsEnd);
    if (levelBytes == 0) return PatchKind::Elsewhere;
    return levelBytes == end - start ? PatchKind::LevelTexts : PatchKind::Both;
  }

  SpliceRole rolePatch(const ScriptDirective& directive) {
    const ScriptPlace place = directive.address
                                  ? directive.addressPlace
                                  : ScriptPlace{directive.firstLine, directive.column};
    bool level = false;
    bool elsewhere = false;
    const auto take = [&](std::uint64_t start, std::uint64_t end) {
      const PatchKind kind = kindOf(start, end);
      level = level || kind != PatchKind::Elsewhere;
      elsewhere = elsewhere || kind != PatchKind::LevelTexts;
    };
    for (const PatchWrite& write : directive.writes) {
      if (!write.bytes.empty()) take(write.address, write.end());
    }
    if (directive.address && directive.writes.empty()) {
      take(*directive.address, *directive.address + 1);
    }
    if (directive.fault && (!directive.address || mayReachTexts(directive))) {
      // Where it stops being readable, what it writes cannot be told apart from the texts.
      refuse(directive.fault->place,
             directive.fault->what + ": a patch that may write into the level texts");
      return SpliceRole::Kept;
    }
    if (level && elsewhere) {
      refuse(place,
             "a patch that writes into the level texts and elsewhere too: it cannot be taken "
             "apart from them");
      return SpliceRole::Kept;
    }
    if (level) return SpliceRole::LevelText;
    std::uint64_t lowestAbove = tablesEnd_;
    for (const PatchWrite& write : directive.writes) {
      const std::uint64_t above = std::max(write.address, classified_.entrySlotsEnd);
      if (above < std::min(write.end(), tablesEnd_)) lowestAbove = std::min(lowestAbove, above);
    }
    if (lowestAbove < tablesEnd_) classified_.writesAboveSlots.emplace_back(lowestAbove, place);
    return SpliceRole::Kept;
  }

  /// Whether any byte a patch writes, or its address, lies in the namespace or anywhere in the
  /// tables' reach: what it would write past the point it cannot be read may be a slot.
  bool mayReachTexts(const ScriptDirective& directive) const {
    const auto reaches = [&](std::uint64_t start, std::uint64_t end) {
      return overlap(start, end, namespaceStart_, namespaceEnd_) +
                 overlap(start, end, profile_.namePointerTable, tablesEnd_) >
             0;
    };
    if (reaches(*directive.address, *directive.address + 1)) return true;
    return std::any_of(
        directive.writes.begin(), directive.writes.end(),
        [&](const PatchWrite& write) { return reaches(write.address, write.end()); });
  }

  /// The entry slots end as the script reader ends them, from the bytes the patches of the
  /// episode's file before "%end" leave in the table: at the last slot, in order, that points
  /// into the namespace, before two slots in a row that are written and do not (other data of
  /// the game above the table). A single such slot among good ones is one of the texts' slots.
  void findEntrySlotsEnd(const ScriptLines& split) {
    std::vector<int> table;  // the entry table's bytes; -1 where none is written
    bool ours = true;
    for (const ScriptDirective& directive : split.directives) {
      if (directive.kind == DirectiveKind::End) break;
      if (directive.kind == DirectiveKind::Ext) {
        ours = namesExtFile(profile_, directive.argument);
      }
      if (directive.kind != DirectiveKind::Patch || !ours) continue;
      for (const PatchWrite& write : directive.writes) {
        for (std::size_t i = 0; i < write.bytes.size(); ++i) {
          const std::uint64_t address = write.address + i;
          if (address < profile_.entryPointerTable || address >= tablesEnd_) continue;
          const std::size_t at = address - profile_.entryPointerTable;
          if (table.size() <= at) table.resize(at + 1, -1);
          table[at] = static_cast<unsigned char>(write.bytes[i]);
        }
      }
    }
    const std::size_t step = profile_.pointerSlotStep;
    std::size_t end = 0;
    bool lastWrittenPointsElsewhere = false;
    for (std::size_t slot = 0; slot < table.size(); slot += step) {
      const auto first = table.begin() + static_cast<std::ptrdiff_t>(slot);
      const auto last =
          table.begin() + static_cast<std::ptrdiff_t>(std::min(slot + 4, table.size()));
      if (std::all_of(first, last, [](int byte) { return byte < 0; })) continue;
      bool pointsIn = false;
      if (slot + 4 <= table.size() && std::find(first, last, -1) == last) {
        const std::uint64_t offset = table[slot] | (table[slot + 1] << 8);
        const std::uint64_t segment = table[slot + 2] | (table[slot + 3] << 8);
        const std::uint64_t target = segment * 16 + offset;
        pointsIn = target >= namespaceStart_ && target < namespaceEnd_;
      }
      if (pointsIn) {
        end = slot + step;
        lastWrittenPointsElsewhere = false;
      } else {
        if (lastWrittenPointsElsewhere) break;
        lastWrittenPointsElsewhere = true;
      }
    }
    classified_.entrySlotsEnd = profile_.entryPointerTable + end;
  }

  const EpisodeProfile& profile_;
  SpliceClassification& classified_;
  const std::uint64_t namespaceStart_;
  const std::uint64_t namespaceEnd_;
  const std::uint64_t tablesEnd_;
};

}  // namespace

bool isSectionComment(std::string_view text) {
  return text == "#Level entry texts" || text == "#Level name pointers" || text == "#Level names";
}

SpliceClassification classifyForSplice(const EpisodeProfile& profile, std::string_view script) {
  SpliceClassification classified;
  Classifier(profile, classified).classify(script);
  return classified;
}

SplicedScript spliceLines(const EpisodeProfile& profile, const SpliceClassification& classified,
                          std::string_view levelLines, std::size_t entrySlots) {
  SplicedScript spliced;
  const std::uint64_t newSlotsEnd =
      std::uint64_t{profile.entryPointerTable} + entrySlots * profile.pointerSlotStep;
  for (const auto& [address, place] : classified.writesAboveSlots) {
    if (address < newSlotsEnd && spliced.refusals.size() < errorsKept) {
      spliced.refusals.push_back(
          {place.line, place.column,
           "a patch of the entry table above its last slot, where the new lists' slots go (" +
               std::to_string(entrySlots) + " entry texts)"});
    }
  }
  if (!spliced.refusals.empty()) return spliced;

  const std::vector<SpliceLine>& lines = classified.lines;
  const auto takenOut = [](const SpliceLine& line) { return line.role == SpliceRole::LevelText; };
  const auto firstLevelLine = std::find_if(lines.begin(), lines.end(), takenOut);
  const std::size_t place = firstLevelLine != lines.end()
                                ? static_cast<std::size_t>(firstLevelLine - lines.begin())
                                : classified.placeWhenNone;

  std::size_t size = levelLines.size() + 2;
  for (const SpliceLine& line : lines) size += line.text.size() + line.end.size();
  spliced.bytes.reserve(size);
  bool afterLevelLine = false;
  for (std::size_t index = 0; index <= lines.size(); ++index) {
    if (index == place) {
      // Only the last line can lack a line end, and it is kept when nothing was taken out.
      if (index == lines.size() && index > 0 && lines.back().end.empty()) spliced.bytes += "\r\n";
      spliced.bytes += levelLines;
    }
    if (index == lines.size()) break;
    const SpliceLine& line = lines[index];
    if (takenOut(line)) {
      afterLevelLine = true;
      continue;
    }
    if (line.role == SpliceRole::Empty && afterLevelLine) continue;
    afterLevelLine = false;
    spliced.bytes.append(line.text).append(line.end);
    ++spliced.keptLines;
  }
  return spliced;
}

}  // namespace lvltext
