#include "check/fit_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "check/check_test_support.h"
#include "generator/run_program.h"
#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

// A script of any name is checked as the episode its "%ext" line names, or the one given, and
// the lists beside it play no part; what keeps it from being checked is told, with status 2.
TEST(FitCheckTest, ChecksAScriptOfAnyName) {
  const std::string script =
      "%ext vx5\r\n%patch $20040 \"Hi\" $00\r\n%patch $31B18 $20000040RL\r\n%end\r\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string script;
    int status;
    std::string shows;
  };
  const Case cases[] = {
      {{"--script", "mod.txt"}, script, 0, "Read from mod.txt"},
      {{"5", "--script", "mod.txt", "--json"}, script, 0, "\"scriptNamed\": true"},
      {{"--script", "mod.txt", "6"},
       script,
       2,
       "lvltext-check: mod.txt, line 1, column 1: a script of lvltext5, not of lvltext6\n"},
      {{"--script", "mod.txt"},
       "%ext VX7\r\n",
       2,
       "lvltext-check: mod.txt: no \"%ext\" line of it names either episode's file"},
      {{"--script", "other.txt"}, script, 2, "lvltext-check: no patch script other.txt here\n"},
      {{"--script"}, script, 2, "lvltext-check: --script takes one file\n"},
      {{"--script", "mod.txt", "5", "6"}, script, 2, "lvltext-check: --script checks one"},
      {{"--script", "mod.txt"},
       script.substr(0, script.size() - 6),
       2,
       "lvltext-check: mod.txt, line 4, column 1: the script ends without \"%end\""},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fileSystem;
    fileSystem.files["mod.txt"] = c.script;
    fileSystem.files["5ENTER.TXT"] = "A text that does not count\r\n";
    RecordingConsole console;
    EXPECT_EQ(runCheck(c.arguments, fileSystem, console, "\n"), c.status) << c.shows;
    const std::string& shown = c.status == 0 ? console.output : console.error;
    EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
    EXPECT_EQ(shown.find("does not count"), std::string::npos) << shown;
  }
}

TEST(FitCheckTest, ArgumentsUsageAndLineEnds) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    bool reportsOnOutput;
  };
  const Case cases[] = {
      {{}, 0, true},
      {{"6"}, 0, true},
      {{"5", "6", "5"}, 0, true},
      {{"--version"}, 0, true},
      {{"--help"}, 0, true},
      {{"--json"}, 0, true},
      {{"6", "--json"}, 0, true},
      {{"7"}, 2, false},
      {{"-x"}, 2, false},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fileSystem;
    fileSystem.files["6ENTER.TXT"] = "Hello\r\n";
    fileSystem.files["5NAMES.TXT"] = "Name\r\n";
    RecordingConsole console;
    EXPECT_EQ(runCheck(c.arguments, fileSystem, console, "\r\n"), c.status);
    const std::string& shown = c.reportsOnOutput ? console.output : console.error;
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ((c.reportsOnOutput ? console.error : console.output), "");
    // Every line ends with the line end asked for.
    for (std::size_t at = shown.find('\n'); at != std::string::npos;
         at = shown.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && shown[at - 1] == '\r');
    }
  }
  MemoryFileSystem empty;
  RecordingConsole console;
  EXPECT_EQ(runCheck({}, empty, console, "\n"), 2);
  EXPECT_NE(console.error.find("no lists here"), std::string::npos);
}

// An episode asked for whose lists are not there is an error that names them, not lists that
// fit; with another episode asked for too, nothing is reported.
TEST(FitCheckTest, AnEpisodeAskedForWithoutListsIsAnError) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"6"}, {"5", "6"}, {"6", "5", "--json"}}) {
    MemoryFileSystem fileSystem;
    fileSystem.files["5names.txt"] = "Name\r\n";
    RecordingConsole console;
    EXPECT_EQ(runCheck(arguments, fileSystem, console, "\n"), 2);
    EXPECT_EQ(
        console.error,
        "lvltext-check: no lists for episode 6 here (looked for 6ENTER.TXT and 6NAMES.TXT)\n");
    EXPECT_EQ(console.output, "");
  }
}

// The exit status is 1 when any episode checked does not fit, whichever comes first; the text
// and the JSON view agree.
TEST(FitCheckTest, OneEpisodeOverFailsTheWholeCheck) {
  MemoryFileSystem fileSystem;
  fileSystem.files["6ENTER.TXT"] = "Fits\r\n";
  fileSystem.files["5ENTER.TXT"] = std::string(1200, 'x') + "\r\n";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"6", "5"}, {"5", "6"}, {"--json", "5", "6"}}) {
    RecordingConsole console;
    EXPECT_EQ(runCheck(arguments, fileSystem, console, "\n"), 1);
    EXPECT_EQ(console.error, "");
  }
  RecordingConsole console;
  EXPECT_EQ(runCheck({"6"}, fileSystem, console, "\n"), 0);
}

}  // namespace
}  // namespace lvltext
