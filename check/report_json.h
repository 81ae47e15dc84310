#pragma once

#include <string>
#include <vector>

#include "check/fit_report.h"
#include "generator/script_lists.h"
#include "generator/script_warning_levels.h"

namespace lvltext {

/// The reports as one JSON object, {"episodes": [...]}, in ASCII, ending with a line end (LF).
/// Texts are byte strings, so each is given exactly as hexadecimal ("hex") beside a form for
/// people ("text"), where every byte that is not printable ASCII is <XX>.
std::string reportJson(const std::vector<EpisodeReport>& reports);

/// A patch script read back, as JSON in ASCII: the list lines lvltext-lists writes from it
/// ("entries", "names"; each as "hex" and "text", with the script line that set its slot), every
/// problem with its line and column ("fatal" when the script cannot be read; lvltext-lists then
/// writes no list), the notes on texts a list cannot hold as they are, and the warnings on the
/// script's own lines ("warnings": each with its place, "what", "toDo" and the "levels" its line
/// concerns, as {"list", "level"}).
std::string scriptListsJson(const ScriptReading& reading, const ScriptLists& lists,
                            const std::vector<LevelWarning>& warnings);

}  // namespace lvltext
