// Any bytes as a mod's own patch script, and any arguments, through lvltext6 --into: the splice
// never crashes or hangs; what it refuses it names with a place inside the script; a script it
// splices keeps every other line in order, is spliced again into the same bytes, and reads back
// as the lists; the program replaces the script with exactly that and keeps the old one, or
// leaves it as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "check/check_test_support.h"
#include "generator/patch_script_reader.h"
#include "generator/run_program.h"
#include "generator/script_lists.h"
#include "generator/script_splice.h"
#include "textfiles/memory_file_system.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

const lvltext::EpisodeProfile& profile = lvltext::episodeProfile6;
const std::vector<std::string> entries = {"Hi_there", "", "Good luck in the caves", "the caves"};
const std::vector<std::string> names = {"Deep_Pit"};

/// The lines the plain run writes between its header and "%end" for the lists above.
const std::string& levelLines() {
  static const std::string lines = [] {
    lvltext::MemoryFileSystem folder = lvltext::folderWithLists(profile, entries, names);
    const std::string script = lvltext::scriptWrittenIn(profile, folder);
    return script.substr(profile.extLine.size() + 4,
                         script.size() - profile.extLine.size() - 4 - 6);
  }();
  return lines;
}

/// A script that begins with "ARGS " gives the arguments on its first line, split at spaces.
std::vector<std::string> argumentsOf(std::string& script) {
  if (!script.starts_with("ARGS ")) return {"--into", "MOD.TXT"};
  const std::size_t end = std::min(script.find('\n'), script.size());
  std::vector<std::string> arguments;
  std::size_t start = 5;
  while (start <= end) {
    const std::size_t space = std::min(script.find(' ', start), end);
    arguments.push_back(script.substr(start, space - start));
    start = space + 1;
  }
  script.erase(0, std::min(end + 1, script.size()));
  return arguments;
}

/// The splice itself: refusals, or a script that keeps the other lines and reads back.
std::optional<std::string> checkSplice(const std::string& script) {
  const lvltext::SpliceClassification classified = lvltext::classifyForSplice(profile, script);
  std::size_t lineCount = 1;
  for (const char c : script) lineCount += c == '\n' ? 1 : 0;
  for (const lvltext::ScriptProblem& problem : classified.refusals) {
    require(problem.line <= lineCount && (problem.line == 0) == (problem.column == 0));
  }
  if (!classified.refusals.empty()) return std::nullopt;
  const lvltext::SplicedScript spliced =
      lvltext::spliceLines(profile, classified, levelLines(), entries.size());
  if (!spliced.refusals.empty()) return std::nullopt;

  // Without the level lines, it is the old script's lines in order: every one that was not of
  // the level texts, some empty ones, a CR LF after a last line that had no line end.
  if (script.find(levelLines()) == std::string::npos) {
    const std::size_t at = spliced.bytes.find(levelLines());
    require(at != std::string::npos);
    std::string rest = spliced.bytes;
    rest.erase(at, levelLines().size());
    std::size_t position = 0;
    std::size_t keptLines = 0;
    for (const lvltext::SpliceLine& line : classified.lines) {
      const std::string bytes = std::string(line.text) + std::string(line.end);
      const bool there = rest.compare(position, bytes.size(), bytes) == 0;
      if (line.role == lvltext::SpliceRole::Kept) require(there);
      if (line.role == lvltext::SpliceRole::LevelText || !there) continue;
      position += bytes.size();
      ++keptLines;
    }
    if (position + 2 == rest.size()) require(rest.ends_with("\r\n"));
    require(position == rest.size() || position + 2 == rest.size());
    require(keptLines == spliced.keptLines);
  }

  // Spliced again, it stays as it is.
  const lvltext::SpliceClassification again = lvltext::classifyForSplice(profile, spliced.bytes);
  require(again.refusals.empty());
  const lvltext::SplicedScript twice =
      lvltext::spliceLines(profile, again, levelLines(), entries.size());
  require(twice.refusals.empty() && twice.bytes == spliced.bytes);

  // Where the script reader can read it, it gives the lists back.
  const lvltext::ScriptReading reading = lvltext::readPatchScript(profile, spliced.bytes);
  if (reading.readable()) {
    const lvltext::ScriptLists lists = lvltext::listsFromScript(reading);
    require(lists.entryLines == entries && lists.nameLines == names);
  }
  return spliced.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> arguments = argumentsOf(script);
  const std::optional<std::string> spliced = checkSplice(script);

  lvltext::MemoryFileSystem folder = lvltext::folderWithLists(profile, entries, names);
  folder.files["MOD.TXT"] = script;
  const auto before = folder.files;
  lvltext::RecordingConsole console;
  const int status = lvltext::runEpisodeProgram(profile, arguments, folder, console);
  require(status >= 0 && status <= 2);
  require(console.waits == 0 || arguments != std::vector<std::string>{"--into", "MOD.TXT"});
  if (arguments == std::vector<std::string>{"--into", "MOD.TXT"}) {
    if (spliced) {
      require(status == 0 && folder.files["MOD.TXT"] == *spliced &&
              folder.files["MOD.TXT.bak"] == script && folder.files.size() == before.size() + 1);
    } else {
      require(status == 1 && folder.files == before);
    }
  }
  return 0;
}
