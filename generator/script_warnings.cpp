#include "generator/script_warnings.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>

#include "generator/address_texts.h"
#include "generator/patch_loaders.h"
#include "generator/script_lines.h"

namespace lvltext {
namespace {

bool namesFileOf(const EpisodeProfile& profile, std::string_view argument) {
  const std::string_view file = profile.extLine.substr(profile.extLine.find(' ') + 1);
  return argument.size() == file.size() &&
         std::equal(argument.begin(), argument.end(), file.begin(), [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
         });
}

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
  void apply(const ScriptDirective& directive, std::vector<ScriptProblem>& warnings) {
    if (directive.kind == DirectiveKind::Ext)
      inOurFile_ = namesFileOf(profile_, directive.argument);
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
      warnings.push_back({first->line, first->column,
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
  const ScriptLines lines = splitScriptLines(script);
  std::vector<ScriptProblem> warnings;
  // Loaders stop at "%end": what follows it is never read.
  const auto end = std::find_if(
      lines.directives.begin(), lines.directives.end(),
      [](const ScriptDirective& directive) { return directive.kind == DirectiveKind::End; });
  const std::size_t lastLine = end == lines.directives.end() ? lines.lines.size() : end->firstLine;
  for (const ScriptLine& line : std::span(lines.lines).first(lastLine)) {
    for (LoaderHazard& hazard : loaderHazards(line.text)) {
      warnings.push_back({line.number, hazard.column, std::move(hazard.what)});
    }
  }
  RoomCheck room(profile);
  for (const ScriptDirective& directive : std::span(lines.directives.begin(), end)) {
    room.apply(directive, warnings);
  }
  room.slots(SlotTable::Entries, reading.entries.size(), warnings);
  room.slots(SlotTable::Names, reading.names.size(), warnings);
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const ScriptProblem& a, const ScriptProblem& b) {
                     return std::pair{a.line, a.column} < std::pair{b.line, b.column};
                   });
  if (warnings.size() > scriptWarningsKept) {
    const std::size_t untold = warnings.size() - scriptWarningsKept;
    warnings.resize(scriptWarningsKept);
    warnings.push_back({0, 0,
                        "and " + std::to_string(untold) +
                            " more warnings of the script's lines, not told one by one"});
  }
  return warnings;
}

}  // namespace lvltext
