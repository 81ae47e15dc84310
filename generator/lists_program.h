#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "textfiles/file_system.h"

namespace lvltext {

/// The whole lvltext-lists program: `arguments` are those after the program's name. Reads each
/// episode's patch script and writes the two lists that give it back, with CR LF line ends.
/// What it cannot do goes to standard error, `lineEnd` ending each line. Returns the exit
/// status: 0 when the lists were written, 1 when a script cannot be read or a list cannot be
/// written, 2 for a usage error, a missing script or a list that is there already. No list is
/// written unless every script asked for can be read.
int runLists(const std::vector<std::string>& arguments, FileSystem& fileSystem, Console& console,
             std::string_view lineEnd);

}  // namespace lvltext
