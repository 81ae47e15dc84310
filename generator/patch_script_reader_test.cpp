#include "generator/patch_script_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/script_lists.h"

namespace lvltext {
namespace {

/// The lines joined, each ending with CR LF.
std::string scriptOf(const std::vector<std::string>& lines) {
  std::string script;
  for (const std::string& line : lines) script += line + "\r\n";
  return script;
}

/// The list texts of the slots, "-" for an unset one.
std::vector<std::string> textsOf(const std::vector<std::optional<SlotText>>& slots) {
  std::vector<std::string> texts;
  for (const auto& slot : slots) texts.push_back(slot ? listText(slot->shown) : "-");
  return texts;
}

const std::string workedExample6 = scriptOf({
    "%ext VX6",
    "",
    "#Level entry texts",
    "%patch $1EF40 \"Hello\" $0A \"there\" $00",
    "%patch $1EF4C \"Good luck in the caves\" $00",
    "",
    "#Level name pointers",
    "%patch $32516 $1E000F40RL #Hello_there",
    "%patch $3251A $1E000F4CRL #Good luck in the caves",
    "%patch $3251E $1E000F40RL #Hello_there",
    "%patch $32522 $1E000F51RL #luck",
    "",
    "",
    "#Level names",
    "%patch $1EF63 \"Deep\" $0A \"Pit\" $00",
    "",
    "#Level name pointers",
    "%patch $324B2 $1E000F59RL #the caves",
    "%patch $324B6 $1E000F63RL #Deep_Pit",
    "%patch $324BA $1E000F63RL #Deep_Pit",
    "",
    "",
    "%end",
});

// The texts come from the bytes the pointers point at, not from the comments after them: a
// pointer into the middle or the end of a stored text shows the rest of that text.
TEST(PatchScriptReaderTest, ReadsTheWorkedExampleOfBothEpisodes) {
  std::string workedExample5 = workedExample6;
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"VX6", "VX5"},
                                                        {"$1EF40", "$20040"},
                                                        {"$1EF4C", "$2004C"},
                                                        {"$1EF63", "$20063"},
                                                        {"$32516", "$31B18"},
                                                        {"$3251A", "$31B1C"},
                                                        {"$3251E", "$31B20"},
                                                        {"$32522", "$31B24"},
                                                        {"$324B2", "$31AB4"},
                                                        {"$324B6", "$31AB8"},
                                                        {"$324BA", "$31ABC"},
                                                        {"$1E000F", "$200000"}}) {
    for (std::size_t at; (at = workedExample5.find(from)) != std::string::npos;) {
      workedExample5.replace(at, from.size(), to);
    }
  }
  for (const auto& [profile, script] :
       {std::pair{&episodeProfile6, workedExample6}, std::pair{&episodeProfile5, workedExample5}}) {
    const ScriptReading reading = readPatchScript(*profile, script);
    EXPECT_TRUE(reading.readable()) << reading.errors.front().what;
    EXPECT_TRUE(reading.ended);
    EXPECT_TRUE(reading.leftOut.empty());
    // "luck" points into the middle of a stored text: the game shows the rest of it.
    EXPECT_EQ(textsOf(reading.entries),
              (std::vector<std::string>{"Hello_there", "Good luck in the caves", "Hello_there",
                                        "luck in the caves"}));
    EXPECT_EQ(textsOf(reading.names),
              (std::vector<std::string>{"the caves", "Deep_Pit", "Deep_Pit"}));
    EXPECT_EQ(reading.names[1]->line, 19u);
  }
}

// Forms the programs do not write but a hand or another tool might: LF line ends, lower-case
// hexadecimal, blanks and tabs, a byte written twice (the later write wins), slots set out of
// order and with gaps, a pointer written as four bytes.
TEST(PatchScriptReaderTest, ReadsEveryFormOfTheSameBytes) {
  const std::string script =
      "  # a comment\n"
      "%ext VX6   \n"
      "%patch $1ef40 \"Ab\"\t$22 \"c\" $00\n"
      "%patch $1EF41 \"B\"\n"
      "%patch $324BA $1e000f40rl\n"
      "%patch $324B2 $41 $0F $00 $1E\n"
      "%patch $3251A $1E000F43RL\n"
      "%patch $3251A $1E000F40RL #the later one counts\n"
      "%end\n";
  const ScriptReading reading = readPatchScript(episodeProfile6, script);
  ASSERT_TRUE(reading.readable()) << reading.errors.front().what;
  EXPECT_EQ(textsOf(reading.names), (std::vector<std::string>{"B\"c", "-", "AB\"c"}));
  EXPECT_EQ(textsOf(reading.entries), (std::vector<std::string>{"-", "AB\"c"}));
  EXPECT_EQ(reading.entries[1]->line, 8u);
}

