#include "generator/script_warning_levels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "generator/program_script.h"

namespace lvltext {
namespace {

// Four entry texts and three names, as lvltext6 writes them: line 4 writes level 1's entry
// text, line 5 level 2's (and, inside it, level 1's name "the caves"), line 6 level 4's, lines
// 9 to 12 set the entry slots.
const std::vector<std::string> entries{"Hello_there", "Good luck in the caves", "Hello_there",
                                       "luck"};
const std::vector<std::string> names{"the caves", "Deep_Pit", "Deep_Pit"};

std::string programsOwn() {
  return programScriptOf(episodeProfile6, entries, names).script;
}

/// The program's script with its lines (1-based) replaced, or added after its last.
std::string replaced(const std::map<std::size_t, std::string>& lines) {
  const std::string own = programsOwn();
  std::string script;
  std::size_t number = 1;
  for (std::size_t at = 0; at < own.size(); ++number) {
    const std::size_t end = own.find("\r\n", at);
    const auto found = lines.find(number);
    script += (found == lines.end() ? own.substr(at, end - at) : found->second) + "\r\n";
    at = end + 2;
  }
  // Lines past its end are added.
  for (auto found = lines.lower_bound(number); found != lines.end(); ++found) {
    script += found->second + "\r\n";
  }
  return script;
}

/// Each warning as "line: levels | what to do", a level as "e2" or "n1".
std::vector<std::string> warningsOf(const std::string& script) {
  const ScriptReading reading = readPatchScript(episodeProfile6, script);
  EXPECT_TRUE(reading.readable()) << describeProblem("script", reading.errors.front());
  std::vector<std::string> told;
  for (const LevelWarning& warning :
       scriptWarningsByLevel(episodeProfile6, script, reading, listsFromScript(reading))) {
    std::string levels;
    for (const LevelOfList& level : warning.levels) {
      levels += (level.table == SlotTable::Entries ? " e" : " n") + std::to_string(level.level);
    }
    told.push_back(std::to_string(warning.problem.line) + ":" + levels + " | " + warning.toDo);
  }
  return told;
}

TEST(ScriptWarningLevelsTest, TellsEachLineWithTheLevelsItConcernsAndWhatToDo) {
  using namespace std::string_literals;
  const std::string longComment(240, 'x');
  struct Case {
    const char* what;
    std::map<std::size_t, std::string> lines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the program's own script", {}, {}},
      {"a line of no level", {{2, "%version\t1.4"}}, {"2: | Put a space in place of the TAB."}},
      {"a text shared by an entry and a name",
       {{5, "%patch $1EF4C \"Good luck in the cave#\" $00"}},
       {"5: e2 n1 | Write the # as $23 outside the quotes."}},
      {"a NUL: the text shown up to it is still the line's",
       {{6, "%patch $1EF63 \"lu\0k\" $00"s}},
       {"6: e4 | Write the NUL byte as $00 outside the quotes, or leave it out."}},
      {"a long line setting two slots",
       {{9, "%patch $32516 $1E000F40RL $1E000F4CRL #" + longComment}, {10, ""}},
       {"9: e1 e2 | Split its values over several \"%patch\" lines, each with the address its "
        "first value goes to, so that no line is longer than 254 bytes."}},
      {"a slot past the room, and its text",
       {{12, "%patch $32522 $1F0004D0RL"}, {13, "%patch $1F4D0 \"Gone\" $00"}},
       {"12: e4 | Point it at a text inside the room, from $1EF40 to $1F4CD.",
        "13: e4 | Shorten the texts, or move them, so that they end before $1F4CE."}},
      {"after \"%end\", nothing is applied", {{25, "%patch $1EF40\t\"Hi\" $00"}}, {}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(warningsOf(replaced(test.lines)), test.expected) << test.what;
  }
}

}  // namespace
}  // namespace lvltext
