#include "check/fit_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "check/check_test_support.h"
#include "check/report_json.h"
#include "check/report_text.h"
#include "generator/run_program.h"
#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

using namespace std::string_literals;

EpisodeReport checkOf(const EpisodeProfile& profile, const std::vector<std::string>& entries,
                      const std::vector<std::string>& names) {
  MemoryFileSystem fileSystem = folderWithLists(profile, entries, names);
  return checkEpisode(profile, fileSystem);
}

/// The bytes the text lines of a patch script store: each text as the game gets it, with its
/// NUL byte.
std::size_t storedBytes(const std::string& script) {
  std::size_t total = 0;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("%patch $")) continue;
    std::size_t at = line.find(' ', 8);
    if (at == std::string::npos || line.compare(at, 2, " \"") != 0) continue;  // a pointer line
    while (at < line.size()) {
      if (line[at] == '"') {
        const std::size_t close = line.find('"', at + 1);
        total += close - at - 1;
        at = close + 1;
      } else if (line[at] == '$') {
        total += 1;
        at += 3;
      } else {
        ++at;
      }
    }
  }
  return total;
}

// The room the check reports is what the program really stores: every text line of its
// script, with each text's NUL, for lists that fit; and whether they fit is the program's
// outcome, at the limit and one byte past it too.
TEST(FitReportTest, RoomFiguresAreTheBytesTheProgramStores) {
  struct Case {
    const EpisodeProfile* profile;
    std::vector<std::string> entries;
    std::vector<std::string> names;
  };
  std::vector<std::string> manyNames;
  for (int i = 0; i < 30; ++i) manyNames.push_back("Name " + std::to_string(i % 12));
  const Case cases[] = {
      {&episodeProfile6, {}, {}},
      {&episodeProfile6,
       {"Welcome_home", "Almost at the top!", "the top!", "", "say \"hi\""},
       {"The Porch", "top!", ""}},
      {&episodeProfile5, {"a", "a", "ba", "b"}, manyNames},
      {&episodeProfile5, {std::string(1100, 'x')}, {std::string(60, 'y')}},
      {&episodeProfile5, {std::string(1100, 'x')}, {std::string(70, 'y')}},
      {&episodeProfile5, {}, {std::string(1166, 'n')}},
      {&episodeProfile5, {}, {std::string(1167, 'n')}},
      {&episodeProfile6, {std::string(1400, 'x'), "x"}, {std::string(22, 'y')}},
      {&episodeProfile6, {std::string(1400, 'x')}, {std::string(23, 'y')}},
      {&episodeProfile6, {"a\0\0"s, "\0\0"s, "b", "\0\0"s}, {"\0"s}},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fileSystem = folderWithLists(*c.profile, c.entries, c.names);
    const std::string script = scriptWrittenIn(*c.profile, fileSystem);
    const bool completed = script.ends_with("%end\r\n");

    const EpisodeReport report = checkEpisode(*c.profile, fileSystem);
    EXPECT_EQ(report.fits(), completed);
    EXPECT_EQ(report.available, c.profile->namespaceLimit - c.profile->reservedPrefixLength);
    EXPECT_EQ(report.used <= report.available, completed) << report.used;
    if (completed) {
      EXPECT_EQ(report.used, storedBytes(script));
      EXPECT_EQ(report.script, ScriptState::Current);
    }
    // The figures alone are the report's.
    const RoomFigures room = roomOf(*c.profile, readList(fileSystem, c.profile->entryListFile),
                                    readList(fileSystem, c.profile->nameListFile));
    EXPECT_EQ(room.used, report.used);
    EXPECT_EQ(room.available, report.available);
    EXPECT_EQ(fileSystem.files[std::string(c.profile->patchScriptFile)], script)
        << "the check wrote a file";
  }
}

