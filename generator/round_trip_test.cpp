// From lists to a script, back to lists and to a script again, over generated lists of both
// episodes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "generator/generator_run.h"
#include "generator/patch_script_reader.h"
#include "generator/script_lists.h"
#include "generator/script_round_trip.h"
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
      const RoundTrip trip = roundTripOf(*profile, reading, lists);
      EXPECT_TRUE(trip.fits) << "seed " << seed;
      EXPECT_TRUE(trip.differing.empty()) << "seed " << seed;
      ++checked;
    }
  }
  EXPECT_GT(checked, 200u);
}

// A slot pointing at the end of a text stored after it costs nothing in the script, but its
// list line is stored on its own when the program runs: the lists need more room than the
// script had, and the round trip says by how much.
TEST(RoundTripTest, TellsListsThatNeedMoreRoomThanTheScript) {
  const std::string tail = "0123456789";
  const std::string whole = std::string(1150, 'a') + tail;  // 1161 of 1167 bytes with its NUL
  const std::string script = "%ext VX5\r\n%patch $20040 \"" + whole +
                             "\" $00\r\n%patch $31B18 $200004BERL\r\n"
                             "%patch $31B1C $20000040RL\r\n%end\r\n";
  const ScriptReading reading = readPatchScript(episodeProfile5, script);
  ASSERT_TRUE(reading.readable()) << reading.errors.front().what;
  const ScriptLists lists = listsFromScript(reading);
  ASSERT_EQ(lists.entryLines, (std::vector<std::string>{tail, whole}));
  const RoundTrip trip = roundTripOf(episodeProfile5, reading, lists);
  EXPECT_FALSE(trip.fits);
  EXPECT_EQ(trip.used, 1172u);
  EXPECT_EQ(trip.available, 1167u);
}

// The levels whose text the lists cannot give back as the script had it.
TEST(RoundTripTest, TellsTheLevelsThatShowOtherwise) {
  const std::string script =
      "%ext VX6\r\n%patch $1EF40 \"a_b\" $00 \"c\" $1A $00 \"d\" $00\r\n"
      "%patch $32516 $1E000F40RL\r\n%patch $3251E $1E000F44RL\r\n%patch $32522 $1E000F47RL\r\n"
      "%patch $324B6 $1E000F47RL\r\n%end\r\n";
  const ScriptReading reading = readPatchScript(episodeProfile6, script);
  ASSERT_TRUE(reading.readable()) << reading.errors.front().what;
  const RoundTrip trip = roundTripOf(episodeProfile6, reading, listsFromScript(reading));
  EXPECT_TRUE(trip.fits);
  // "_" comes back as a line break, $1A is left out, and unset slots show an empty text.
  EXPECT_EQ(trip.differing, (std::vector<DifferingLevel>{{SlotTable::Entries, 1},
                                                         {SlotTable::Entries, 2},
                                                         {SlotTable::Entries, 3},
                                                         {SlotTable::Names, 1}}));
}

}  // namespace
}  // namespace lvltext
