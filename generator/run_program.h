#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "generator/episode_profile.h"
#include "textfiles/file_system.h"

namespace lvltext {

/// The program as started; `arguments` are those after its name. "--help" and "--version"
/// print what they tell and write no file, wherever they stand; "--into FILE" (or
/// "--into=FILE") writes the level texts into the patch script FILE (runInto), and "--into"
/// without a FILE, or twice, is a usage error (status 2) that writes nothing. Any other
/// argument is ignored, as it always was, and the plain run (runProgram) writes the patch
/// script. Returns the exit status.
int runEpisodeProgram(const EpisodeProfile& profile, const std::vector<std::string>& arguments,
                      FileSystem& fileSystem, Console& console);

/// The plain run: one run for the profile; after an overflow the notice and the wait for
/// the user's line; then the files are closed. Returns the exit status: 0, or 1 when a list
/// failed while it was read, the patch script could not be written in full, or memory ran out
/// (each told in one line on standard error, after everything else).
int runProgram(const EpisodeProfile& profile, FileSystem& fileSystem, Console& console);

/// Tells a failure in one line on standard error, "<program>: <what>" and CR LF. In a console
/// window of its own, which closes when the program ends, the user's Enter is awaited first so
/// that the message can be read.
void reportFailure(Console& console, const EpisodeProfile& profile, std::string_view what);

}  // namespace lvltext
