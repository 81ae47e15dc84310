/*
 * Attaches to each script warning a sentence saying what to change and the levels its line
 * concerns. scriptWarningsByLevel gets the warnings from scriptWarnings and passes each through
 * one WarningLevels, which splits the script into lines once. On first use, WarningLevels also
 * builds a map from each line to the namespace bytes it writes. A level is named when its slot is
 * set on the warned line or its shown text overlaps one of that line's writes.
 */
#include "generator/script_warning_levels.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "generator/address_texts.h"
#include "generator/patch_loaders.h"
#include "generator/program_script.h"
#include "generator/script_lines.h"
#include "generator/script_warnings.h"

namespace lvltext {
namespace {

// The switch covers every hazard kind; the empty return only serves a value outside the enum.
std::string_view whatToDo(LoaderHazardKind kind) {
  switch (kind) {
    case LoaderHazardKind::Tab:
      return "Put a space in place of the TAB.";
    case LoaderHazardKind::LongLine:
      return "Split its values over several \"%patch\" lines, each with the address its first "
             "value goes to, so that no line is longer than 254 bytes.";
    case LoaderHazardKind::HashInQuotes:
      return "Write the # as $23 outside the quotes.";
    case LoaderHazardKind::BackslashNSpace:
      return "Write each backslash of the line as $5C outside the quotes.";
    case LoaderHazardKind::Nul:
      return "Write the NUL byte as $00 outside the quotes, or leave it out.";
  }
  return {};
}

/// Offsets in the level namespace, [first, end), that one line writes.
using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

class WarningLevels {
 public:
  // The namespace start is the profile's low segment, read as hex, times the segment window
  // length.
  WarningLevels(const EpisodeProfile& profile, std::string_view script,
                const ScriptReading& reading)
      : profile_(profile),
        reading_(reading),
        namespaceStart_(std::stoul(std::string(profile.lowSegmentText), nullptr, 16) *
                        segmentWindowLength),
        lines_(splitScriptLines(script)) {}

  LevelWarning of(ScriptProblem problem) {
    LevelWarning warning{std::move(problem), {}, {}};
    const std::size_t line = warning.problem.line;
    if (line == 0 || line > lines_.lines.size()) return warning;
    warning.toDo = toDo(warning.problem);
    warning.levels = levelsOf(line);
    return warning;
  }

 private:
  std::uint64_t roomEnd() const { return namespaceStart_ + profile_.namespaceLimit; }

  // Slot warnings carry a nonzero level. Other warnings are matched to a loader hazard by column
  // and message. Whatever matches none is taken as a text written past the room.
  std::string toDo(const ScriptProblem& problem) const {
    // A slot pointing past the room is the one warning told with its level.
    if (problem.level != 0) {
      // The room starts after the reserved prefix; in episode 6 the tests show $1EF40 to $1F4CD.
      return "Point it at a text inside the room, from $" +
             hexText(namespaceStart_ + profile_.reservedPrefixLength) + " to $" +
             hexText(roomEnd() - 1) + ".";
    }
    for (const LoaderHazard& hazard : loaderHazards(lines_.lines[problem.line - 1].text)) {
      if (hazard.column == problem.column && hazard.what == problem.what) {
        return std::string(whatToDo(hazard.kind));
      }
    }
    return "Shorten the texts, or move them, so that they end before $" + hexText(roomEnd()) + ".";
  }

  /// What each line writes into the namespace, in the patches applied: those before "%end",
  /// under an "%ext" naming the episode's file.
  const Spans& spansOf(std::size_t line) {
    // Built once and reused for every later warning. Only patches before "%end" under an "%ext"
    // naming the episode's file count, and writes are clipped to the address window.
    if (!spans_) {
      spans_.emplace();
      const std::uint64_t windowEnd = namespaceStart_ + addressWindowLength(profile_);
      bool ours = true;
      for (const ScriptDirective& directive : lines_.directives) {
        if (directive.kind == DirectiveKind::End) break;
        if (directive.kind == DirectiveKind::Ext) {
          ours = namesExtFile(profile_, directive.argument);
        }
        if (directive.kind != DirectiveKind::Patch || !ours) continue;
        for (const PatchWrite& write : directive.writes) {
          const std::uint64_t first = std::max(write.address, namespaceStart_);
          const std::uint64_t end = std::min(write.end(), windowEnd);
          if (first < end) {
            (*spans_)[write.line].emplace_back(first - namespaceStart_, end - namespaceStart_);
          }
        }
      }
    }
    // Lines that write nothing into the namespace share this empty list.
    static const Spans none;
    const auto found = spans_->find(line);
    return found == spans_->end() ? none : found->second;
  }

  std::vector<LevelOfList> levelsOf(std::size_t line) {
    const Spans& spans = spansOf(line);
    std::vector<LevelOfList> levels;
    // Entries come before names, each in slot order, which gives the list order documented for
    // LevelWarning.levels.
    for (const auto& [table, slots] : {std::pair{SlotTable::Entries, &reading_.entries},
                                       std::pair{SlotTable::Names, &reading_.names}}) {
      for (std::size_t index = 0; index < slots->size(); ++index) {
        const auto& slot = (*slots)[index];
        if (!slot) continue;
        // The text with its NUL byte.
        const std::uint64_t first = slot->start;
        // The trailing +1 counts the NUL. For "Hi" at 0 the text is [0,3), so a write span [2,5)
        // overlaps it, since 2<3 and 0<5.
        const std::uint64_t end = first + slot->shown.size() + 1;
        const bool writesText = std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
          return span.first < end && first < span.second;
        });
        // Levels are 1-based, hence index + 1. One line can name several levels, such as a text
        // shared by an entry and a name.
        if (slot->line == line || writesText) levels.push_back({table, index + 1});
      }
    }
    return levels;
  }

  const EpisodeProfile& profile_;
  const ScriptReading& reading_;
  const std::uint64_t namespaceStart_;
  const ScriptLines lines_;
  std::optional<std::map<std::size_t, Spans>> spans_;
};

}  // namespace

std::vector<LevelWarning> scriptWarningsByLevel(const EpisodeProfile& profile,
                                                std::string_view script,
                                                const ScriptReading& reading,
                                                const ScriptLists& lists) {
  // The program's own script gets no warnings here, because its texts are warned of in the lists.
  // Rebuilding it from the lists and comparing bytes detects it.
  if (!reading.readable() ||
      programScriptOf(profile, lists.entryLines, lists.nameLines).script == script) {
    return {};
  }
  std::vector<LevelWarning> warnings;
  WarningLevels levels(profile, script, reading);
  for (ScriptProblem& problem : scriptWarnings(profile, script, reading)) {
    warnings.push_back(levels.of(std::move(problem)));
  }
  return warnings;
}

}  // namespace lvltext
