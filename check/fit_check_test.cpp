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