// Each fault is told at its line and column, and no fault leaves the reading looking whole.
TEST(PatchScriptReaderTest, TellsWhereEachFaultIs) {
  struct Case {
    std::vector<std::string> lines;
    std::size_t line;
    std::size_t column;
    std::string says;
  };
  const std::string ext = "%ext VX6";
  const std::string pointer = "%patch $32516 $1E000F40RL #x";
  const std::string text = "%patch $1EF40 \"x\" $00";
  const Case cases[] = {
      {{ext, text, pointer}, 4, 1, "without \"%end\""},
      {{"%ext VX5", text, pointer, "%end"}, 1, 1, "a script of lvltext5, not of lvltext6"},
      {{"%ext VX7", "%end"}, 1, 1, "not the \"%ext VX6\" line"},
      {{"%ext EXE", "%patch $10 $00", "%ext vx5", text, "%end"},
       3,
       1,
       "a script of lvltext5, not of lvltext6"},
      {{text, ext, "%end"}, 1, 1, "before the \"%ext\""},
      {{"%end"}, 1, 1, "no \"%ext\""},
      {{ext, "%patch $1EF40 \"x $00", "%end"}, 2, 15, "does not end on its line"},
      {{ext, "%patch $1EF40 $0", "%end"}, 2, 15, "two hexadecimal digits"},
      {{ext, "%patch $32516 $1E000F40", "%end"}, 2, 15, "\"$SSSSOOOORL\""},
      {{ext, "%patch $32516 $1E000F40RX", "%end"}, 2, 15, "\"$SSSSOOOORL\""},
      {{ext, "%patch 1EF40 \"x\"", "%end"}, 2, 8, "needs an address"},
      {{ext, "%patch $123456789 \"x\"", "%end"}, 2, 8, "one to eight"},
      {{ext, "%patch $1EF40", "%end"}, 2, 8, "nothing to write"},
      {{ext, "%patch $1EF40 \"x\"$00", "%end"}, 2, 18, "a blank must come"},
      {{ext, "%patch $1EF40 x", "%end"}, 2, 15, "unexpected \"x\""},
      {{ext, "%patch $1EF40 \x01", "%end"}, 2, 15, "unexpected $01"},
      {{ext, "%patch $32516 $1E000F40RL", "%end"}, 2, 15, "does not write"},
      {{ext, text, "%patch $32516 $1E000F42RL", "%end"}, 3, 15, "does not write"},
      {{ext, "%patch $1EF40 \"x\"", "%patch $32516 $1E000F40RL", "%end"}, 3, 15, "without its NUL"},
      {{ext, text, "%patch $324B2 $20000F40RL", "%end"}, 3, 15, "outside the level namespace"},
      {{ext, text, "%patch $324B2 $1D000F40RL", "%end"}, 3, 15, "outside the level namespace"},
      // A patch that cannot be read is a fault where it starts in the namespace or the tables,
      // or writes into them before its fault.
      {{ext, "%patch $1DFFF $00 $00 $0", "%end"}, 2, 23, "a value is"},
      {{ext, "%patch $324AE $00000000L $00 $0", "%end"}, 2, 30, "a value is"},
      {{ext, text, "%patch $324B4 $1E000F40RL", "%end"}, 3, 15, "level 1's name is set only"},
  };
  for (const Case& c : cases) {
    const ScriptReading reading = readPatchScript(episodeProfile6, scriptOf(c.lines));
    ASSERT_FALSE(reading.readable()) << c.says;
    const ScriptProblem& first = reading.errors.front();
    EXPECT_EQ(first.line, c.line) << c.says;
    EXPECT_EQ(first.column, c.column) << c.says;
    EXPECT_NE(first.what.find(c.says), std::string::npos) << c.says << ": " << first.what;
  }
}

TEST(PatchScriptReaderTest, ProblemsOfASlotNameItsLevel) {
  const ScriptReading reading =
      readPatchScript(episodeProfile6, scriptOf({"%ext VX6", "%patch $3251E $1E000F40RL", "%end"}));
  ASSERT_EQ(reading.errors.size(), 1u);
  EXPECT_EQ(reading.errors[0].table, SlotTable::Entries);
  EXPECT_EQ(reading.errors[0].level, 3u);
  EXPECT_NE(reading.errors[0].what.find("level 3's entry text"), std::string::npos);
}

