/*
 * Tests runLists against a MemoryFileSystem and a RecordingConsole, comparing the exit status, the
 * exact error text and the files left behind. script6 is a small episode 6 script whose name
 * pointer reaches into the tail of an entry text, and most cases start from it or from a cut or
 * edited copy. The cases check that nothing is written whenever the run stops, that a script of
 * any name is read by its "%ext" line, and how read, write and room problems are told.
 */
#include "generator/lists_program.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "check/check_test_support.h"
#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

// The entry text is "Hi", a $0A byte and "there". The name pointer $1E000F43 lies 3 bytes past
// $1E000F40, past "Hi" and $0A, so it shows "there", the entry text's tail.
const std::string script6 =
    "%ext VX6\r\n\r\n#Level entry texts\r\n%patch $1EF40 \"Hi\" $0A \"there\" $00\r\n\r\n"
    "#Level name pointers\r\n%patch $32516 $1E000F40RL #Hi_there\r\n\r\n\r\n#Level names\r\n\r\n"
    "#Level name pointers\r\n%patch $324B6 $1E000F43RL #there\r\n\r\n\r\n%end\r\n";

struct ListsRun {
  int status;
  RecordingConsole console;
};

// A "\n" line end lets the expected error texts be written with plain "\n".
ListsRun runWith(MemoryFileSystem& files, const std::vector<std::string>& arguments) {
  ListsRun run{0, {}};
  run.status = runLists(arguments, files, run.console, "\n");
  return run;
}

TEST(ListsProgramTest, WritesTheListsThatGiveTheScriptBack) {
  MemoryFileSystem files;
  // The script is stored in lower case yet found, so the name lookup here does not depend on
  // letter case; the lists are still written under their upper-case names.
  files.files["q6patchfile.txt"] = script6;
  const ListsRun run = runWith(files, {});
  EXPECT_EQ(run.status, 0) << run.console.error;
  // The $0A byte comes back as "_"; name slot 1 is not set by the script, so it is written empty
  // and a note says so.
  EXPECT_EQ(files.files["6ENTER.TXT"], "Hi_there\r\n");
  EXPECT_EQ(files.files["6NAMES.TXT"], "\r\nthere\r\n");
  EXPECT_EQ(run.console.output, "");
  EXPECT_EQ(run.console.error,
            "lvltext-lists: 6NAMES.TXT: level 1's name not set by the script: written as an "
            "empty line\n");
}

