#include "check/fit_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "generator/run_program.h"
#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

/// Standard output and error, kept; no input.
class RecordingConsole final : public Console {
 public:
  std::string output;
  std::string error;
  void writeOutput(std::string_view bytes) override { output.append(bytes); }
  void writeError(std::string_view bytes) override { error.append(bytes); }
  bool inputIsTerminal() override { return false; }
  void discardFirstInputItem() override {}
  void readLineAtTerminal(std::string_view) override {}
};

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

std::string listOf(const std::vector<std::string>& lines) {
  std::string list;
  for (const std::string& line : lines) list += line + "\r\n";
  return list;
}

// The room the check reports is what the program really stores: every text line of its
// script, with each text's NUL, for lists that fit; and its verdict is the program's outcome.
TEST(FitCheckTest, RoomFiguresAreTheBytesTheProgramStores) {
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
      {&episodeProfile6, {std::string(1400, 'x'), "x"}, {std::string(22, 'y')}},
      {&episodeProfile6, {std::string(1400, 'x')}, {std::string(23, 'y')}},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fileSystem;
    fileSystem.files[std::string(c.profile->entryListFile)] = listOf(c.entries);
    fileSystem.files[std::string(c.profile->nameListFile)] = listOf(c.names);
    RecordingConsole console;
    runProgram(*c.profile, fileSystem, console);
    const std::string script = fileSystem.files[std::string(c.profile->patchScriptFile)];
    const bool completed = script.ends_with("%end\r\n");

    const EpisodeCheck check = checkEpisode(*c.profile, fileSystem);
    EXPECT_EQ(check.fits, completed) << check.report;
    const std::size_t room = c.profile->namespaceLimit - c.profile->reservedPrefixLength;
    if (completed) {
      EXPECT_NE(check.report.find("Room: " + std::to_string(storedBytes(script)) + " of " +
                                  std::to_string(room) + " bytes used"),
                std::string::npos)
          << check.report;
    }
    EXPECT_EQ(fileSystem.files[std::string(c.profile->patchScriptFile)], script)
        << "the check wrote a file";
  }
}

// The check reads the lists as the program does, so the program's own unit of measure holds:
// the limit itself fits, one byte more does not.
TEST(FitCheckTest, TheLimitFitsAndOneByteMoreDoesNot) {
  for (const std::size_t nameLength : {std::size_t{1166}, std::size_t{1167}}) {
    MemoryFileSystem fileSystem;
    fileSystem.files["5NAMES.TXT"] = std::string(nameLength, 'n') + "\r\n";
    const EpisodeCheck check = checkEpisode(episodeProfile5, fileSystem);
    const bool fits = nameLength == 1166;
    EXPECT_EQ(check.fits, fits) << nameLength;
    EXPECT_NE(check.report.find(fits ? "1167 of 1167 bytes used, 0 left"
                                     : "1168 of 1167 bytes used, 1 over"),
              std::string::npos)
        << check.report;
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
      {{"7"}, 2, false},
      {{"-x"}, 2, false},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fileSystem;
    fileSystem.files["6ENTER.TXT"] = "Hello\r\n";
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

}  // namespace
}  // namespace lvltext
