#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "generator/episode_profile.h"
#include "generator/run_program.h"
#include "textfiles/memory_file_system.h"

namespace lvltext {

/// Standard output and error, kept; no input, and the waits for it counted.
class RecordingConsole final : public Console {
 public:
  std::string output;
  std::string error;
  std::size_t waits = 0;
  void writeOutput(std::string_view bytes) override { output.append(bytes); }
  void writeError(std::string_view bytes) override { error.append(bytes); }
  bool inputIsTerminal() override { return false; }
  void discardFirstInputItem() override { ++waits; }
  void readLineAtTerminal(std::string_view) override {}
};

/// The lines as a list with CR LF line ends.
inline std::string listOf(const std::vector<std::string>& lines) {
  std::string list;
  for (const std::string& line : lines) list += line + "\r\n";
  return list;
}

/// A folder in memory that holds the episode's two lists.
inline MemoryFileSystem folderWithLists(const EpisodeProfile& profile,
                                        const std::vector<std::string>& entries,
                                        const std::vector<std::string>& names) {
  MemoryFileSystem folder;
  folder.files[std::string(profile.entryListFile)] = listOf(entries);
  folder.files[std::string(profile.nameListFile)] = listOf(names);
  return folder;
}

/// Runs the episode's program in `folder`; the patch script it leaves there.
inline std::string scriptWrittenIn(const EpisodeProfile& profile, MemoryFileSystem& folder) {
  RecordingConsole console;
  runProgram(profile, folder, console);
  return folder.files[std::string(profile.patchScriptFile)];
}

}  // namespace lvltext
