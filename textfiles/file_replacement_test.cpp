#include "textfiles/file_replacement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

using Files = std::map<std::string, std::string, std::less<>>;

const Files before = {{"MOD.TXT", "old\r\n"}, {"MOD.TXT.bak", "older\r\n"}};

TEST(FileReplacementTest, ReplacesTheFileAndKeepsWhatItHeld) {
  MemoryFileSystem fileSystem;
  fileSystem.files = before;
  EXPECT_EQ(replaceKeepingBackup(fileSystem, "MOD.TXT", "new\r\n", "old\r\n"), std::nullopt);
  EXPECT_EQ(fileSystem.files, (Files{{"MOD.TXT", "new\r\n"}, {"MOD.TXT.bak", "old\r\n"}}));
}

// A backup that differs in case only is the one replaced: the folder never gets a second one.
TEST(FileReplacementTest, AnOlderBackupInAnotherCaseIsReplaced) {
  MemoryFileSystem fileSystem;
  fileSystem.files = {{"MOD.TXT", "old"}, {"mod.txt.BAK", "older"}};
  EXPECT_EQ(replaceKeepingBackup(fileSystem, "MOD.TXT", "new", "old"), std::nullopt);
  EXPECT_EQ(fileSystem.files, (Files{{"MOD.TXT", "new"}, {"mod.txt.BAK", "old"}}));
}

// Whatever step fails, the file keeps what it held, nothing is left beside it, and the failure
// names the file it concerns: the one replaced, or its backup.
TEST(FileReplacementTest, EveryFailureLeavesTheFileAsItWas) {
  struct Case {
    const char* step;
    void (*fail)(MemoryFileSystem&);
    const char* file;
    const char* backup;  // what MOD.TXT.bak holds afterwards
  };
  const Case cases[] = {
      {"cannot create beside",
       [](MemoryFileSystem& f) { f.createFailure = "Read-only file system"; }, "MOD.TXT",
       "older\r\n"},
      {"full disk, new bytes", [](MemoryFileSystem& f) { f.failingWrite = 1; }, "MOD.TXT",
       "older\r\n"},
      {"closing fails", [](MemoryFileSystem& f) { f.closeFailure = "Input/output error"; },
       "MOD.TXT", "older\r\n"},
      {"full disk, backup", [](MemoryFileSystem& f) { f.failingWrite = 2; }, "MOD.TXT.bak",
       "older\r\n"},
      {"backup rename fails", [](MemoryFileSystem& f) { f.failingRename = 1; }, "MOD.TXT.bak",
       "older\r\n"},
      {"rename over the file fails", [](MemoryFileSystem& f) { f.failingRename = 2; }, "MOD.TXT",
       "old\r\n"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fileSystem;
    fileSystem.files = before;
    c.fail(fileSystem);
    const auto failure = replaceKeepingBackup(fileSystem, "MOD.TXT", "new\r\n", "old\r\n");
    ASSERT_TRUE(failure.has_value()) << c.step;
    EXPECT_EQ(failure->file, c.file) << c.step;
    EXPECT_FALSE(failure->reason.empty()) << c.step;
    EXPECT_EQ(fileSystem.files, (Files{{"MOD.TXT", "old\r\n"}, {"MOD.TXT.bak", c.backup}}))
        << c.step;
  }
}

}  // namespace
}  // namespace lvltext
