#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "generator/episode_profile.h"
#include "generator/patch_script_reader.h"
#include "generator/script_lists.h"

namespace lvltext {

/// A level, by its list and 1-based number.
struct LevelOfList {
  SlotTable table = SlotTable::Entries;
  std::size_t level = 0;

  bool operator==(const LevelOfList&) const = default;
};

/// A warning on a script's own line (see scriptWarnings), for the modder who is to mend it.
struct LevelWarning {
  ScriptProblem problem;
  /// What to change in the line, as a sentence; empty for the count of warnings not told.
  std::string toDo;
  /// The levels whose slot the line sets or whose shown text it writes, in list order.
  std::vector<LevelOfList> levels;

  bool operator==(const LevelWarning&) const = default;
};

/// The warnings on the script's own lines, each with what to do and the levels its line
/// concerns, when the script is not what the program writes from the lists it gives (`reading`
/// and `lists`, read from it); none for the program's own script, whose texts the check warns
/// of in its lists.
std::vector<LevelWarning> scriptWarningsByLevel(const EpisodeProfile& profile,
                                                std::string_view script,
                                                const ScriptReading& reading,
                                                const ScriptLists& lists);

}  // namespace lvltext
