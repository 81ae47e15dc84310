#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "generator/episode_profile.h"
#include "textfiles/file_system.h"

namespace lvltext {

/// What checking one episode found.
struct EpisodeCheck {
  /// The report, in lines ending with LF.
  std::string report;
  /// True when the episode's program would write a complete script from these lists.
  bool fits = true;
};

/// Reads the episode's lists as its program does, places every text with the program's own
/// code, and tells in plain text how the texts fit the room: each level's texts as the game
/// shows them and what they take, what to shorten when they do not fit, and what in the lists
/// or the patch script is likely not what the modder meant. Writes no file.
EpisodeCheck checkEpisode(const EpisodeProfile& profile, FileSystem& fileSystem);

/// The whole program: `arguments` are those after the program's name. Writes the report to
/// standard output with `lineEnd` ending each line, or a usage message to standard error.
/// Returns the exit status: 0 when every episode checked fits, 1 when one does not, 2 for a
/// usage error.
int runCheck(const std::vector<std::string>& arguments, FileSystem& fileSystem, Console& console,
             std::string_view lineEnd);

}  // namespace lvltext