// Patches the lists cannot hold are told, and the rest of the script is still read.
TEST(PatchScriptReaderTest, TellsWhatTheListsLeaveOut) {
  const ScriptReading reading = readPatchScript(
      episodeProfile5, scriptOf({"%ext VX5", "%patch $20040 \"x\" $00", "%patch $10000 $90 $90",
                                 "%patch $31B18 $20000040RL", "%patch $31AB0 $00", "%end",
                                 "%patch $31B1C $20000040RL"}));
  ASSERT_TRUE(reading.readable());
  EXPECT_EQ(textsOf(reading.entries), std::vector<std::string>{"x"});
  ASSERT_EQ(reading.leftOut.size(), 3u);
  EXPECT_EQ(reading.leftOut[0].line, 3u);
  EXPECT_EQ(reading.leftOut[0].column, 8u);
  EXPECT_EQ(reading.leftOut[1].line, 5u);
  EXPECT_EQ(reading.leftOut[2].line, 7u);
  EXPECT_NE(reading.leftOut[2].what.find("after \"%end\""), std::string::npos);
}

/// The place and the message up to its first colon or comma of each thing left out.
std::vector<std::string> toldOf(const std::vector<ScriptProblem>& problems) {
  std::vector<std::string> told;
  for (const ScriptProblem& problem : problems) {
    told.push_back(std::to_string(problem.line) + ":" + std::to_string(problem.column) + " " +
                   problem.what.substr(0, problem.what.find_first_of(":,")));
  }
  return told;
}

// A mod's own script, written by hand around the level texts: nothing in it that touches
// neither the level namespace nor the tables stops the texts from being read, and each such
// line is told where it stands.
TEST(PatchScriptReaderTest, ReadsTheLevelTextsOfAModsOwnScript) {
  const std::string script =
      "\xEF\xBB\xBF%EXT vx6 # the level file\r\r\n"                         // 1
      "%version 1.4\r\r\n"                                                  // 2
      "%Patch $4A10 $0010W $12345678L # a word and a long elsewhere\r\r\n"  // 3
      "%patch $1EF40 \"Hi\"\r\r\n"                                          // 4
      "   $0A \"you\" # continued\r\r\n"                                    // 5
      "# a comment between the values\r\r\n"                                // 6
      "   $00\r\r\n"                                                        // 7
      "%PATCH $32516 $1E000F40RL\r\r\n"                                     // 8
      "%patch $3251A $1E000F43RL\r\r\n"                                     // 9
      "%patch $324B2 $1E000F40RL\r\r\n"                                     // 10
      "%level.entry 2 \"Other\"\r\r\n"                                      // 11
      "%patch $34516 \"HIGH SCORES\" $00\r\r\n"                             // 12
      "%patch $3251E $40 $0F\r\r\n"                                         // 13
      "%patch $32D00 $00000001L\r\r\n"                                      // 14
      "%ext VX5\r\r\n"                                                      // 15
      "%patch $31B18 $20000040RL\r\r\n"                                     // 16
      "%ext VX6\r\r\n"                                                      // 17
      "%patch $4A10 $0010X\r\r\n"                                           // 18
      "%end # done\r\r\n";                                                  // 19
  const ScriptReading reading = readPatchScript(episodeProfile6, script);
  ASSERT_TRUE(reading.readable()) << reading.errors.front().what;
  EXPECT_TRUE(reading.ended);
  EXPECT_EQ(textsOf(reading.entries), (std::vector<std::string>{"Hi_you", "you"}));
  EXPECT_EQ(textsOf(reading.names), std::vector<std::string>{"Hi_you"});
  EXPECT_EQ(toldOf(reading.leftOut),
            (std::vector<std::string>{
                "2:1 \"%version\"",
                "3:8 a patch that touches neither the level namespace nor the pointer tables",
                "11:1 \"%level.entry\" sets level 2's entry text by its number",
                "12:8 a patch past the entry-text slots", "13:8 a patch past the entry-text slots",
                "14:8 a patch past the entry-text slots", "15:1 \"%ext\" naming another file",
                "16:8 a patch of another file (see its \"%ext\" line)",
                "18:14 a value is a byte \"$XX\""}));
  EXPECT_EQ(reading.leftOut[2].table, SlotTable::Entries);
  EXPECT_EQ(reading.leftOut[2].level, 2u);
  EXPECT_TRUE(reading.tabs.empty());
  EXPECT_EQ(scriptEpisode(script), &episodeProfile6);
  EXPECT_TRUE(hasEndLine(script));
}

