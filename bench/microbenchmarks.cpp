// Microbenchmarks for the two inner loops: splitting a list into lines and searching the level
// namespace for a text; and for reading a patch script back into its lists.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "check/check_test_support.h"
#include "check/fit_report.h"
#include "generator/address_texts.h"
#include "generator/generator_run.h"
#include "generator/level_namespace.h"
#include "generator/patch_script_reader.h"
#include "generator/run_program.h"
#include "generator/script_lists.h"
#include "generator/text_search.h"
#include "textfiles/list_data.h"
#include "textfiles/memory_file_system.h"
#include "textfiles/text_line_reader.h"

namespace {

using lvltext::LevelNamespace;

void readAllLines(benchmark::State& state, const std::string& list) {
  lvltext::MemoryFileSystem fileSystem;
  fileSystem.files["LIST.TXT"] = list;
  for (auto _ : state) {
    lvltext::TextLineReader reader(fileSystem);
    reader.open("LIST.TXT");
    std::size_t lines = 0;
    while (!reader.atEnd()) {
      benchmark::DoNotOptimize(reader.readLine());
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}

void BM_ReadShortLines(benchmark::State& state) {
  std::string list;
  for (int i = 0; i < state.range(0); ++i) list += "The stairs are slippery_mind your step\r\n";
  readAllLines(state, list);
}
BENCHMARK(BM_ReadShortLines)->Arg(25)->Arg(100000);

void BM_ReadOneLongLine(benchmark::State& state) {
  readAllLines(state, std::string(static_cast<std::size_t>(state.range(0)), 'x') + "\r\n");
}
BENCHMARK(BM_ReadOneLongLine)->Arg(1 << 20)->Arg(16 << 20);

/// A namespace filled as a real episode might be: many short texts up to the limit.
LevelNamespace filledNamespace() {
  LevelNamespace levelNamespace(0xF40);
  for (int i = 0; levelNamespace.length() < 0x14CE - 40; ++i) {
    levelNamespace.append("Level " + std::to_string(i) + ": watch out for the falling rocks");
  }
  return levelNamespace;
}

void BM_FindStoredText(benchmark::State& state) {
  LevelNamespace levelNamespace = filledNamespace();
  const std::string text = "watch out for the falling rocks";
  for (auto _ : state) benchmark::DoNotOptimize(levelNamespace.find(text));
}
BENCHMARK(BM_FindStoredText);

void BM_FindNewText(benchmark::State& state) {
  // The whole content is searched, and the text is not found.
  LevelNamespace levelNamespace = filledNamespace();
  const std::string text = "A text that is stored nowhere yet, of a usual length";
  for (auto _ : state) benchmark::DoNotOptimize(levelNamespace.find(text));
}
BENCHMARK(BM_FindNewText);

// The search itself on the input that makes a naive search quadratic.
void BM_SearchPeriodicWorstCase(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string haystack = std::string(length, 'a') + '\0';
  const std::string needle = std::string(length / 2 - 1, 'a') + 'b' + '\0';
  for (auto _ : state) benchmark::DoNotOptimize(lvltext::findLeftmost(haystack, needle));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}
BENCHMARK(BM_SearchPeriodicWorstCase)->Arg(1 << 16)->Arg(1 << 22);

/// The whole check of an entry list of short distinct texts, read from memory: its cost must
/// grow about linearly with the list, however far past the room it goes.
void BM_CheckLongList(benchmark::State& state) {
  lvltext::MemoryFileSystem fileSystem;
  std::string list;
  for (int i = 0; i < state.range(0); ++i) list += "Level text " + std::to_string(i) + "\r\n";
  fileSystem.files["6ENTER.TXT"] = list;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lvltext::checkEpisode(lvltext::episodeProfile6, fileSystem));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckLongList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

/// The same for a list saved as UTF-16: every text is short pieces between NUL bytes.
void BM_CheckUtf16List(benchmark::State& state) {
  lvltext::MemoryFileSystem fileSystem;
  std::string list = "\xFF\xFE";
  for (int i = 0; i < state.range(0); ++i) {
    for (const char c : "Level text " + std::to_string(i) + "\r\n") list.append({c, '\0'});
  }
  fileSystem.files["6ENTER.TXT"] = list;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lvltext::checkEpisode(lvltext::episodeProfile6, fileSystem));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckUtf16List)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// One keystroke in an editor of the lists: the whole check of 25 entry texts and 25 names.
void BM_CheckFullEpisode(benchmark::State& state) {
  lvltext::ListReading entries;
  lvltext::ListReading names;
  entries.present = names.present = true;
  for (int i = 0; i < 25; ++i) {
    entries.lines.push_back("Level " + std::to_string(i) + ": mind the falling rocks_and the bats");
    names.lines.push_back("The cave number " + std::to_string(i));
    entries.bytes += entries.lines.back() + "\r\n";
    names.bytes += names.lines.back() + "\r\n";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        lvltext::checkLists(lvltext::episodeProfile6, entries, names, std::nullopt));
  }
}
BENCHMARK(BM_CheckFullEpisode)->Unit(benchmark::kMicrosecond);

}  // namespace

