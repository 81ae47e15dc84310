#pragma once

#include <cstddef>
#include <vector>

#include "generator/episode_profile.h"
#include "generator/patch_script_reader.h"
#include "generator/script_lists.h"

namespace lvltext {

/// A level whose text differs between a script and the script the program writes from the
/// lists read from it.
struct DifferingLevel {
  SlotTable table;
  /// 1-based.
  std::size_t level;

  bool operator==(const DifferingLevel&) const = default;
};

/// What the lists read from a script give when the program is run on them.
struct RoundTrip {
  /// Bytes the lists' texts take after the reserved part, and the room there is.
  std::size_t used = 0;
  std::size_t available = 0;
  /// False when the program run on the lists stops with the namespace notice.
  bool fits = true;
  /// When it fits: each level whose text its script shows otherwise than `reading` does (an
  /// unset slot counts as showing what the game has there, so it always differs).
  std::vector<DifferingLevel> differing;
};

/// Runs the profile's program on `lists` in memory, reads back the script it writes and
/// compares what each level shows there with `reading`.
RoundTrip roundTripOf(const EpisodeProfile& profile, const ScriptReading& reading,
                      const ScriptLists& lists);

}  // namespace lvltext
