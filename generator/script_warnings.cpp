#include "generator/script_warnings.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>

#include "generator/address_texts.h"
#include "generator/patch_loaders.h"
#include "generator/script_lines.h"

namespace lvltext {
namespace {

/// Warnings found in the order of the script's lines: the first `scriptWarningsKept` are kept,
/// the rest only counted, so a script with a warning on every line costs no more than that.
struct Found {
  std::vector<ScriptProblem> kept;
  std::size_t untold = 0;

  void add(ScriptProblem problem) {
    if (kept.size() < scriptWarningsKept) {
      kept.push_back(std::move(problem));
    } else {
      ++untold;
    }
  }
};

/// One byte of the pointer tables as the script leaves it, and the value that wrote it.
struct TableByte {
  char value;
  ScriptPlace place;
};

class RoomCheck {
 public:
  explicit RoomCheck(const EpisodeProfile& profile)
      : profile_(profile),
        namespaceStart_(std::stoul(std::string(profile.lowSegmentText), nullptr, 16) *
                        segmentWindowLength),
        roomEnd_(namespaceStart_ + profile.namespaceLimit),
        windowEnd_(namespaceStart_ + addressWindowLength(profile)),
        tablesEnd_(std::uint64_t{profile.entryPointerTable} +
                   std::uint64_t{entrySlotsRead} * profile.pointerSlotStep) {}

  /// Takes one directive's writes, as applied in order; tells a text past the room's end.
  void apply(const ScriptDirective& directive, Found& warnings) {
    if (directive.kind == DirectiveKind::Ext)
      inOurFile_ = namesExtFile(profile_, directive.argument);
    if (directive.kind != DirectiveKind::Patch || !inOurFile_) return;
    std::uint64_t past = 0;
    std::optional<ScriptPlace> first;
    for (const PatchWrite& write : directive.writes) {
      // Bytes from the room on, of a write that starts inside the namespace's window.
      if (write.address < windowEnd_ && write.address >= namespaceStart_ &&
          write.end() > roomEnd_) {
        past += write.end() - std::max(write.address, roomEnd_);
        if (!first) first = ScriptPlace{write.line, write.column};
      }
      for (std::size_t i = 0; i < write.bytes.size(); ++i) {
        if (write.address + i >= profile_.namePointerTable && write.address + i < tablesEnd_) {
          tables_[write.address + i] = {write.bytes[i], {write.line, write.column}};
        }
      }
    }
    if (first) {
      warnings.add({first->line, first->column,
                    "writes " + std::to_string(past) + (past == 1 ? " byte" : " bytes") +
                        " past the end of the room for texts ($" + hexText(roomEnd_) +
                        "), over the game's other data"});
    }
  }

  /// Tells each slot the script sets that points past the room's end.
  void slots(SlotTable table, std::size_t count, std::vector<ScriptProblem>& warnings) const {
    const std::uint64_t start =
        table == SlotTable::Entries ? profile_.entryPointerTable : profile_.namePointerTable;
    for (std::size_t index = 0; index < count; ++index) {
      const std::uint64_t slot = start + index * profile_.pointerSlotStep;
      std::uint32_t value = 0;
      const TableByte* last = nullptr;
      bool whole = true;
      for (std::uint64_t at = slot + 4; at-- > slot && whole;) {
        const auto byte = tables_.find(at);
        whole = byte != tables_.end();
        if (!whole) break;
        value = value << 8 | static_cast<unsigned char>(byte->second.value);
        if (last == nullptr || byte->second.place.line > last->place.line) last = &byte->second;
      }
      if (!whole) continue;
      const std::uint64_t target = std::uint64_t{value >> 16} * 16 + (value & 0xFFFF);
      if (target < roomEnd_ || target >= windowEnd_) continue;
      warnings.push_back({last->place.line, last->place.column,
                          "the pointer of " + slotName(table, index + 1) + " points at $" +
                              hexText(target) + ", past the end of the room for texts ($" +
                              hexText(roomEnd_) + "), into the game's other data",
                          table, index + 1});
    }
  }

 private:
  const EpisodeProfile& profile_;
  const std::uint64_t namespaceStart_;
  const std::uint64_t roomEnd_;
  const std::uint64_t windowEnd_;
  const std::uint64_t tablesEnd_;
  bool inOurFile_ = true;
  std::map<std::uint64_t, TableByte> tables_;
};

}  // namespace

std::vector<ScriptProblem> scriptWarnings(const EpisodeProfile& profile, std::string_view script,
                                          const ScriptReading& reading) {
  RoomCheck room(profile);
  Found pastTheRoom;
  // Loaders stop at "%end": what follows it is never read.
  std::optional<std::size_t> endLine;
  visitScriptDirectives(script,
                        [&](const ScriptDirective& directive) {
                          if (endLine) return;
                          if (directive.kind == DirectiveKind::End) endLine = directive.firstLine;
                          room.apply(directive, pastTheRoom);
                        },
                        {});
  Found misread;
  std::size_t number = 0;
  for (std::string_view rest = script; !rest.empty() && (!endLine || number < *endLine);) {
    ++number;
    const std::size_t lineFeed = rest.find('\n');
    const bool ended = lineFeed != std::string_view::npos;
    std::string_view line = rest.substr(0, lineFeed);
    rest.remove_prefix(ended ? lineFeed + 1 : rest.size());
    // The line end is the LF with every CR before it; a last line without one has none.
    while (ended && line.ends_with('\r')) line.remove_suffix(1);
    for (LoaderHazard& hazard : loaderHazards(line)) {
      misread.add({number, hazard.column, std::move(hazard.what)});
    }
  }
  // At most one a slot: all kept.
  std::vector<ScriptProblem> warnings;
  room.slots(SlotTable::Entries, reading.entries.size(), warnings);
  room.slots(SlotTable::Names, reading.names.size(), warnings);
  for (Found* found : {&misread, &pastTheRoom}) {
    warnings.insert(warnings.end(), std::make_move_iterator(found->kept.begin()),
                    std::make_move_iterator(found->kept.end()));
  }
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const ScriptProblem& a, const ScriptProblem& b) {
                     return std::pair{a.line, a.column} < std::pair{b.line, b.column};
                   });
  std::size_t untold = misread.untold + pastTheRoom.untold;
  // Past the last line a full kind was kept to, its untold warnings would come first.
  std::size_t toldUpTo = SIZE_MAX;
  for (const Found* found : {&misread, &pastTheRoom}) {
    if (found->untold > 0) toldUpTo = std::min(toldUpTo, found->kept.back().line);
  }
  const auto past = std::find_if(warnings.begin(), warnings.end(),
                                 [&](const ScriptProblem& a) { return a.line > toldUpTo; });
  untold += static_cast<std::size_t>(warnings.end() - past);
  warnings.erase(past, warnings.end());
  if (warnings.size() > scriptWarningsKept) {
    untold += warnings.size() - scriptWarningsKept;
    warnings.resize(scriptWarningsKept);
  }
  if (untold > 0) {
    warnings.push_back({0, 0,
                        "and " + std::to_string(untold) +
                            " more warnings of the script's lines, not told one by one"});
  }
  return warnings;
}

}  // namespace lvltext