// The entry slots end at the last one, in order, that points into the level namespace; two
// slots in a row that the script writes and that point elsewhere end the table before them,
// whatever bytes further on read as. A single one among good slots is a fault.
TEST(PatchScriptReaderTest, EntrySlotsEndAtTheLastThatPointsIntoTheNamespace) {
  struct Case {
    std::vector<std::string> patches;
    std::vector<std::string> entries;
    std::vector<std::size_t> leftOutLines;
    std::string fault;
  };
  const std::string slot1 = "%patch $32516 $1E000F40RL";
  const std::string slot3 = "%patch $3251E $1E000F40RL";
  const std::string slot4 = "%patch $32522 $1E000F40RL";
  const Case cases[] = {
      {{slot1, "%patch $3251A $20000F40RL", slot3}, {}, {}, "level 2's entry text points outside"},
      {{slot1, "%patch $3251A $40 $0F", slot3}, {}, {}, "level 2's entry text is set only in part"},
      {{"%patch $32516 $00000001L", slot3}, {}, {}, "level 1's entry text points outside"},
      {{slot1, "%patch $3251A $00000001L $00000002L", slot4}, {"a"}, {4, 5}, ""},
      {{slot1, "%patch $3251A $00000001L", "%patch $32526 $00000002L", "%patch $3252A $1E000F40RL"},
       {"a"},
       {4, 5, 6},
       ""},
      {{slot1, slot3}, {"a", "-", "a"}, {}, ""},
      // A single value just above the table.
      {{slot1, "%patch $3251A $00000001L"}, {"a"}, {4}, ""},
      // A text above the table, and after it bytes that read as a pointer.
      {{slot1, "%patch $34516 \"HIGH SCORES\" $40 $0F $00 $1E"}, {"a"}, {4}, ""},
      // A line that sets a slot and writes on past the table's end.
      {{slot1 + " $00000000L"}, {"a"}, {3}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"%ext VX6", "%patch $1EF40 \"a\" $00"};
    lines.insert(lines.end(), c.patches.begin(), c.patches.end());
    lines.push_back("%end");
    const ScriptReading reading = readPatchScript(episodeProfile6, scriptOf(lines));
    if (!c.fault.empty()) {
      ASSERT_FALSE(reading.readable()) << c.fault;
      EXPECT_NE(reading.errors.front().what.find(c.fault), std::string::npos)
          << reading.errors.front().what;
      continue;
    }
    ASSERT_TRUE(reading.readable()) << c.patches.back() << ": " << reading.errors.front().what;
    EXPECT_EQ(textsOf(reading.entries), c.entries) << c.patches.back();
    std::vector<std::size_t> leftOutLines;
    for (const ScriptProblem& problem : reading.leftOut) leftOutLines.push_back(problem.line);
    EXPECT_EQ(leftOutLines, c.leftOutLines) << c.patches.back();
  }
}

// A script may patch other files too: only the patches after an "%ext" naming the episode's
// file are read, the others told, as is one before any "%ext" that writes elsewhere.
TEST(PatchScriptReaderTest, ReadsOnlyThePatchesOfTheEpisodesFile) {
  const std::string script =
      scriptOf({"%patch $10 $00", "%ext GAME.EXE", "%patch $1EF40 \"no\" $00", "%Ext Vx6",
                "%patch $1EF40 \"yes\" $00", "%patch $32516 $1E000F40RL", "%end"});
  const ScriptReading reading = readPatchScript(episodeProfile6, script);
  ASSERT_TRUE(reading.readable()) << reading.errors.front().what;
  EXPECT_EQ(textsOf(reading.entries), std::vector<std::string>{"yes"});
  EXPECT_EQ(toldOf(reading.leftOut),
            (std::vector<std::string>{"1:8 a patch before the \"%ext\" line that names the file",
                                      "2:1 \"%ext\" naming another file",
                                      "3:8 a patch of another file (see its \"%ext\" line)"}));
  EXPECT_EQ(scriptEpisode(script), &episodeProfile6);
  EXPECT_EQ(scriptEpisode(scriptOf({"%ext GAME.EXE", "%end"})), nullptr);
}

