/*
 * Tests "--into" through the whole episode 6 program on an in-memory folder, argument parsing
 * included. One test writes the texts for three spellings of the option and checks the spliced
 * bytes, the backup, that the lists read back, and that a second run changes nothing. The other
 * runs a table of failures, each of which must leave the folder exactly as it was and report on
 * standard error only.
 */
#include "generator/splice_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_test_support.h"
#include "generator/patch_script_reader.h"
#include "generator/run_program.h"
#include "generator/script_lists.h"
#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

// CR LF lines and LF lines are mixed to show that kept lines stay byte for byte. The four lines
// before "#Level entry texts" and the three from "# hints" on are the 7 lines that the success
// message counts as kept.
const std::string modScript =
    "%ext VX6\r\n%version 1.4\r\n%patch $4A10 $0010W\r\n\r\n#Level entry texts\r\n"
    "%patch $1EF40 \"Old\" $00\r\n\r\n#Level name pointers\r\n%patch $32516 $1E000F40RL #Old\r\n"
    "\r\n\r\n# hints\n%patch $5000 \"x\" $00\n%end\n";

MemoryFileSystem modFolder(const std::vector<std::string>& entries,
                           const std::vector<std::string>& names) {
  MemoryFileSystem folder = folderWithLists(episodeProfile6, entries, names);
  folder.files["MOD.TXT"] = modScript;
  return folder;
}

struct IntoRun {
  int status = 0;
  RecordingConsole console;
};

// The call goes through runEpisodeProgram, so option parsing and its usage errors are tested along
// with the splice.
IntoRun runInto(MemoryFileSystem& folder,
                const std::vector<std::string>& arguments = {"--into", "MOD.TXT"}) {
  IntoRun run;
  run.status = runEpisodeProgram(episodeProfile6, arguments, folder, run.console);
  return run;
}

// The lines the plain run writes between its header and "%end" take the place of the script's
// own, its other lines stay as they were, and the file as it was is kept beside it.
TEST(SpliceProgramTest, WritesTheLevelTextsIntoTheScriptAndKeepsItAsItWas) {
  MemoryFileSystem plain = folderWithLists(episodeProfile6, {"Hi_there", "Hi_there"}, {"Shore"});
  std::string levelLines = scriptWrittenIn(episodeProfile6, plain);
  // This cuts the 12 bytes of "%ext VX6\r\n\r\n" and the 6 bytes of "%end\r\n", leaving only the
  // lines a plain run writes for the level texts.
  levelLines = levelLines.substr(12, levelLines.size() - 12 - 6);

  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--into", "MOD.TXT"}, {"-x", "--into=MOD.TXT"}, {"--into", "mod.txt"}}) {
    MemoryFileSystem folder = modFolder({"Hi_there", "Hi_there"}, {"Shore"});
    const IntoRun run = runInto(folder, arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console.error, "");
    EXPECT_EQ(run.console.output,
              "lvltext6: wrote the level texts into MOD.TXT and kept its 7 other lines; "
              "MOD.TXT.bak holds it as it was\r\n");
    EXPECT_EQ(folder.files["MOD.TXT"], "%ext VX6\r\n%version 1.4\r\n%patch $4A10 $0010W\r\n\r\n" +
                                           levelLines + "# hints\n%patch $5000 \"x\" $00\n%end\n");
    EXPECT_EQ(folder.files["MOD.TXT.bak"], modScript);
    // The four files are the two lists, the script and its backup.
    EXPECT_EQ(folder.files.size(), 4u) << "no script of its own, nothing left beside";

    // The script reader gives the lists back from it.
    const ScriptLists lists =
        listsFromScript(readPatchScript(episodeProfile6, folder.files["MOD.TXT"]));
    EXPECT_EQ(lists.entryLines, (std::vector<std::string>{"Hi_there", "Hi_there"}));
    EXPECT_EQ(lists.nameLines, std::vector<std::string>{"Shore"});

    // Running again over the spliced script must give the same bytes, since its level texts are
    // already the ones the lists produce.
    const std::string once = folder.files["MOD.TXT"];
    EXPECT_EQ(runInto(folder).status, 0);
    EXPECT_EQ(folder.files["MOD.TXT"], once);
  }
}

