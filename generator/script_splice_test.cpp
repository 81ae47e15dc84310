#include "generator/script_splice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lvltext {

void PrintTo(const ScriptProblem& problem, std::ostream* out) {
  *out << describeProblem("script", problem);
}

namespace {

// What lvltext6 writes between its header and "%end" for the entry list "Hi" and no names.
const std::string levelLines =
    "#Level entry texts\r\n%patch $1EF40 \"Hi\" $00\r\n\r\n#Level name pointers\r\n"
    "%patch $32516 $1E000F40RL #Hi\r\n\r\n\r\n#Level names\r\n\r\n#Level name pointers\r\n\r\n"
    "\r\n";

SplicedScript splice(std::string_view script, std::size_t entrySlots = 1) {
  const SpliceClassification classified = classifyForSplice(episodeProfile6, script);
  EXPECT_EQ(classified.refusals, std::vector<ScriptProblem>{}) << script;
  SplicedScript spliced = spliceLines(episodeProfile6, classified, levelLines, entrySlots);
  EXPECT_EQ(spliced.refusals, std::vector<ScriptProblem>{}) << script;
  return spliced;
}

// The level texts go where the first of the script's own stood, before its "%end" when it has
// none, and at the end when there is no "%end" either; every other line is kept byte for byte,
// its line end included. A second splice gives the same script.
TEST(ScriptSpliceTest, TheLevelTextsGoWhereTheFirstOfTheOldOnesStood) {
  struct Case {
    const char* name;
    std::string script;
    std::string expected;
    std::size_t kept;
  };
  const Case cases[] = {
      {"the programs' own script",
       "%ext VX6\r\n\r\n#Level entry texts\r\n%patch $1EF40 \"Old\" $00\r\n\r\n"
       "#Level name pointers\r\n%patch $32516 $1E000F40RL #Old\r\n\r\n\r\n#Level names\r\n\r\n"
       "#Level name pointers\r\n\r\n\r\n%end\r\n",
       "%ext VX6\r\n\r\n" + levelLines + "%end\r\n", 3},
      {"first",
       "%ext VX6\r\n#Level entry texts\r\n%patch $1EF40 \"Old\" $00\r\n"
       "%patch $32516 $1E000F40RL\r\n%version 1.4\r\n%patch $4A10 $0010W\r\n%end\r\n",
       "%ext VX6\r\n" + levelLines + "%version 1.4\r\n%patch $4A10 $0010W\r\n%end\r\n", 4},
      {"last, LF, in other forms",
       "%ext VX6\n%version 1.4\n%PATCH $1ef40 \"Old\"\n  $00\n%patch $32516 $0F40W $1E00W\n%end\n",
       "%ext VX6\n%version 1.4\n" + levelLines + "%end\n", 3},
      {"scattered",
       "%ext VX6\r\n%patch $32516 $1E000F40RL # slot\r\n# mine\r\n%patch $4A10 $00\r\n"
       "%patch $1EF40 $4F $00\r\n\r\n%end # done\r\n",
       "%ext VX6\r\n" + levelLines + "# mine\r\n%patch $4A10 $00\r\n%end # done\r\n", 4},
      {"absent", "%ext VX6\r\n%patch $4A10 $00\r\n%end\r\n",
       "%ext VX6\r\n%patch $4A10 $00\r\n" + levelLines + "%end\r\n", 3},
      {"absent, no end, no last line end", "%ext VX6\n%patch $4A10 $00",
       "%ext VX6\n%patch $4A10 $00\r\n" + levelLines, 2},
      // Patches of another file, and lines after "%end", are never applied to the level texts.
      {"absent, then another file's patches",
       "%ext VX6\r\n%patch $4A10 $00\r\n%ext EXE\r\n#Level names\r\n%patch $1EF40 $00\r\n%end\r\n"
       "#Level names\r\n%patch $32516 $1E000F40RL\r\n",
       "%ext VX6\r\n%patch $4A10 $00\r\n" + levelLines +
           "%ext EXE\r\n#Level names\r\n%patch $1EF40 $00\r\n%end\r\n#Level names\r\n"
           "%patch $32516 $1E000F40RL\r\n",
       8},
      // A section comment among the values of a kept directive stays there: the texts put in
      // its place would take the values after it for their own.
      {"a section comment among another directive's values",
       "%ext VX6\r\n%patch $4A10 $01\r\n#Level names\r\n $02\r\n%end\r\n",
       "%ext VX6\r\n%patch $4A10 $01\r\n#Level names\r\n $02\r\n" + levelLines + "%end\r\n", 5},
      // The entry slots end as the script reader ends them: a single slot that points elsewhere
      // among them is one of them; two in a row end them, and what follows is other data.
      {"a bad pointer among the entry slots",
       "%ext VX6\r\n%patch $32516 $1E000F40RL\r\n%patch $3251A $00000000RL\r\n"
       "%patch $3251E $1E000F40RL\r\n%end\r\n",
       "%ext VX6\r\n" + levelLines + "%end\r\n", 2},
      {"two slots in a row that point elsewhere",
       "%ext VX6\r\n%patch $32516 $1E000F40RL\r\n%patch $3251A $01020304L $05060708L\r\n"
       "%patch $32522 $1E000F40RL\r\n%end\r\n",
       "%ext VX6\r\n" + levelLines +
           "%patch $3251A $01020304L $05060708L\r\n%patch $32522 $1E000F40RL\r\n%end\r\n",
       4},
      // Before the first "%ext" a patch names no file: the reader keeps it aside, and the
      // texts are never put there, where the lines after them would become their values.
      {"lines of the level texts before the %ext line",
       "\r\n#Level entry texts\r\n%patch $1EF40 $00\r\n\a\x02 stray\n%ext VX6\r\n%patch $4A10 "
       "$00\r\n"
       "%end\r\n",
       "\r\n#Level entry texts\r\n%patch $1EF40 $00\r\n\a\x02 stray\n%ext VX6\r\n%patch $4A10 "
       "$00\r\n" +
           levelLines + "%end\r\n",
       7},
      // Above the last entry slot that points into the namespace lie other data of the game.
      {"a patch above the entry slots",
       "%ext VX6\r\n%patch $32516 $1E000F40RL\r\n%patch $1EF40 $00\r\n"
       "%patch $34516 \"HIGH SCORES\" $00\r\n%end\r\n",
       "%ext VX6\r\n" + levelLines + "%patch $34516 \"HIGH SCORES\" $00\r\n%end\r\n", 3},
  };
  for (const Case& c : cases) {
    const SplicedScript spliced = splice(c.script);
    EXPECT_EQ(spliced.bytes, c.expected) << c.name;
    EXPECT_EQ(spliced.keptLines, c.kept) << c.name;
    EXPECT_EQ(splice(spliced.bytes).bytes, spliced.bytes) << c.name;
  }
}

// The programs end their sections with empty lines: those that follow a line of the level
// texts go with it, so that the new texts' own empty lines do not pile up run after run.
// Empty lines elsewhere, and lines of blanks, stay.
TEST(ScriptSpliceTest, EmptyLinesGoOnlyWithTheLevelLinesTheyFollow) {
  const SplicedScript spliced = splice(
      "%ext VX6\r\n\r\n#Level entry texts\r\n\r\n%patch $1EF40 \"A\" $00\r\n\r\n\n # mine\r\n"
      " \r\n\r\n%end\r\n");
  EXPECT_EQ(spliced.bytes, "%ext VX6\r\n\r\n" + levelLines + " # mine\r\n \r\n\r\n%end\r\n");
  EXPECT_EQ(spliced.keptLines, 6u);
}

// Nothing is spliced where a line cannot be taken apart from the level texts or the script is
// not the episode's; each such line is named.
TEST(ScriptSpliceTest, RefusesWhatItCannotTakeApart) {
  struct Case {
    std::string script;
    std::vector<ScriptProblem> refusals;
  };
  const std::string both =
      "a patch that writes into the level texts and elsewhere too: it cannot be taken apart "
      "from them";
  const Case cases[] = {
      // The namespace's window ends at 0x20000: two bytes in it, two past it.
      {"%ext VX6\r\n%patch $1EF40 \"A\" $00\r\n%patch $1FFFE $01020304L\r\n%end\r\n",
       {{3, 8, both}}},
      // The name table starts at 0x324B2: a word below it and one in it.
      {"%ext VX6\n%patch $4A10 $00\n%patch $324B0 $0001W\n $0000W\n%end\n", {{3, 8, both}}},
      {"%ext VX5\r\n%end\r\n", {{1, 1, "a script of lvltext5, not of lvltext6"}}},
      {"%ext EXE\r\n%ext VX6\r\n%end\r\n", {{1, 1, "not the \"%ext VX6\" line of lvltext6"}}},
      {"%patch $4A10 $00\r\n%end\r\n",
       {{0, 0, "the script has no \"%ext VX6\" line naming the file"}}},
      {"", {{0, 0, "the script has no \"%ext VX6\" line naming the file"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classifyForSplice(episodeProfile6, c.script).refusals, c.refusals) << c.script;
  }
}

// A patch that cannot be read stops the splice where it may write into the level texts, and is
// kept as it is elsewhere.
TEST(ScriptSpliceTest, AnUnreadablePatchIsRefusedOnlyWhereItMayWriteTheTexts) {
  const auto refusals = [](std::string_view line) {
    return classifyForSplice(episodeProfile6, "%ext VX6\r\n" + std::string(line) + "\r\n%end\r\n")
        .refusals;
  };
  ASSERT_EQ(refusals("%patch $1EF40 \"Old").size(), 1u);
  EXPECT_EQ(refusals("%patch $1EF40 \"Old")[0].line, 2u);
  ASSERT_EQ(refusals("%patch $32516 ???").size(), 1u);
  EXPECT_EQ(refusals("%patch $4A10 ???"), std::vector<ScriptProblem>{});
  EXPECT_EQ(splice("%ext VX6\r\n%patch $4A10 ???\r\n%end\r\n").bytes,
            "%ext VX6\r\n%patch $4A10 ???\r\n" + levelLines + "%end\r\n");
}

// A patch above the entry slots is other data of the game, until the new lists need more
// slots than the script had: they would write over it.
TEST(ScriptSpliceTest, RefusesWhenTheNewSlotsReachAPatchAboveTheOldOnes) {
  const std::string script =
      "%ext VX6\r\n%patch $32516 $1E000F40RL\r\n%patch $3251E $12 $34\r\n%end\r\n";
  const SpliceClassification classified = classifyForSplice(episodeProfile6, script);
  ASSERT_EQ(classified.refusals, std::vector<ScriptProblem>{});
  EXPECT_EQ(spliceLines(episodeProfile6, classified, levelLines, 2).refusals,
            std::vector<ScriptProblem>{});
  const std::vector<ScriptProblem> refusals =
      spliceLines(episodeProfile6, classified, levelLines, 3).refusals;
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].line, 3u);
  EXPECT_EQ(refusals[0].column, 8u);
}

}  // namespace
}  // namespace lvltext
