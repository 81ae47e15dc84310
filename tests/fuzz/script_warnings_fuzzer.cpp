// Any bytes as a patch script of either episode: what patch loaders make of each line is told
// with a place inside the line, each kind once and in order, a TAB where there is one; made a
// space, a TAB changes no other hazard but \n and a space. The script's warnings have places
// inside the script, at most 200 and the count of the rest; nothing crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "generator/patch_loaders.h"
#include "generator/patch_script_reader.h"
#include "generator/script_warnings.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void checkLine(std::string_view line) {
  const std::vector<lvltext::LoaderHazard> hazards = lvltext::loaderHazards(line);
  for (std::size_t i = 0; i < hazards.size(); ++i) {
    require(hazards[i].column >= 1 && hazards[i].column <= line.size());
    require(!hazards[i].what.empty());
    require(i == 0 || hazards[i - 1].kind < hazards[i].kind);
    if (hazards[i].kind == lvltext::LoaderHazardKind::Tab) {
      require(line[hazards[i].column - 1] == '\t');
    }
  }
  // Its writer meant a TAB as a blank: made a space, it changes nothing else loaders misread.
  std::string spaced(line);
  for (char& c : spaced) c = c == '\t' ? ' ' : c;
  const auto others = [](const std::vector<lvltext::LoaderHazard>& all) {
    std::vector<std::pair<lvltext::LoaderHazardKind, std::size_t>> kept;
    for (const lvltext::LoaderHazard& hazard : all) {
      if (hazard.kind != lvltext::LoaderHazardKind::Tab &&
          hazard.kind != lvltext::LoaderHazardKind::BackslashNSpace) {
        kept.emplace_back(hazard.kind, hazard.column);
      }
    }
    return kept;
  };
  require(others(hazards) == others(lvltext::loaderHazards(spaced)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::size_t lineCount = 1;
  for (std::size_t start = 0; start <= script.size();) {
    std::size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    checkLine(std::string_view(script).substr(start, end - start));
    lineCount += end < script.size() ? 1 : 0;
    start = end + 1;
  }
  for (const lvltext::EpisodeProfile* profile :
       {&lvltext::episodeProfile6, &lvltext::episodeProfile5}) {
    const lvltext::ScriptReading reading = lvltext::readPatchScript(*profile, script);
    const std::vector<lvltext::ScriptProblem> warnings =
        lvltext::scriptWarnings(*profile, script, reading);
    require(warnings.size() <= lvltext::scriptWarningsKept + 1);
    for (const lvltext::ScriptProblem& warning : warnings) {
      require((warning.line >= 1 && warning.line <= lineCount && warning.column >= 1) ||
              (warning.line == 0 && &warning == &warnings.back()));
    }
  }
  return 0;
}
