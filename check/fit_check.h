#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "textfiles/file_system.h"

namespace lvltext {

/// The whole lvltext-check program: `arguments` are those after the program's name. Writes the
/// report, as text or as JSON, to standard output with `lineEnd` ending each line, or what is
/// wrong to standard error. Returns the exit status: 0 when every episode checked fits, 1 when
/// one does not, 2 for a usage error or an episode asked for whose lists are not there.
int runCheck(const std::vector<std::string>& arguments, FileSystem& fileSystem, Console& console,
             std::string_view lineEnd);

}  // namespace lvltext
