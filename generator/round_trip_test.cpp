// From lists to a script, back to lists and to a script again, over generated lists of both
// episodes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "generator/generator_run.h"
#include "generator/patch_script_reader.h"
#include "generator/script_lists.h"
#include "textfiles/list_data.h"
#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

/// The script the episode's program writes from these lists, or nothing when its run does not
/// complete.
std::optional<std::string> scriptFrom(const EpisodeProfile& profile,
                                      const std::vector<std::string>& entries,
                                      const std::vector<std::string>& names) {
  MemoryFileSystem files;
  files.files[std::string(profile.entryListFile)] = listData(entries);
  files.files[std::string(profile.nameListFile)] = listData(names);
  GeneratorRun run(profile, files);
  const RunOutcome outcome = run.run();
  closeAllFiles(run.reader(), run.writer());
  if (outcome != RunOutcome::Completed) return std::nullopt;
  return files.files[std::string(profile.patchScriptFile)];
}

/// Lines such as a designer writes, and the awkward ones: texts and ends of texts used again,
/// quotes, "_", empty lines, high bytes, CRs inside and at the end, long texts, and NUL bytes
/// when asked for.
class ListMaker {
 public:
  ListMaker(unsigned seed, bool withNul) : random_(seed), withNul_(withNul) {}

  std::vector<std::string> lines(std::size_t most) {
    std::vector<std::string> made(pick(most + 1));
    for (std::string& line : made) line = text();
    return made;
  }

 private:
  std::size_t pick(std::size_t below) {
    return std::uniform_int_distribution<std::size_t>(0, below - 1)(random_);
  }

  std::string text() {
    const std::size_t kind = pick(10);
    if (kind == 0 && !earlier_.empty()) return earlier_[pick(earlier_.size())];
    if (kind == 1 && !earlier_.empty()) {
      const std::string& whole = earlier_[pick(earlier_.size())];
      return whole.substr(pick(whole.size() + 1));
    }
    if (kind == 2) return "";
    static const std::string pieces[] = {"a",    "Cave", " ",    "\"", "_",  "$00", "#",
                                         "\xE9", "\x80", "\xFF", "\r", "RL", "%end"};
    std::string made;
    const std::size_t length = kind == 3 ? 229 + pick(40) : pick(12);
    while (made.size() < length) made += pieces[pick(std::size(pieces))];
    if (withNul_ && pick(4) == 0) made.insert(pick(made.size() + 1), 1, '\0');
    earlier_.push_back(made);
    return made;
  }

  std::mt19937 random_;
  bool withNul_;
  std::vector<std::string> earlier_;
};

/// What each slot shows, read back from the script.
std::vector<std::optional<SlotText>> shownWithoutLines(std::vector<std::optional<SlotText>> slots) {
  for (auto& slot : slots) {
    if (slot) slot->line = 0;
  }
  return slots;
}

/// The text the game shows for a list line: up to its first NUL, each "_" a line break.
std::string gameShows(const std::string& line) {
  std::string shown = line.substr(0, line.find('\0'));
  std::replace(shown.begin(), shown.end(), '_', '\n');
  return shown;
}

// Lists without NUL bytes come back so that the program writes the same script from them.
TEST(RoundTripTest, ListsWithoutNulGiveTheSameScriptBack) {
  std::size_t checked = 0;
  for (const EpisodeProfile* profile : {&episodeProfile6, &episodeProfile5}) {
    for (unsigned seed = 0; seed < 200; ++seed) {
      ListMaker maker(seed, false);
      const std::vector<std::string> entries = maker.lines(seed % 7 == 0 ? 40 : 8);
      const std::vector<std::string> names = maker.lines(seed % 5 == 0 ? 30 : 8);
      const std::optional<std::string> script = scriptFrom(*profile, entries, names);
      if (!script) continue;
      const ScriptReading reading = readPatchScript(*profile, *script);
      ASSERT_TRUE(reading.readable()) << reading.errors.front().what;
      const ScriptLists lists = listsFromScript(reading);
      EXPECT_EQ(scriptFrom(*profile, lists.entryLines, lists.nameLines), script)
          << profile->programName << " seed " << seed;
      ++checked;
    }
  }
  EXPECT_GT(checked, 200u);
}

// Any complete script, NUL bytes in its lists or not: every slot of the script written from
// its lists shows the same text as in the script itself, which is what its list line shows.
TEST(RoundTripTest, EverySlotShowsTheSameTextInTheGame) {
  std::size_t checked = 0;
  for (const EpisodeProfile* profile : {&episodeProfile6, &episodeProfile5}) {
    for (unsigned seed = 0; seed < 200; ++seed) {
      ListMaker maker(seed, true);
      const std::vector<std::string> entries = maker.lines(12);
      const std::vector<std::string> names = maker.lines(seed % 5 == 0 ? 30 : 8);
      const std::optional<std::string> script = scriptFrom(*profile, entries, names);
      if (!script) continue;
      const ScriptReading reading = readPatchScript(*profile, *script);
      ASSERT_TRUE(reading.readable()) << reading.errors.front().what;
      ASSERT_EQ(reading.entries.size(), entries.size());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(reading.entries[i]->shown, gameShows(entries[i])) << "seed " << seed;
      }
      ASSERT_EQ(reading.names.size(), std::min<std::size_t>(names.size(), 25));
      for (std::size_t i = 0; i < reading.names.size(); ++i) {
        EXPECT_EQ(reading.names[i]->shown, gameShows(names[i])) << "seed " << seed;
      }
      const ScriptLists lists = listsFromScript(reading);
      const std::optional<std::string> again =
          scriptFrom(*profile, lists.entryLines, lists.nameLines);
      ASSERT_TRUE(again);
      const ScriptReading readAgain = readPatchScript(*profile, *again);
      EXPECT_EQ(shownWithoutLines(readAgain.entries), shownWithoutLines(reading.entries));
      EXPECT_EQ(shownWithoutLines(readAgain.names), shownWithoutLines(reading.names));
      ++checked;
    }
  }
  EXPECT_GT(checked, 200u);
}

}  // namespace
}  // namespace lvltext
