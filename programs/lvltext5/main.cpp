/*
 * Runs the program for episodeProfile5 on the command-line arguments, without the program's own
 * name, against the disk and the system console, and returns its exit status.
 */
#include <string>
#include <vector>

#include "console/console.h"
#include "generator/episode_profile.h"
#include "generator/run_program.h"
#include "textfiles/file_system.h"

int main(int argumentCount, char** arguments) {
  const std::vector<std::string> given(arguments + (argumentCount > 0 ? 1 : 0),
                                       arguments + argumentCount);
  return lvltext::runEpisodeProgram(lvltext::episodeProfile5, given, lvltext::diskFileSystem(),
                                    lvltext::systemConsole());
}
