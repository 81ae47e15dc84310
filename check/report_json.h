#pragma once

#include <string>
#include <vector>

#include "check/fit_report.h"

namespace lvltext {

/// The reports as one JSON object, {"episodes": [...]}, in ASCII, ending with a line end (LF).
/// Texts are byte strings, so each is given exactly as hexadecimal ("hex") beside a form for
/// people ("text"), where every byte that is not printable ASCII is <XX>.
std::string reportJson(const std::vector<EpisodeReport>& reports);

}  // namespace lvltext
