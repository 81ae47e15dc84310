#include "generator/script_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lvltext {
namespace {

std::string scriptOf(const std::vector<std::string>& lines) {
  std::string script;
  for (const std::string& line : lines) script += line + "\r\n";
  return script;
}

/// The warnings as messages tell them, "line:column: what".
std::vector<std::string> warningsOf(const EpisodeProfile& profile, const std::string& script) {
  const ScriptReading reading = readPatchScript(profile, script);
  EXPECT_TRUE(reading.readable()) << describeProblem("script", reading.errors.front());
  std::vector<std::string> told;
  for (const ScriptProblem& problem : scriptWarnings(profile, script, reading)) {
    told.push_back(std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " +
                   problem.what);
  }
  return told;
}

// The room for texts ends at $1F4CE in episode 6 and at $204CF in episode 5: a text may end
// there, not one byte later, and a slot may point at its last byte, not past it.
TEST(ScriptWarningsTest, TellsTextsAndSlotsPastTheRoom) {
  struct Case {
    const EpisodeProfile* profile;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {&episodeProfile6,
       {"%ext VX6", "%patch $1F4CB \"ab\" $00", "%patch $1F4CD $00", "%patch $32516 $1E0014CBRL",
        "%patch $3251A $1E0014CDRL", "%end"},
       {}},
      {&episodeProfile6,
       {"%ext VX6", "%patch $1F4CC \"ab\" $00", "%patch $32516 $1E0014CCRL", "%end"},
       {"2:20: writes 1 byte past the end of the room for texts ($1F4CE), over the game's other "
        "data"}},
      {&episodeProfile6,
       {"%ext VX6", "%patch $1F4CE \"Over\"", "  $00 # continued", "%patch $324B2 $1E0014CERL",
        "%end"},
       {"2:15: writes 5 bytes past the end of the room for texts ($1F4CE), over the game's other "
        "data",
        "4:15: the pointer of level 1's name points at $1F4CE, past the end of the room for texts "
        "($1F4CE), into the game's other data"}},
      {&episodeProfile5,
       {"%ext VX5", "%patch $204CE $00 $41 $00", "%patch $31B18 $200004CERL",
        "%patch $31B1C $200004CFRL", "%end"},
       {"2:19: writes 2 bytes past the end of the room for texts ($204CF), over the game's other "
        "data",
        "4:15: the pointer of level 2's entry text points at $204CF, past the end of the room for "
        "texts ($204CF), into the game's other data"}},
      // Patches elsewhere, of another file, or after "%end" write no text.
      {&episodeProfile5,
       {"%ext VX5", "%patch $20040 \"a\" $00", "%patch $31B18 $20000040RL", "%patch $21000 $41",
        "%ext OTHER.EXE", "%patch $204D0 $41", "%end", "%patch $204D0 $41"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[1]);
    EXPECT_EQ(warningsOf(*c.profile, scriptOf(c.lines)), c.expected);
  }
}

// A line's loader hazards are told with the script's line numbers, past a byte order mark and
// over continuation lines, up to the "%end" line; past 200, the rest are counted.
TEST(ScriptWarningsTest, TellsEachLinesHazardsUpToTheEnd) {
  std::vector<std::string> lines = {"\xEF\xBB\xBF%ext VX6", "%patch $1EF40 \"Hi\"",
                                    "\t\"#\" $00",          "%patch $32516 $1E000F40RL",
                                    "%end\t# done",         "\t\"#\""};
  EXPECT_EQ(warningsOf(episodeProfile6, scriptOf(lines)),
            (std::vector<std::string>{
                "3:1: a TAB between pieces: patch loaders split pieces only at spaces, so they "
                "take nothing from the line, where it means \"#\" $00",
                "3:3: a # inside a quoted piece, where patch loaders start a comment even inside "
                "quotes: they write nothing of that piece or of anything after it on the line"}));

  lines = {"%ext VX6", "%patch $1EF40 \"Hi\" $00", "%patch $32516 $1E000F40RL"};
  for (int i = 0; i < 203; ++i) lines.push_back("%patch $40000\t$00");
  lines.push_back("%end");
  const std::vector<std::string> told = warningsOf(episodeProfile6, scriptOf(lines));
  ASSERT_EQ(told.size(), 201u);
  EXPECT_EQ(told[199].substr(0, 6), "203:14");
  EXPECT_EQ(told.back(), "0:0: and 3 more warnings of the script's lines, not told one by one");
}

}  // namespace
}  // namespace lvltext
