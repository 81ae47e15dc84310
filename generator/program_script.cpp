/*
 * Runs an episode's generator on lists held in a MemoryFileSystem under the profile's file names,
 * and returns its outcome together with the script it wrote.
 */
#include "generator/program_script.h"

#include "textfiles/list_data.h"
#include "textfiles/memory_file_system.h"

namespace lvltext {

ProgramScript programScriptOf(const EpisodeProfile& profile,
                              const std::vector<std::string>& entryLines,
                              const std::vector<std::string>& nameLines) {
  MemoryFileSystem files;
  files.files[std::string(profile.entryListFile)] = listData(entryLines);
  files.files[std::string(profile.nameListFile)] = listData(nameLines);
  GeneratorRun run(profile, files);
  const RunOutcome outcome = run.run();
  closeAllFiles(run.reader(), run.writer());
  // The script is taken only after both files are closed, and operator[] gives an empty script
  // when the run never created that file.
  return {outcome, files.files[std::string(profile.patchScriptFile)]};
}

}  // namespace lvltext
