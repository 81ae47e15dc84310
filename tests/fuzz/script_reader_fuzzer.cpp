// Any bytes as a patch script of either episode: the reader never crashes or hangs, tells every
// fault with a place inside the script, and gives texts the lists can be written from; the
// program leaves either both lists or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "check/check_test_support.h"
#include "generator/lists_program.h"
#include "generator/patch_script_reader.h"
#include "generator/script_lists.h"
#include "textfiles/list_data.h"
#include "textfiles/memory_file_system.h"
#include "textfiles/text_line_reader.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::size_t lineCount = 1;
  for (const char c : script) lineCount += c == '\n' ? 1 : 0;
  for (const lvltext::EpisodeProfile* profile :
       {&lvltext::episodeProfile6, &lvltext::episodeProfile5}) {
    const lvltext::ScriptReading reading = lvltext::readPatchScript(*profile, script);
    for (const lvltext::ScriptProblem& problem : reading.errors) {
      require(problem.line >= 1 && problem.line <= lineCount + 1 && problem.column >= 1);
    }
    require(reading.errors.size() <= lvltext::errorsKept + 1);
    if (!reading.readable()) continue;
    require(reading.ended);
    require(reading.names.size() <= lvltext::nameSlotCount(*profile));
    const lvltext::ScriptLists lists = lvltext::listsFromScript(reading);
    require(lists.entryLines.size() == reading.entries.size());
    // The list files read back as exactly the lines.
    for (const auto* lines : {&lists.entryLines, &lists.nameLines}) {
      lvltext::MemoryFileSystem files;
      files.files["LIST.TXT"] = lvltext::listData(*lines);
      lvltext::TextLineReader reader(files);
      reader.open("LIST.TXT");
      for (const std::string& line : *lines) {
        require(!reader.atEnd() && reader.readLine() == line);
      }
      require(reader.atEnd());
    }
  }

  lvltext::MemoryFileSystem files;
  files.files["Q6PATCHFILE.TXT"] = script;
  lvltext::RecordingConsole console;
  const int status = lvltext::runLists({"6"}, files, console, "\n");
  require(status == 0 || status == 1);
  require(files.files.size() == (status == 0 ? 3u : 1u));
  return 0;
}
