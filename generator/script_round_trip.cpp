/*
 * Checks whether lists made from a script give that script back. The lists are put in an in-memory
 * file system, the profile's program is run on them, and the script it writes is read again and
 * compared slot by slot. The room the texts use is measured apart with a TextPlacement.
 */
#include "generator/script_round_trip.h"

#include <algorithm>
#include <string>

#include "generator/generator_run.h"
#include "generator/text_placement.h"
#include "textfiles/list_data.h"
#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

void compare(const std::vector<std::optional<SlotText>>& read,
             const std::vector<std::optional<SlotText>>& again, SlotTable table,
             std::vector<DifferingLevel>& differing) {
  // Runs to the longer table. A slot missing or unset on either side counts as differing: read
  // with 3 slots and again with 5 gives levels 4 and 5.
  for (std::size_t index = 0; index < std::max(read.size(), again.size()); ++index) {
    const bool readSet = index < read.size() && read[index];
    const bool againSet = index < again.size() && again[index];
    if (!readSet || !againSet || read[index]->shown != again[index]->shown) {
      differing.push_back({table, index + 1});
    }
  }
}

}  // namespace

RoundTrip roundTripOf(const EpisodeProfile& profile, const ScriptReading& reading,
                      const ScriptLists& lists) {
  MemoryFileSystem files;
  files.files[std::string(profile.entryListFile)] = listData(lists.entryLines);
  files.files[std::string(profile.nameListFile)] = listData(lists.nameLines);
  GeneratorRun run(profile, files);
  const RunOutcome outcome = run.run();
  // The files are closed before the written script is read back from `files`.
  closeAllFiles(run.reader(), run.writer());

  RoundTrip trip;
  trip.available = profile.namespaceLimit - profile.reservedPrefixLength;
  // The run stops at the first text past the room; the room all of them need is placed apart.
  TextPlacement placement(profile.reservedPrefixLength);
  for (std::string text : lists.entryLines) placement.place(text);
  // Names past the profile's name slot count are not placed, as they take no room.
  for (std::size_t name = 0; name < lists.nameLines.size() && name < nameSlotCount(profile);
       ++name) {
    std::string text = lists.nameLines[name];
    placement.place(text);
  }
  // Counts only what follows the reserved prefix, matching `available`.
  trip.used = placement.levelNamespace().length() - profile.reservedPrefixLength;
  trip.fits = outcome == RunOutcome::Completed;
  // When the run did not complete, there is no script to read back and `differing` stays empty.
  if (!trip.fits) return trip;
  const ScriptReading again =
      readPatchScript(profile, files.files[std::string(profile.patchScriptFile)]);
  compare(reading.entries, again.entries, SlotTable::Entries, trip.differing);
  compare(reading.names, again.names, SlotTable::Names, trip.differing);
  return trip;
}

}  // namespace lvltext
