#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lvltext {

/// The lines of `joined`, where every line ends with one LF (none may hold an LF itself).
/// Bytes after the last LF make one more line.
std::vector<std::string> splitLines(std::string_view joined);

/// A list file that the programs read back as exactly `lines`, each ending with CR LF. A line
/// ending in CR gets one more CR: the reader takes up to two CRs before an LF into the line end.
/// No line may hold an LF or a 0x1A byte (the end of a list's data).
std::string listData(const std::vector<std::string>& lines);

}  // namespace lvltext
