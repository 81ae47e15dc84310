// Any bytes as a patch script of either episode: its lines give it back byte for byte and each
// directive's values write their bytes one after the other; the reader never crashes or hangs,
// tells every fault and everything it leaves out with a place inside the script, and gives
// texts the lists can be written from; the program, named the script or finding it, leaves
// either both lists or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "check/check_test_support.h"
#include "generator/lists_program.h"
#include "generator/patch_script_reader.h"
#include "generator/script_lines.h"
#include "generator/script_lists.h"
#include "textfiles/list_data.h"
#include "textfiles/memory_file_system.h"
#include "textfiles/text_line_reader.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

/// The lines and directives account for every byte, and each value writes where the one
/// before it ended.
void checkLines(const std::string& script, std::size_t lineCount) {
  const lvltext::ScriptLines split = lvltext::splitScriptLines(script);
  require(lvltext::joinScriptLines(split.lines) == script);
  require(split.lines.size() <= lineCount);
  std::size_t visited = 0;
  lvltext::visitScriptDirectives(script, [&](const lvltext::ScriptDirective&) { ++visited; }, {});
  require(visited == split.directives.size());
  for (std::size_t index = 0; index < split.directives.size(); ++index) {
    const lvltext::ScriptDirective& directive = split.directives[index];
    require(directive.firstLine >= 1 && directive.firstLine <= directive.lastLine &&
            directive.lastLine <= split.lines.size());
    require(split.lines[directive.firstLine - 1].role == lvltext::LineRole::Directive &&
            split.lines[directive.firstLine - 1].directive == index);
    require(directive.kind != lvltext::DirectiveKind::Patch || directive.address ||
            directive.fault);
    std::uint64_t next = directive.address.value_or(0);
    for (const lvltext::PatchWrite& write : directive.writes) {
      require(write.address == next);
      require(write.line >= directive.firstLine && write.line <= directive.lastLine);
      require(write.column >= 1 && write.column <= split.lines[write.line - 1].text.size());
      next = write.end();
    }
    if (directive.fault) {
      require(directive.fault->place.line >= directive.firstLine &&
              directive.fault->place.line <= directive.lastLine);
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::size_t lineCount = 1;
  for (const char c : script) lineCount += c == '\n' ? 1 : 0;
  checkLines(script, lineCount);
  for (const lvltext::EpisodeProfile* profile :
       {&lvltext::episodeProfile6, &lvltext::episodeProfile5}) {
    const lvltext::ScriptReading reading = lvltext::readPatchScript(*profile, script);
    for (const lvltext::ScriptProblem& problem : reading.errors) {
      require(problem.line >= 1 && problem.line <= lineCount + 1 && problem.column >= 1);
    }
    for (const lvltext::ScriptProblem& problem : reading.leftOut) {
      // Only the count of what is not told one by one stands for the script as a whole.
      require((problem.line >= 1 && problem.line <= lineCount && problem.column >= 1) ||
              (problem.line == 0 && &problem == &reading.leftOut.back()));
    }
    require(reading.leftOut.size() <= lvltext::leftOutKept + 1);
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

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"6"}, std::vector<std::string>{"--script", "Q6PATCHFILE.TXT"}}) {
    lvltext::MemoryFileSystem files;
    files.files["Q6PATCHFILE.TXT"] = script;
    lvltext::RecordingConsole console;
    const int status = lvltext::runLists(arguments, files, console, "\n");
    require(status == 0 || status == 1 || (status == 2 && arguments.size() == 2));
    require(files.files.size() == (status == 0 ? 3u : 1u));
  }
  return 0;
}