// Each level tells what its texts take, or whose stored text they share, whole or its end.
TEST(FitReportTest, LevelsTellWhatEachTextTakesOrShares) {
  const EpisodeReport report = checkOf(episodeProfile5, {"Almost at the top!", "the top!", ""},
                                       {"top!", "Almost at the top!"});
  ASSERT_EQ(report.levels.size(), 3u);
  const auto& first = report.levels[0];
  EXPECT_EQ(first.entry->takes, 19u);
  EXPECT_FALSE(first.entry->sharesWith);
  EXPECT_EQ(first.name->takes, 0u);
  EXPECT_EQ(first.name->sharesWith, (ListLine{ListKind::Entries, 1}));
  EXPECT_FALSE(first.name->sharesWhole);
  EXPECT_EQ(report.levels[1].name->sharesWith, (ListLine{ListKind::Entries, 1}));
  EXPECT_TRUE(report.levels[1].name->sharesWhole);
  EXPECT_EQ(report.levels[2].entry->takes, 1u);
  EXPECT_FALSE(report.levels[2].name);
  EXPECT_EQ(report.used, 20u);
}

// "Shorten first" ranks texts by what removing them frees, not by their own length; leaves out
// what frees nothing; and names every line of a repeated text, which frees room only when it
// goes from all of them.
TEST(FitReportTest, ShortenFirstRanksByTheBytesFreed) {
  const EpisodeReport report = checkOf(
      episodeProfile5,
      {std::string(400, 'x'), std::string(100, 'x'), std::string(50, 'z'), std::string(349, 'w')},
      {std::string(800, 'y'), std::string(50, 'z')});
  EXPECT_FALSE(report.fits());
  EXPECT_EQ(report.used, 401u + 51 + 350 + 801);
  ASSERT_EQ(report.shortenFirst.size(), 4u);
  const auto expect = [&](std::size_t at, ListLine line, std::size_t frees,
                          std::vector<ListLine> alsoAt) {
    EXPECT_EQ(report.shortenFirst[at].first, line) << at;
    EXPECT_EQ(report.shortenFirst[at].frees, frees) << at;
    EXPECT_EQ(report.shortenFirst[at].alsoAt, alsoAt) << at;
  };
  expect(0, {ListKind::Names, 1}, 801, {});
  expect(1, {ListKind::Entries, 4}, 350, {});
  // Its own 401 bytes, less the 101 the tail of it at line 2 then takes.
  expect(2, {ListKind::Entries, 1}, 300, {});
  expect(3, {ListKind::Entries, 3}, 51, {{ListKind::Names, 2}});
}

// Trying the texts in order of their own bytes and stopping early finds the same five as
// removing every text in turn would: checked against that, by brute force, on a list where
// tails are shared and a text repeats.
TEST(FitReportTest, ShortenFirstFindsTheSameTextsAsTryingEveryOne) {
  std::vector<std::string> entries;
  for (int i = 0; i < 12; ++i) entries.push_back(std::string(60 + 13 * i, 'a' + i));
  entries.push_back(std::string(150, 'k'));  // the end of line 11: takes nothing
  entries.push_back(std::string(70, 'b'));   // the same as line 2
  const std::vector<std::string> names = {std::string(205, 'k') + "x", "Name"};
  const EpisodeReport report = checkOf(episodeProfile5, entries, names);
  ASSERT_FALSE(report.fits());

  struct Freed {
    ListLine line;
    std::size_t frees;
  };
  std::vector<Freed> everyOne;
  for (const ListKind list : {ListKind::Entries, ListKind::Names}) {
    const auto& lines = list == ListKind::Entries ? entries : names;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Without every line that holds the same text.
      std::vector<std::string> entriesWithout;
      std::vector<std::string> namesWithout;
      for (const std::string& entry : entries) {
        if (entry != lines[i]) entriesWithout.push_back(entry);
      }
      for (const std::string& name : names) {
        if (name != lines[i]) namesWithout.push_back(name);
      }
      const std::size_t used = checkOf(episodeProfile5, entriesWithout, namesWithout).used;
      const bool first = std::find(lines.begin(), lines.end(), lines[i]) == lines.begin() + i &&
                         (list == ListKind::Entries ||
                          std::find(entries.begin(), entries.end(), lines[i]) == entries.end());
      if (used < report.used && first) everyOne.push_back({{list, i + 1}, report.used - used});
    }
  }
  std::stable_sort(everyOne.begin(), everyOne.end(),
                   [](const Freed& a, const Freed& b) { return a.frees > b.frees; });
  ASSERT_EQ(report.shortenFirst.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(report.shortenFirst[i].first, everyOne[i].line) << i;
    EXPECT_EQ(report.shortenFirst[i].frees, everyOne[i].frees) << i;
  }
}