/// A patch script of about `bytes` bytes as lvltext6 writes it: many levels whose entry texts
/// repeat a few stored ones, and 25 names.
std::string scriptOfAbout(std::size_t bytes) {
  std::vector<std::string> entries;
  std::vector<std::string> names;
  for (int i = 0; i < 25; ++i) names.push_back("Hall_" + std::to_string(i));
  lvltext::MemoryFileSystem files;
  std::string script;
  while (script.size() < bytes) {
    for (int i = 0; i < 200; ++i) {
      entries.push_back("Mind the stairs_they are slippery, " +
                        std::to_string(entries.size() % 20));
    }
    files.files["6ENTER.TXT"] = lvltext::listData(entries);
    files.files["6NAMES.TXT"] = lvltext::listData(names);
    lvltext::GeneratorRun run(lvltext::episodeProfile6, files);
    if (run.run() != lvltext::RunOutcome::Completed) std::abort();
    lvltext::closeAllFiles(run.reader(), run.writer());
    script = files.files["Q6PATCHFILE.TXT"];
  }
  return script;
}

// What lvltext-lists does once the script is in memory: read it, and make both list files.
void BM_ReadScriptGiveLists(benchmark::State& state) {
  const std::string script = scriptOfAbout(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const lvltext::ScriptReading reading =
        lvltext::readPatchScript(lvltext::episodeProfile6, script);
    if (!reading.readable()) std::abort();
    const lvltext::ScriptLists lists = lvltext::listsFromScript(reading);
    benchmark::DoNotOptimize(lvltext::listData(lists.entryLines));
    benchmark::DoNotOptimize(lvltext::listData(lists.nameLines));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
  state.counters["scriptBytes"] = static_cast<double>(script.size());
}
BENCHMARK(BM_ReadScriptGiveLists)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

/// A mod's own patch script of about `bytes`: hand-written patches elsewhere of every form,
/// comments and other directives, with the programs' level texts of `folder`'s lists among them
/// and a few of their pointer lines moved up.
std::string modScriptOfAbout(std::size_t bytes, lvltext::MemoryFileSystem folder) {
  lvltext::GeneratorRun run(lvltext::episodeProfile6, folder);
  if (run.run() != lvltext::RunOutcome::Completed) std::abort();
  lvltext::closeAllFiles(run.reader(), run.writer());
  const std::string& programs = folder.files["Q6PATCHFILE.TXT"];
  const std::string levelLines = programs.substr(12, programs.size() - 12 - 6);
  std::string other;
  for (std::size_t i = 0; other.size() < bytes / 2; ++i) {
    const std::string address = lvltext::hexText(0x40000 + i * 16);
    other += "%patch $" + address + " \"Hint number " + std::to_string(i) + "\" $00\r\n";
    other += "# the door of room " + std::to_string(i) + "\r\n";
    other +=
        "%PATCH $" + lvltext::hexText(0x40008 + i * 16) + " $0010W $12345678L\r\n  $01 $02\r\n";
    if (i % 100 == 0) other += "%version 1." + std::to_string(i) + "\r\n\r\n";
  }
  return "%ext VX6\r\n%patch $32516 $1E000F40RL\r\n" + other + levelLines + other + "%end\r\n";
}

// lvltext6 --into on a mod's script of 16 MB, all in memory: reading the script and the lists,
// the run, sorting the script's lines, the splice, and writing the new script and its backup.
void BM_SpliceModScript(benchmark::State& state) {
  std::vector<std::string> entries;
  for (int i = 0; i < 2000; ++i) entries.push_back("Mind the stairs, " + std::to_string(i % 20));
  std::vector<std::string> names;
  for (int i = 0; i < 25; ++i) names.push_back("Hall_" + std::to_string(i));
  lvltext::MemoryFileSystem folder;
  folder.files["6ENTER.TXT"] = lvltext::listData(entries);
  folder.files["6NAMES.TXT"] = lvltext::listData(names);
  const std::string script = modScriptOfAbout(static_cast<std::size_t>(state.range(0)), folder);
  for (auto _ : state) {
    state.PauseTiming();
    folder.files["MOD.TXT"] = script;
    folder.files.erase("MOD.TXT.bak");
    state.ResumeTiming();
    lvltext::RecordingConsole console;
    if (lvltext::runEpisodeProgram(lvltext::episodeProfile6, {"--into", "MOD.TXT"}, folder,
                                   console) != 0) {
      state.SkipWithError(console.error.c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
  state.counters["scriptBytes"] = static_cast<double>(script.size());
}
BENCHMARK(BM_SpliceModScript)->Arg(16'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
