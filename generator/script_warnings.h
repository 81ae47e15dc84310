#pragma once

#include <string_view>
#include <vector>

#include "generator/episode_profile.h"
#include "generator/patch_script_reader.h"

namespace lvltext {

/// Warnings told one by one at most; past them, one more tells how many were left untold.
inline constexpr std::size_t scriptWarningsKept = 200;

/// What a script as it stands does otherwise than its writer meant, with line and column: what
/// patch loaders misread in each of its lines, the texts it writes past the end of the room for
/// texts (over the game's other data), and the slots it points past that end. `reading` is the
/// script read by `readPatchScript`.
std::vector<ScriptProblem> scriptWarnings(const EpisodeProfile& profile, std::string_view script,
                                          const ScriptReading& reading);

}  // namespace lvltext
