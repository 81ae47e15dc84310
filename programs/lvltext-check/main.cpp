/*
 * Runs the fit check on the command-line arguments, without the program's own name, against the
 * disk, the system console and its line end.
 */
#include <string>
#include <vector>

#include "check/fit_check.h"
#include "console/console.h"
#include "textfiles/file_system.h"

int main(int argumentCount, char** arguments) {
  const std::vector<std::string> given(arguments + (argumentCount > 0 ? 1 : 0),
                                       arguments + argumentCount);
  return lvltext::runCheck(given, lvltext::diskFileSystem(), lvltext::systemConsole(),
                           lvltext::systemLineEnd());
}
