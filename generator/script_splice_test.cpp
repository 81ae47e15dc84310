#include "generator/script_splice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lvltext {
namespace {

/// Lines from `script`, each with its role given by a mark before it: "L " for a line of the
/// level texts, "E " for an empty line, "N " for "%end", "K " for any other. The marks are not
/// part of the lines; line ends are.
struct MarkedScript {
  std::vector<std::string> texts;
  std::vector<SpliceLine> lines;

  explicit MarkedScript(std::string_view script) {
    texts.reserve(script.size());
    while (!script.empty()) {
      std::size_t end = script.find('\n');
      end = end == std::string_view::npos ? script.size() : end + 1;
      std::string_view line = script.substr(0, end);
      script.remove_prefix(end);
      const char mark = line.front();
      line.remove_prefix(2);
      std::size_t endLength = line.ends_with("\r\n") ? 2 : line.ends_with('\n') ? 1 : 0;
      texts.emplace_back(line);
      const std::string_view text = texts.back();
      lines.push_back({text.substr(0, text.size() - endLength),
                       text.substr(text.size() - endLength),
                       mark == 'L'   ? SpliceRole::LevelText
                       : mark == 'E' ? SpliceRole::Empty
                       : mark == 'N' ? SpliceRole::End
                                     : SpliceRole::Kept});
    }
  }
};

const std::string levelLines = "#Level entry texts\r\n%patch $1EF40 \"Hi\" $00\r\n\r\n";

// The level texts go where the first line of the old ones stood, before "%end" when there were
// none, and at the end when there is no "%end" either; every other line is kept as it was.
TEST(ScriptSpliceTest, TheLevelTextsGoWhereTheFirstOfTheOldOnesStood) {
  struct Case {
    const char* name;
    const char* script;
    std::string expected;
    std::size_t kept;
  };
  const Case cases[] = {
      {"first", "K %ext VX6\r\nL #Level names\r\nL %patch $1EF40 \"A\" $00\r\nK %v 1\r\nN %end\r\n",
       "%ext VX6\r\n" + levelLines + "%v 1\r\n%end\r\n", 3},
      {"last, LF", "K %ext VX6\nK %v 1\nL %patch $1EF40 \"A\" $00\n",
       "%ext VX6\n%v 1\n" + levelLines, 2},
      {"scattered",
       "K %ext VX6\r\nK # mine\r\nL %patch $32516 $1E000F40RL\r\nK %patch $4A10 $00\r\n"
       "L %patch $1EF40 \"A\" $00\nN %end",
       "%ext VX6\r\n# mine\r\n" + levelLines + "%patch $4A10 $00\r\n%end", 4},
      {"absent", "K %ext VX6\r\nK %patch $4A10 $00\r\nN %end\r\nN %end\r\n",
       "%ext VX6\r\n%patch $4A10 $00\r\n" + levelLines + "%end\r\n%end\r\n", 4},
      {"absent, no end", "K %ext VX6\nK %patch $4A10 $00\n",
       "%ext VX6\n%patch $4A10 $00\n" + levelLines, 2},
      {"absent, no end, no last line end", "K %ext VX6\r\nK %patch $4A10 $00",
       "%ext VX6\r\n%patch $4A10 $00\r\n" + levelLines, 2},
      {"empty script", "", levelLines, 0},
      {"a level line without a line end", "K %ext VX6\r\nL %patch $1EF40 \"A\" $00",
       "%ext VX6\r\n" + levelLines, 1},
  };
  for (const Case& c : cases) {
    const MarkedScript script(c.script);
    const SplicedScript spliced = spliceLines(script.lines, levelLines);
    EXPECT_EQ(spliced.bytes, c.expected) << c.name;
    EXPECT_EQ(spliced.keptLines, c.kept) << c.name;
  }
}

// The programs end their sections with empty lines: those that follow a line of the level
// texts go with it, so that the new texts' own empty lines do not pile up run after run.
// Empty lines elsewhere stay.
TEST(ScriptSpliceTest, EmptyLinesGoOnlyWithTheLevelLinesTheyFollow) {
  const MarkedScript script(
      "K %ext VX6\r\nE \r\nL #Level entry texts\r\nE \r\nE \r\nL %patch $1EF40 \"A\" $00\r\nE \r\n"
      "E \nK  # mine\r\nE \r\nN %end\r\n");
  const SplicedScript spliced = spliceLines(script.lines, levelLines);
  EXPECT_EQ(spliced.bytes, "%ext VX6\r\n\r\n" + levelLines + " # mine\r\n\r\n%end\r\n");
  EXPECT_EQ(spliced.keptLines, 5u);
}

}  // namespace
}  // namespace lvltext
