#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/fit_report.h"

namespace lvltext {

/// How the views may show bytes.
struct ShowingBytes {
  /// UTF-8 characters may be shown as themselves beside their bytes: standard output is a
  /// terminal that shows UTF-8.
  bool utf8 = false;
};

/// The bytes as any terminal can show them: printable ASCII as it is, every other byte as <XX>.
std::string printable(std::string_view bytes);

/// The lines the game shows for `text`: each "_" starts a new one.
std::vector<std::string_view> gameLines(std::string_view text);

/// The warning in one sentence, without the list and line it concerns.
std::string warningMessage(const EpisodeReport& report, const Warning& warning,
                           ShowingBytes showing);

/// "The texts fit, with 1 warning above: lvltext6 writes a complete patch script."
std::string verdictLine(const EpisodeReport& report);

/// The report for people, in lines ending with LF.
std::string reportText(const EpisodeReport& report, ShowingBytes showing);

}  // namespace lvltext
