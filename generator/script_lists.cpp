/*
 * Turns a script reading's entry and name slots into list lines, one per slot, and records a note
 * for each slot written otherwise than the game shows it. Entries are done before names, so their
 * notes come first in the shared `notes` vector.
 */
#include "generator/script_lists.h"

#include <algorithm>

namespace lvltext {
namespace {

/// The list lines for one table's slots, with a note for each text a line cannot hold as is.
std::vector<std::string> linesFor(const std::vector<std::optional<SlotText>>& slots,
                                  SlotTable table, std::vector<TextNote>& notes) {
  std::vector<std::string> lines;
  lines.reserve(slots.size());
  for (std::size_t index = 0; index < slots.size(); ++index) {
    const std::size_t level = index + 1;
    if (!slots[index]) {
      // Find the last slot of this run of unset slots, so the whole run gets one note.
      std::size_t last = index;
      while (last + 1 < slots.size() && !slots[last + 1]) ++last;
      notes.push_back({table, level, last + 1,
                       last == index ? "not set by the script: written as an empty line"
                                     : "not set by the script, nor any up to level " +
                                           std::to_string(last + 1) + ": written as empty lines"});
      // Pads with one empty line per unset level. For example, index 2 with slots 3 and 4 also
      // unset gives last 4, and the resize to 5 adds three empty lines for levels 3 to 5.
      lines.resize(last + 1);
      // The loop's ++index then moves past the run.
      index = last;
      continue;
    }
    const std::string& shown = slots[index]->shown;
    if (shown.find('_') != std::string::npos) {
      notes.push_back({table, level, level,
                       "holds the byte \"_\", which a list turns into a line break: it reads "
                       "back as one"});
    }
    // The checks below look at the converted line, not at `shown`.
    std::string line = listText(shown);
    if (line.find('\x1A') != std::string::npos) {
      notes.push_back({table, level, level,
                       "holds the byte $1A, which ends a list's data: written without it"});
      std::erase(line, '\x1A');
    }
    // The trailing CR is only noted here: the line is kept unchanged.
    if (line.ends_with('\r')) {
      notes.push_back({table, level, level,
                       "ends with a CR byte: written with one more CR, so that it reads back"});
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

ScriptLists listsFromScript(const ScriptReading& reading) {
  ScriptLists lists;
  lists.entryLines = linesFor(reading.entries, SlotTable::Entries, lists.notes);
  lists.nameLines = linesFor(reading.names, SlotTable::Names, lists.notes);
  return lists;
}

}  // namespace lvltext