struct WarningSeen {
  WarningKind kind;
  ListKind list;
  std::size_t line;
  std::size_t lastLine;
  bool operator==(const WarningSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WarningSeen& seen) {
  return out << static_cast<int>(seen.kind) << (seen.list == ListKind::Entries ? " E" : " N")
             << seen.line << "-" << seen.lastLine;
}

std::vector<WarningSeen> warningsOf(const EpisodeReport& report) {
  std::vector<WarningSeen> seen;
  for (const Warning& warning : report.warnings) {
    seen.push_back({warning.kind, warning.list, warning.line, warning.lastLine});
  }
  return seen;
}

// Every entry line is looked at, however many; names only up to the slots, with the rest told
// as past them; a "#" is told where its text line is written, a long line where it is long.
TEST(FitReportTest, WarningsNameTheirKindListAndLines) {
  std::vector<std::string> entries(30, "Entry");
  entries[0] = "\xEF\xBB\xBFStart";
  entries[1] = "Tab\there\x01";
  entries[2] = "Caf\xC3\xA9 \xE9 \xED\xA0\x80";
  entries[3] = "Room #1";
  entries[4] = "Room #1";
  entries[5] = std::string(228, 'L');
  entries[6] = std::string(227, 'l');
  entries[29] = "Last \xC3\xA9";
  std::vector<std::string> names(27, "Name");
  names[24] = "";
  const EpisodeReport report = checkOf(episodeProfile6, entries, names);
  const std::vector<WarningSeen> expected = {
      {WarningKind::ByteOrderMark, ListKind::Entries, 1, 1},
      {WarningKind::ControlBytes, ListKind::Entries, 2, 2},
      {WarningKind::HighBytes, ListKind::Entries, 3, 3},
      {WarningKind::HashInText, ListKind::Entries, 4, 4},
      {WarningKind::LongScriptLine, ListKind::Entries, 6, 6},
      {WarningKind::HighBytes, ListKind::Entries, 30, 30},
      {WarningKind::PastNameSlots, ListKind::Names, 26, 27},
      {WarningKind::EmptyAtEnd, ListKind::Names, 25, 25},
  };
  EXPECT_EQ(warningsOf(report), expected);
  EXPECT_EQ(report.warnings[1].bytes, (std::vector<std::string>{"\t", "\x01"}));
  // An encoded surrogate is no character: its three bytes are told one by one.
  EXPECT_EQ(report.warnings[2].bytes,
            (std::vector<std::string>{"\xC3\xA9", "\xE9", "\xED", "\xA0", "\x80"}));
  EXPECT_EQ(report.warnings[4].length, 27u + 228);
}

// A warning about a stored text names the levels that share it, the first ten of them, and
// tells whether each shares it whole or its end.
TEST(FitReportTest, AWarningAboutAStoredTextNamesTheLevelsThatShareIt) {
  std::vector<std::string> entries = {"Room #1", "#1"};
  for (int i = 0; i < 11; ++i) entries.push_back("Room #1");
  const EpisodeReport report = checkOf(episodeProfile6, entries, {});
  ASSERT_EQ(report.warnings.size(), 1u);
  const Warning& warning = report.warnings.front();
  EXPECT_EQ(warning.kind, WarningKind::HashInText);
  ASSERT_EQ(warning.sharedBy.size(), 12u);
  EXPECT_EQ(warning.sharedBy[0], (SharingLine{{ListKind::Entries, 2}, false}));
  EXPECT_EQ(warning.sharedBy[11], (SharingLine{{ListKind::Entries, 13}, true}));
  const std::string message = warningMessage(report, warning, {});
  EXPECT_TRUE(
      message.ends_with("; levels that share it show it wrong too: level 2's entry text "
                        "(its end), level 3's entry text, level 4's entry text, level 5's "
                        "entry text, level 6's entry text, level 7's entry text, level 8's "
                        "entry text, level 9's entry text, level 10's entry text, level "
                        "11's entry text, and 2 more"))
      << message;
}

// The script on disk is current only when it is byte for byte what the program would write:
// one letter changed in a list makes a script of the same size stale.
TEST(FitReportTest, TellsWhatTheScriptOnDiskHolds) {
  MemoryFileSystem fileSystem;
  fileSystem.files["6ENTER.TXT"] = "Hello\r\n";
  fileSystem.files["6NAMES.TXT"] = "World\r\n";
  RecordingConsole console;
  runProgram(episodeProfile6, fileSystem, console);
  const std::string written = fileSystem.files["Q6PATCHFILE.TXT"];
  EXPECT_EQ(checkEpisode(episodeProfile6, fileSystem).script, ScriptState::Current);
  fileSystem.files["6NAMES.TXT"] = "Worle\r\n";
  EXPECT_EQ(checkEpisode(episodeProfile6, fileSystem).script, ScriptState::Stale);
  fileSystem.files["Q6PATCHFILE.TXT"] = written.substr(0, written.size() - 6);
  EXPECT_EQ(checkEpisode(episodeProfile6, fileSystem).script, ScriptState::Incomplete);
  fileSystem.files.erase("Q6PATCHFILE.TXT");
  fileSystem.files["q6patchfile.txt"] = written;
  const EpisodeReport found = checkEpisode(episodeProfile6, fileSystem);
  EXPECT_EQ(found.script, ScriptState::Stale);
  EXPECT_EQ(found.scriptFoundName, "q6patchfile.txt");
  fileSystem.files.erase("q6patchfile.txt");
  EXPECT_EQ(checkEpisode(episodeProfile6, fileSystem).script, ScriptState::Missing);
}

// A script is incomplete only when it has no "%end" line: one whose line ends were changed to
// LF, or whose "%end" lost its line end, is complete, and stale since the program writes CR LF.
TEST(FitReportTest, AScriptIsIncompleteOnlyWithoutItsEndLine) {
  MemoryFileSystem fileSystem = folderWithLists(episodeProfile6, {"Hello"}, {"World"});
  const std::string written = scriptWrittenIn(episodeProfile6, fileSystem);
  const std::string body = written.substr(0, written.size() - 6);  // all but "%end" CR LF
  std::string withLf = written;
  std::erase(withLf, '\r');
  const struct {
    std::string script;
    ScriptState state;
  } cases[] = {
      {written, ScriptState::Current},
      {withLf, ScriptState::Stale},
      {body + "%end", ScriptState::Stale},
      {body + "%end\n", ScriptState::Stale},
      {body + "  %end\r\n", ScriptState::Stale},
      {written + "# a note\r\n", ScriptState::Stale},
      {body, ScriptState::Incomplete},
      {body + "# %end\r\n", ScriptState::Incomplete},
      {body + "%ending\r\n", ScriptState::Incomplete},
      {"", ScriptState::Incomplete},
  };
  for (const auto& c : cases) {
    fileSystem.files["Q6PATCHFILE.TXT"] = c.script;
    EXPECT_EQ(checkEpisode(episodeProfile6, fileSystem).script, c.state) << c.script;
  }
}

// A list is read once and no further than the programs read it: a 0x1A byte ends it, and no
// block after the one that holds it is asked for (the third read would fail).
TEST(FitReportTest, ReadsEachListOnceAndNothingAfterItsEnd) {
  MemoryFileSystem fileSystem;
  std::string list;
  while (list.size() < 70000) list += "Line " + std::to_string(list.size()) + "\r\n";
  fileSystem.files["6ENTER.TXT"] = list + "Last\x1A" + std::string(200000, 'j');
  fileSystem.failingRead = 3;
  const EpisodeReport report = checkEpisode(episodeProfile6, fileSystem);
  EXPECT_EQ(report.entries.failure, "");
  EXPECT_EQ(fileSystem.readCount, 2u);
  ASSERT_FALSE(report.levels.empty());
  EXPECT_EQ(report.levels.size(), std::min(report.entries.lineCount, listedLevels));
  EXPECT_EQ(report.levelsLeftOut, report.entries.lineCount - report.levels.size());
  EXPECT_FALSE(report.fits());
}

// A failure while reading a list is the program's own outcome: it stops there.
TEST(FitReportTest, AListThatFailsToReadIsToldAsTheProgramWouldStop) {
  MemoryFileSystem fileSystem;
  fileSystem.files["5ENTER.TXT"] = std::string(100000, 'e') + "\r\n";
  fileSystem.failingRead = 2;
  const EpisodeReport report = checkEpisode(episodeProfile5, fileSystem);
  EXPECT_EQ(report.outcome, RunOutcome::ListUnreadable);
  EXPECT_EQ(report.entries.failure, "Input/output error");
  ASSERT_FALSE(report.warnings.empty());
  EXPECT_EQ(report.warnings.front().kind, WarningKind::Unreadable);
  EXPECT_EQ(verdictLine(report), "lvltext5 cannot read 5ENTER.TXT: Input/output error");
}

// Far past the room the check stops placing after about a mebibyte, and says so instead of
// giving a figure it did not reach.
TEST(FitReportTest, StopsPlacingFarPastTheRoom) {
  std::vector<std::string> entries;
  for (int i = 0; i < 150000; ++i) entries.push_back("Distinct text " + std::to_string(i));
  const EpisodeReport report = checkOf(episodeProfile6, entries, {});
  EXPECT_FALSE(report.placedAll);
  EXPECT_GT(report.used, placingLimit);
  EXPECT_TRUE(report.shortenFirst.empty());
  EXPECT_EQ(report.levels.size(), listedLevels);
  EXPECT_NE(reportText(report, {}).find("more than 1048576 bytes needed"), std::string::npos);
}

// The text view shows a UTF-8 character itself only where the terminal shows UTF-8, and never
// a control character or a mark that would change the text around it.
TEST(FitReportTest, TheTextViewShowsCharactersWhereTheTerminalCan) {
  const EpisodeReport report = checkOf(episodeProfile6,
                                       {"Caf\xC3\xA9",
                                        "\xC2\x9B"
                                        "2J",
                                        "e\xCC\x81"},
                                       {"Name"});
  const std::string plain = reportText(report, {false});
  const std::string shown = reportText(report, {true});
  EXPECT_NE(plain.find("<C3><A9> (UTF-8 for U+00E9)"), std::string::npos) << plain;
  EXPECT_NE(shown.find("<C3><A9> (UTF-8 for U+00E9 \xC3\xA9)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("<C2><9B> (UTF-8 for U+009B)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("<CC><81> (UTF-8 for U+0301)"), std::string::npos) << shown;
  EXPECT_EQ(plain.find('\xC3'), std::string::npos);
}

// Texts that fill the room exactly fit: both views say "0 left" and offer nothing to shorten;
// one byte more is over, with something to shorten.
TEST(FitReportTest, TextsThatFillTheRoomExactlyFit) {
  for (const EpisodeProfile* profile : {&episodeProfile5, &episodeProfile6}) {
    const std::size_t room = profile->namespaceLimit - profile->reservedPrefixLength;
    for (const std::size_t over : {0u, 1u}) {
      // "Entry" and "Name" take 6 and 5 bytes, the long text its length and 1.
      const EpisodeReport report =
          checkOf(*profile, {"Entry", std::string(room - 12 + over, 'x')}, {"Name"});
      ASSERT_EQ(report.used, room + over);
      const std::string figures = std::to_string(room + over) + " of " + std::to_string(room);
      const std::string text = reportText(report, {});
      const auto json = nlohmann::json::parse(reportJson({report}))["episodes"][0];
      EXPECT_EQ(json["room"], nlohmann::json({{"used", room + over}, {"available", room}}));
      if (over == 0) {
        EXPECT_TRUE(report.fits());
        EXPECT_NE(text.find("Room: " + figures + " bytes used, 0 left\n"), std::string::npos)
            << text;
        EXPECT_EQ(text.find("Shorten first"), std::string::npos) << text;
        EXPECT_EQ(json["fits"], true);
        EXPECT_EQ(json["shortenFirst"], nlohmann::json::array());
      } else {
        EXPECT_FALSE(report.fits());
        EXPECT_NE(text.find("Room: " + figures + " bytes used, 1 over\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Over by 1 byte. Shorten first:\n"), std::string::npos) << text;
        EXPECT_EQ(json["fits"], false);
        EXPECT_FALSE(json["shortenFirst"].empty());
      }
    }
  }
}

// A warning about a whole list, missing, unreadable or with CR-only line ends, names no line:
// in JSON its "line" and "lastLine" are null, and the text view names the list alone.
TEST(FitReportTest, AWarningAboutAWholeListNamesNoLine) {
  struct Case {
    std::optional<std::string> entries;
    std::size_t failingRead;
    WarningKind kind;
    const char* kindName;
  };
  const Case cases[] = {
      {std::nullopt, 0, WarningKind::Missing, "missing"},
      {std::string(100000, 'e') + "\r\n", 2, WarningKind::Unreadable, "unreadable"},
      {"One\rTwo\rThree\r", 0, WarningKind::CrOnlyLineEnds, "crOnlyLineEnds"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fileSystem;
    if (c.entries) fileSystem.files["5ENTER.TXT"] = *c.entries;
    fileSystem.files["5NAMES.TXT"] = "Name\r\n";
    fileSystem.failingRead = c.failingRead;
    const EpisodeReport report = checkEpisode(episodeProfile5, fileSystem);
    const auto warning = std::find_if(report.warnings.begin(), report.warnings.end(),
                                      [&](const Warning& w) { return w.kind == c.kind; });
    ASSERT_NE(warning, report.warnings.end()) << c.kindName;
    const auto json = nlohmann::json::parse(reportJson({report}))["episodes"][0]["warnings"];
    const auto shown = std::find_if(json.begin(), json.end(),
                                    [&](const auto& w) { return w["kind"] == c.kindName; });
    ASSERT_NE(shown, json.end()) << c.kindName;
    EXPECT_EQ((*shown)["list"], "entries");
    EXPECT_TRUE((*shown)["line"].is_null()) << c.kindName;
    EXPECT_TRUE((*shown)["lastLine"].is_null()) << c.kindName;
    const std::string message = (*shown)["message"];
    EXPECT_NE(reportText(report, {}).find("  5ENTER.TXT: " + message + "\n"), std::string::npos)
        << c.kindName;
  }
}

// The JSON view gives every text's exact bytes, and the figures and lists of the model.
TEST(FitReportTest, TheJsonViewGivesTheModelWithExactBytes) {
  const EpisodeReport over =
      checkOf(episodeProfile5, {"A\0\xFF_B\"q"s, std::string(1200, 'x')}, {"A\0\xFF_B\"q"s});
  const EpisodeReport fits = checkOf(episodeProfile6, {"Caf\xC3\xA9"}, {});
  const auto json = nlohmann::json::parse(reportJson({over, fits}));
  ASSERT_EQ(json["episodes"].size(), 2u);
  const auto& five = json["episodes"][0];
  EXPECT_EQ(five["episode"], 5);
  EXPECT_EQ(five["fits"], false);
  EXPECT_EQ(five["room"]["used"], over.used);
  EXPECT_EQ(five["room"]["available"], 1167);
  EXPECT_EQ(five["script"], "missing");
  const auto& entry = five["levels"][0]["entry"];
  EXPECT_EQ(entry["hex"], "4100FF5F422271");
  EXPECT_EQ(entry["text"], "A<00><FF>_B\"q");
  EXPECT_EQ(entry["shown"], nlohmann::json::array({"A<00><FF>", "B\"q"}));
  EXPECT_EQ(five["levels"][0]["name"]["sharesWith"],
            nlohmann::json({{"list", "entries"}, {"line", 1}, {"whole", true}}));
  ASSERT_EQ(five["shortenFirst"].size(), 2u);
  EXPECT_EQ(five["shortenFirst"][0], nlohmann::json({{"list", "entries"},
                                                     {"line", 2},
                                                     {"frees", 1201},
                                                     {"alsoAt", nlohmann::json::array()}}));
  EXPECT_EQ(five["shortenFirst"][1],
            nlohmann::json({{"list", "entries"},
                            {"line", 1},
                            {"frees", 8},
                            {"alsoAt", {{{"list", "names"}, {"line", 1}}}}}));
  // The NUL byte is told as what some patch loaders do with it, at the name that shares the
  // text too, and no longer among the control bytes.
  std::vector<nlohmann::json> warned;
  for (const auto& warning : five["warnings"]) {
    if (warning["line"] != 1) continue;
    warned.push_back({warning["kind"], warning["list"], warning["line"], warning["bytes"]["hex"]});
  }
  EXPECT_EQ(warned, (std::vector<nlohmann::json>{{"highBytes", "entries", 1, "FF"},
                                                 {"nulInText", "entries", 1, "00"},
                                                 {"highBytes", "names", 1, "FF"},
                                                 {"nulInText", "names", 1, "00"}}));
  EXPECT_EQ(json["episodes"][1]["fits"], true);
  EXPECT_EQ(json["episodes"][1]["verdict"],
            "The texts fit, with 1 warning above: lvltext6 writes a complete patch script.");
}

}  // namespace
}  // namespace lvltext
