#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "generator/episode_profile.h"
#include "textfiles/file_system.h"

namespace lvltext {

/// A script with the level texts of the lists written into it, or why it cannot have them.
struct ScriptWithTexts {
  /// The whole new script; none when it cannot be made.
  std::optional<std::string> script;
  /// The lines of the old script that it keeps.
  std::size_t keptLines = 0;
  /// Each line of the old script that stops it, told with the script's name, line and column.
  std::vector<std::string> lineProblems;
  /// Otherwise what stops it: the texts do not fit (by how much), no list is there, a list
  /// cannot be read.
  std::string failure;
};

/// The patch script `script` with its own level texts replaced by the lines the plain run writes
/// from the lists in `listsFolder`, between its header and "%end" (classifyForSplice,
/// spliceLines). Used by "--into" and by the page, which saves a script it opened back into
/// itself.
ScriptWithTexts scriptWithTexts(const EpisodeProfile& profile, FileSystem& listsFolder,
                                std::string_view scriptName, std::string_view script);

/// "--into FILE": reads the lists as the plain run does and writes the lines that run writes
/// between its header and "%end" into the patch script FILE, in place of FILE's own lines of
/// the level texts; FILE's other lines are kept byte for byte. FILE is replaced whole, its
/// old bytes kept as FILE.bak, or not at all: when the texts do not fit, when a line of FILE
/// cannot be taken apart from the level texts, when FILE is of the other episode or cannot be
/// read, or when a file cannot be written. What happened is told in one line per fact, success
/// on standard output, anything else on standard error. Returns the exit status: 0 when FILE
/// was replaced, 1 otherwise.
int runInto(const EpisodeProfile& profile, std::string_view fileName, FileSystem& fileSystem,
            Console& console);

}  // namespace lvltext