// Whatever stops the run, no list is written, and the status tells what kind of stop it was.
TEST(ListsProgramTest, WritesNoListWhenItCannotDoItAll) {
  struct Case {
    std::map<std::string, std::string, std::less<>> files;
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  // Cuts the final "%end\r\n", 6 bytes, so the script is incomplete.
  const std::string incomplete = script6.substr(0, script6.size() - 6);
  // In the fifth case a good episode 5 script sits beside the broken episode 6 one: status 1 and
  // no list for either, because every script is read before any list is written.
  const Case cases[] = {
      {{}, {}, 2, "lvltext-lists: no patch script here (Q6PATCHFILE.TXT, Q5PATCHFILE.TXT)\n"},
      {{{"Q6PATCHFILE.TXT", script6}},
       {"5"},
       2,
       "lvltext-lists: no patch script for episode 5 here (looked for Q5PATCHFILE.TXT)\n"},
      {{{"Q6PATCHFILE.TXT", script6}, {"6names.txt", "x\r\n"}},
       {},
       2,
       "lvltext-lists: 6names.txt is there already; it is not replaced\n"},
      {{{"Q6PATCHFILE.TXT", script6}}, {"7"}, 2, "lvltext-lists: unknown argument; usage:"},
      {{{"Q6PATCHFILE.TXT", incomplete}, {"Q5PATCHFILE.TXT", "%ext VX5\r\n%end\r\n"}},
       {},
       1,
       "lvltext-lists: Q6PATCHFILE.TXT, line 16, column 1: the script ends without \"%end\": "
       "it is incomplete\nlvltext-lists: no list written\n"},
      {{{"Q5PATCHFILE.TXT", "%ext VX5\r\n%patch $31B18 $20000040\r\n%end\r\n"}},
       {},
       1,
       "lvltext-lists: Q5PATCHFILE.TXT, line 2, column 15: a value is"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.files = c.files;
    const ListsRun run = runWith(files, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.error;
    // Only a prefix of the error is compared, since some messages go on with the usage text.
    EXPECT_EQ(run.console.error.substr(0, c.error.size()), c.error);
    // The files must be exactly those the case began with: no list was created.
    EXPECT_EQ(files.files, c.files) << c.error;
  }
}

// A script of any name is read as the episode its "%ext" line names, or as the one given; the
// lists go into the current folder as always.
TEST(ListsProgramTest, ReadsAScriptOfAnyName) {
  std::string lowerCaseExt = script6;
  // Replaces the 8 bytes "%ext VX6" with an upper-case directive, a lower-case value and a
  // trailing comment, which must still name episode 6.
  lowerCaseExt.replace(0, 8, "%EXT vx6 # my mod");
  struct Case {
    std::string script;
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {lowerCaseExt,
       {"--script", "mod/my mod.txt"},
       0,
       "lvltext-lists: 6NAMES.TXT: level 1's name"},
      {lowerCaseExt, {"6", "--script", "mod/my mod.txt"}, 0, "lvltext-lists: 6NAMES.TXT"},
      {lowerCaseExt,
       {"--script", "mod/my mod.txt", "5"},
       1,
       "lvltext-lists: mod/my mod.txt, line 1, column 1: a script of lvltext6, not of lvltext5\n"},
      {"%ext VX7\r\n%end\r\n",
       {"--script", "mod/my mod.txt"},
       2,
       "lvltext-lists: mod/my mod.txt: no \"%ext\" line of it names either episode's file (VX6, "
       "VX5): give the episode, 6 or 5\n"},
      {lowerCaseExt,
       {"--script", "other.txt"},
       2,
       "lvltext-lists: no patch script other.txt here\n"},
      {lowerCaseExt, {"--script"}, 2, "lvltext-lists: --script takes one file; usage:"},
      {lowerCaseExt,
       {"--script", "a", "--script", "b"},
       2,
       "lvltext-lists: --script takes one file"},
      {lowerCaseExt,
       {"--script", "mod/my mod.txt", "6", "5"},
       2,
       "lvltext-lists: --script reads one episode's script"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.files["mod/my mod.txt"] = c.script;
    const ListsRun run = runWith(files, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.error;
    EXPECT_EQ(run.console.error.substr(0, c.error.size()), c.error);
    // On success the script and the two lists are there; on failure only the script is.
    EXPECT_EQ(files.files.size(), c.status == 0 ? 3u : 1u) << c.error;
    if (c.status == 0) {
      EXPECT_EQ(files.files["6ENTER.TXT"], "Hi_there\r\n");
    }
  }
}

// Lists that need more room than there is are written all the same, and said to be so.
TEST(ListsProgramTest, SaysWhenTheListsItWritesDoNotFit) {
  // 1160 bytes whose last ten are "0123456789".
  const std::string whole = std::string(1150, 'a') + "0123456789";
  MemoryFileSystem files;
  // The first slot's pointer $200004BE is 1150 bytes past the text at $20040, on "0123456789", the
  // long text's tail, so level 1 gets the short text.
  files.files["Q5PATCHFILE.TXT"] = "%ext VX5\r\n%patch $20040 \"" + whole +
                                   "\" $00\r\n%patch $31B18 $200004BERL\r\n"
                                   "%patch $31B1C $20000040RL\r\n%end\r\n";
  const ListsRun run = runWith(files, {});
  EXPECT_EQ(run.status, 0);
  // Level 1's text is written first; stored first, it cannot be a tail of the long text stored
  // after it, so the lists need more room than the script used.
  EXPECT_EQ(files.files["5ENTER.TXT"], "0123456789\r\n" + whole + "\r\n");
  EXPECT_EQ(run.console.error,
            "lvltext-lists: the lists written need 1172 of 1167 bytes, 5 over the room: lvltext5 "
            "run on them stops with the namespace notice and writes no complete script\n");
}

// A file far larger than any script is refused before a byte of it is read.
TEST(ListsProgramTest, RefusesAHugeScriptUnread) {
  MemoryFileSystem files;
  // 50 MiB of NUL bytes, well over the cap the message names.
  files.files["Q6PATCHFILE.TXT"] = std::string(50 * 1024 * 1024, '\0');
  const ListsRun run = runWith(files, {"6"});
  EXPECT_EQ(run.status, 1);
  // readCount stays 0: the file is refused by its size alone.
  EXPECT_EQ(files.readCount, 0u);
  EXPECT_EQ(run.console.error,
            "lvltext-lists: Q6PATCHFILE.TXT is larger than 16777216 bytes, more than any patch "
            "script of the programs: not read\n");
  EXPECT_EQ(files.files.size(), 1u);
}

TEST(ListsProgramTest, TellsAListThatCannotBeWritten) {
  for (const bool atClose : {false, true}) {
    MemoryFileSystem files;
    files.files["Q6PATCHFILE.TXT"] = script6;
    (atClose ? files.closeFailure : files.createFailure) = "Permission denied";
    const ListsRun run = runWith(files, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.console.error.find("lvltext-lists: cannot write 6ENTER.TXT: Permission denied\n"),
              std::string::npos)
        << run.console.error;
  }
}

TEST(ListsProgramTest, ScriptThatFailsWhileReadIsNotUsed) {
  MemoryFileSystem files;
  files.files["Q6PATCHFILE.TXT"] = script6;
  // Makes reading the script fail, so load reports the read error, the status is 1 and nothing is
  // written.
  files.failingRead = 1;
  const ListsRun run = runWith(files, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console.error, "lvltext-lists: cannot read Q6PATCHFILE.TXT: Input/output error\n");
  EXPECT_EQ(files.files.size(), 1u);
}

}  // namespace
}  // namespace lvltext