// Whatever stops it, the script is left as it was, without a backup, nothing is left beside
// it, the reason is told on standard error, and the status is 1 (2 for a usage error). There is
// never a wait: the notice of a plain run is not shown.
TEST(SpliceProgramTest, WritesNothingWhenItCannotWriteItAll) {
  // Most cases expect status 1 and the usual arguments; the usage errors override both.
  struct Case {
    const char* name;
    void (*change)(MemoryFileSystem&);
    std::string error;
    int status = 1;
    std::vector<std::string> arguments = {"--into", "MOD.TXT"};
  };
  const std::string unchanged = "; MOD.TXT is not changed\r\n";
  const Case cases[] = {
      {"texts past the room",
       [](MemoryFileSystem& f) {
         // Here 1000 "a"s plus NUL take 1001 bytes and 500 "b"s plus NUL take 501. The 20 "a"s
         // reuse the tail of the first text, so 1502 bytes are used.
         f.files["6ENTER.TXT"] = std::string(1000, 'a') + "\r\n";
         f.files["6NAMES.TXT"] = std::string(500, 'b') + "\r\n" + std::string(20, 'a') + "\r\n";
       },
       "lvltext6: the texts do not fit: they take 1502 bytes of the 1422 there is room for, 80 "
       "too many" +
           unchanged},
      {"no such script", [](MemoryFileSystem& f) { f.files.erase("MOD.TXT"); },
       "lvltext6: cannot read MOD.TXT: there is no such file\r\n"},
      {"the script fails while it is read", [](MemoryFileSystem& f) { f.failingRead = 1; },
       "lvltext6: cannot read MOD.TXT: Input/output error\r\n"},
      {"a list fails while it is read", [](MemoryFileSystem& f) { f.failingRead = 3; },
       "lvltext6: cannot read 6ENTER.TXT: Input/output error" + unchanged},
      {"no lists",
       [](MemoryFileSystem& f) {
         f.files.erase("6ENTER.TXT");
         f.files.erase("6NAMES.TXT");
       },
       "lvltext6: neither 6ENTER.TXT nor 6NAMES.TXT is here: no level texts to write" + unchanged},
      {"a patch of texts and other bytes",
       [](MemoryFileSystem& f) {
         f.files["MOD.TXT"].insert(10, "%patch $324AE $0000W $1E000F40RL\r\n");
       },
       "lvltext6: MOD.TXT, line 2, column 8: a patch that writes into the level texts and "
       "elsewhere too: it cannot be taken apart from them\r\nlvltext6: MOD.TXT is not "
       "changed\r\n"},
      {"the other episode's script", [](MemoryFileSystem& f) { f.files["MOD.TXT"][7] = '5'; },
       "lvltext6: MOD.TXT, line 1, column 1: a script of lvltext5, not of lvltext6\r\n"
       "lvltext6: MOD.TXT is not changed\r\n"},
      {"cannot create beside", [](MemoryFileSystem& f) { f.createFailure = "Permission denied"; },
       "lvltext6: cannot write MOD.TXT: Permission denied" + unchanged},
      {"full disk", [](MemoryFileSystem& f) { f.failingWrite = 1; },
       "lvltext6: cannot write MOD.TXT: No space left on device" + unchanged},
      {"full disk at the backup", [](MemoryFileSystem& f) { f.failingWrite = 2; },
       "lvltext6: cannot write MOD.TXT.bak: No space left on device" + unchanged},
      {"the backup cannot be renamed", [](MemoryFileSystem& f) { f.failingRename = 1; },
       "lvltext6: cannot write MOD.TXT.bak: Permission denied" + unchanged},
      {"the script cannot be renamed over", [](MemoryFileSystem& f) { f.failingRename = 2; },
       "lvltext6: cannot write MOD.TXT: Permission denied" + unchanged},
      {"--into without a file",
       [](MemoryFileSystem&) {},
       "lvltext6: --into needs a FILE; nothing written\r\nusage: lvltext6 [--into FILE]\r\n",
       2,
       {"--into"}},
      {"--into twice",
       [](MemoryFileSystem&) {},
       "lvltext6: --into is given twice; nothing written\r\nusage: lvltext6 [--into FILE]\r\n",
       2,
       {"--into", "MOD.TXT", "--into=Q6PATCHFILE.TXT"}},
  };
  // Each case starts from a fresh folder and snapshots it, so nothing one case changes can reach
  // the next.
  for (const Case& c : cases) {
    MemoryFileSystem folder = modFolder({"Hi"}, {});
    c.change(folder);
    const auto before = folder.files;
    const IntoRun run = runInto(folder, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.name;
    // starts_with lets the program add text after the expected lines, such as the usage line,
    // without failing the case.
    EXPECT_TRUE(run.console.error.starts_with(c.error)) << c.name << "\n" << run.console.error;
    EXPECT_EQ(run.console.output, "") << c.name;
    EXPECT_EQ(run.console.waits, 0u) << c.name;
    // Only a failed rename over the script leaves the backup, of the bytes it still holds.
    if (folder.failingRename == 2) folder.files.erase("MOD.TXT.bak");
    EXPECT_EQ(folder.files, before) << c.name;
  }
}

}  // namespace
}  // namespace lvltext
