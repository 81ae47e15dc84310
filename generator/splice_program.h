#pragma once

#include <string_view>

#include "console/console.h"
#include "generator/episode_profile.h"
#include "textfiles/file_system.h"

namespace lvltext {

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