// A patch that starts in the level namespace and runs out of it, or the other way, is told
// as a patch elsewhere whichever of its bytes leave, and its bytes inside are still read.
TEST(PatchScriptReaderTest, APatchRunningOutOfTheNamespaceIsToldWhereverItLeaves) {
  // Episode 5's namespace is addressed up to $20FFF.
  const std::vector<std::string> patches = {
      "%patch $20FFE \"a\" $00 \"cd\"",         // the third and fourth of four bytes leave
      "%patch $20FFE \"a\" $00 $00",            // only the last one
      "%patch $20FFE \"a\" $00 $0000W",         // the last value, wholly
      "%patch $20FFE \"a\" $00 \"c\" $00 $00",  // a byte in the middle of the line and after
      "%patch $1FFFE $00 $00 \"a\" $00",        // the first two, before it starts
  };
  for (const std::string& patch : patches) {
    const ScriptReading reading =
        readPatchScript(episodeProfile5, scriptOf({"%ext VX5", patch, "%patch $20FFE \"a\" $00",
                                                   "%patch $31B18 $20000FFERL", "%end"}));
    ASSERT_TRUE(reading.readable()) << patch << ": " << reading.errors.front().what;
    EXPECT_EQ(textsOf(reading.entries), std::vector<std::string>{"a"}) << patch;
    ASSERT_EQ(reading.leftOut.size(), 1u) << patch;
    EXPECT_EQ(reading.leftOut[0].line, 2u) << patch;
    EXPECT_NE(
        reading.leftOut[0].what.find("outside the level namespace and the pointer tables too"),
        std::string::npos)
        << patch;
  }
}

// A TAB where a blank separates pieces is read as a blank, and noted where it stands.
TEST(PatchScriptReaderTest, NotesEachTabBetweenPieces) {
  const ScriptReading reading = readPatchScript(
      episodeProfile6,
      scriptOf({"%ext VX6", "%patch\t$1EF40\t\"a\tb\" $00", "%patch $32516 $1E000F40RL", "%end"}));
  ASSERT_TRUE(reading.readable());
  EXPECT_EQ(textsOf(reading.entries), std::vector<std::string>{"a\tb"});
  EXPECT_EQ(reading.tabs, (std::vector<ScriptPlace>{{2, 7}, {2, 14}}));
}

// Garbage stops being read after a bounded number of errors; a script past the size of any the
// programs write is not read at all.
TEST(PatchScriptReaderTest, BoundsWhatItReads) {
  std::string garbage = "%ext VX6\r\n";
  for (int i = 0; i < 10000; ++i) garbage += "%patch $1EF40 nonsense\r\n";
  const ScriptReading reading = readPatchScript(episodeProfile6, garbage);
  EXPECT_EQ(reading.errors.size(), errorsKept + 1);
  EXPECT_NE(reading.errors.back().what.find("reading stopped"), std::string::npos);

  const ScriptReading tooLarge =
      readPatchScript(episodeProfile6, std::string(largestScript + 1, '#'));
  ASSERT_EQ(tooLarge.errors.size(), 1u);
  EXPECT_EQ(tooLarge.errors[0].line, 0u);
}

// Texts a list line cannot hold as the game shows them are told per level; gaps become empty
// lines.
TEST(ScriptListsTest, TellsTheTextsAListCannotHoldAsTheyAre) {
  const ScriptReading reading = readPatchScript(
      episodeProfile6,
      scriptOf(
          {"%ext VX6", "%patch $1EF40 \"a_b\" $00 \"c\" $1A \"d\" $00 \"e\" $0D $00 \"f\" $0A $00",
           "%patch $32516 $1E000F40RL", "%patch $3251A $1E000F44RL", "%patch $3251E $1E000F48RL",
           "%patch $32522 $1E000F4BRL", "%patch $324BA $1E000F48RL", "%end"}));
  ASSERT_TRUE(reading.readable()) << reading.errors.front().what;
  const ScriptLists lists = listsFromScript(reading);
  EXPECT_EQ(lists.entryLines, (std::vector<std::string>{"a_b", "cd", "e\r", "f_"}));
  EXPECT_EQ(lists.nameLines, (std::vector<std::string>{"", "", "e\r"}));
  // The two unset names are told together.
  const std::vector<TextNote> told = {{SlotTable::Entries, 1, 1, ""},
                                      {SlotTable::Entries, 2, 2, ""},
                                      {SlotTable::Entries, 3, 3, ""},
                                      {SlotTable::Names, 1, 2, ""},
                                      {SlotTable::Names, 3, 3, ""}};
  ASSERT_EQ(lists.notes.size(), told.size());
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(lists.notes[i].table, told[i].table) << i;
    EXPECT_EQ(lists.notes[i].level, told[i].level) << i;
    EXPECT_EQ(lists.notes[i].lastLevel, told[i].lastLevel) << i;
  }
  EXPECT_NE(lists.notes[0].what.find("\"_\""), std::string::npos);
  EXPECT_NE(lists.notes[1].what.find("$1A"), std::string::npos);
  EXPECT_NE(lists.notes[2].what.find("CR"), std::string::npos);
  EXPECT_NE(lists.notes[3].what.find("not set"), std::string::npos);
}

}  // namespace
}  // namespace lvltext
