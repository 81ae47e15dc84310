#include "generator/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

/// Records what the program shows; standard input is redirected and empty, unless the console
/// is said to be the program's own window.
class RecordingConsole final : public Console {
 public:
  std::string shown;  // standard output and standard error, in order, marked
  bool ownWindow = false;
  void writeOutput(std::string_view bytes) override { shown.append("out:").append(bytes); }
  void writeError(std::string_view bytes) override { shown.append("err:").append(bytes); }
  bool inputIsTerminal() override { return ownWindow; }
  bool consoleIsOwnedAlone() override { return ownWindow; }
  void discardFirstInputItem() override { shown.append("wait;"); }
  void readLineAtTerminal(std::string_view) override { shown.append("edit;"); }
};

const std::string notice =
    "Level namespace exceeded!\r\n"
    "Your level names and entry texts are too large for the available game space!\r\n"
    "The simplest thing to do is to shorten your level entry texts!\r\n";

/// Lists whose patch script spans several blocks: a long pointer section and, to overflow, a
/// text of more than a block, which goes out in one write of its own.
void fillLists(MemoryFileSystem& fileSystem, bool overflow) {
  std::string entries;
  for (int i = 0; i < 1500; ++i) entries += "Entry text number " + std::to_string(i % 3) + "\r\n";
  if (overflow) entries += std::string(9000, 'L') + "\r\n";
  fileSystem.files["6ENTER.TXT"] = entries;
  fileSystem.files["6NAMES.TXT"] = "A name\r\n";
}

// Every way the patch script can fail to be written ends in the same report and exit status,
// after the notice and the wait when there is one, and never as a success.
TEST(RunProgramTest, EveryWriteFailureIsReported) {
  for (const bool overflow : {false, true}) {
    MemoryFileSystem healthy;
    fillLists(healthy, overflow);
    RecordingConsole console;
    ASSERT_EQ(runProgram(episodeProfile6, healthy, console), 0);
    const std::string healthyShown = overflow ? "out:" + notice + "wait;" : "";
    ASSERT_EQ(console.shown, healthyShown);
    ASSERT_GE(healthy.writeCount, 5u);

    const std::string report = "err:lvltext6: cannot write Q6PATCHFILE.TXT: ";
    for (std::size_t k = 1; k <= healthy.writeCount; ++k) {
      MemoryFileSystem fileSystem;
      fillLists(fileSystem, overflow);
      fileSystem.failingWrite = k;
      RecordingConsole failing;
      EXPECT_EQ(runProgram(episodeProfile6, fileSystem, failing), 1) << k;
      EXPECT_EQ(failing.shown, healthyShown + report + "No space left on device\r\n") << k;
      EXPECT_LT(fileSystem.files["Q6PATCHFILE.TXT"].size(),
                healthy.files["Q6PATCHFILE.TXT"].size());
    }
    for (const bool failCreate : {true, false}) {
      MemoryFileSystem fileSystem;
      fillLists(fileSystem, overflow);
      (failCreate ? fileSystem.createFailure : fileSystem.closeFailure) = "Input/output error";
      RecordingConsole failing;
      EXPECT_EQ(runProgram(episodeProfile6, fileSystem, failing), 1);
      EXPECT_EQ(failing.shown, healthyShown + report + "Input/output error\r\n");
    }
  }
}

// A list that fails part-way is reported and stops the run where it broke: the script keeps
// what came before (never "%end"), and nothing of the line being read is used.
TEST(RunProgramTest, AListThatFailsWhileReadIsReportedAndStopsTheRun) {
  std::string entries;
  for (int i = 0; i < 40000; ++i) entries += "Entry " + std::to_string(i % 20) + "\r\n";
  const auto lists = [&](MemoryFileSystem& fileSystem) {
    fileSystem.files["6ENTER.TXT"] = entries;
    fileSystem.files["6NAMES.TXT"] = "First name\r\nSecond name\r\n";
  };
  MemoryFileSystem healthy;
  lists(healthy);
  RecordingConsole healthyConsole;
  ASSERT_EQ(runProgram(episodeProfile6, healthy, healthyConsole), 0);
  ASSERT_GE(healthy.readCount, 4u);  // several blocks of entries, then the names

  for (std::size_t k = 1; k <= healthy.readCount; ++k) {
    MemoryFileSystem fileSystem;
    lists(fileSystem);
    fileSystem.failingRead = k;
    RecordingConsole console;
    EXPECT_EQ(runProgram(episodeProfile6, fileSystem, console), 1) << k;
    const char* list = k < healthy.readCount - 1 ? "6ENTER.TXT" : "6NAMES.TXT";
    EXPECT_EQ(console.shown,
              std::string("err:lvltext6: cannot read ") + list + ": Input/output error\r\n")
        << k;
    const std::string& script = fileSystem.files["Q6PATCHFILE.TXT"];
    EXPECT_EQ(script.find("%end"), std::string::npos) << k;
    EXPECT_EQ(healthy.files["Q6PATCHFILE.TXT"].compare(0, script.size(), script), 0) << k;
    EXPECT_EQ(fileSystem.readCount, k) << "read on after the failure";
    // The name list is read only once the entry list has been read whole.
    EXPECT_EQ(script.find("#Level names") != std::string::npos, list[1] == 'N') << k;
  }
}

// In a console window of its own (a double-click on Windows) a failure message is followed by
// the wait, so that it can be read before the window closes; after an overflow that is a second
// wait, after the notice's.
TEST(RunProgramTest, AFailureInAWindowOfItsOwnWaitsForEnter) {
  for (const bool overflow : {false, true}) {
    MemoryFileSystem fileSystem;
    fillLists(fileSystem, overflow);
    fileSystem.createFailure = "Permission denied";
    RecordingConsole console;
    console.ownWindow = true;
    EXPECT_EQ(runProgram(episodeProfile6, fileSystem, console), 1);
    EXPECT_EQ(console.shown,
              (overflow ? "out:" + notice + "edit;" : std::string()) +
                  "err:lvltext6: cannot write Q6PATCHFILE.TXT: Permission denied\r\nedit;");
  }
  MemoryFileSystem healthy;
  fillLists(healthy, false);
  RecordingConsole console;
  console.ownWindow = true;
  EXPECT_EQ(runProgram(episodeProfile6, healthy, console), 0);
  EXPECT_EQ(console.shown, "");
}

// Asking for help or the version prints it and touches no file, wherever the question stands;
// any other argument is ignored, and the run writes what it writes without arguments.
TEST(RunProgramTest, HelpAndVersionWriteNothingAndOtherArgumentsAreIgnored) {
  struct Case {
    std::vector<std::string> arguments;
    std::string shownStart;  // empty: the plain run, which shows nothing
  };
  const Case cases[] = {
      {{"--help"}, "out:usage: lvltext6 [--into FILE]\r\n"},
      {{"6", "--help", "--version"}, "out:usage: lvltext6 [--into FILE]\r\n"},
      {{"--into", "Q6PATCHFILE.TXT", "--help"}, "out:usage: lvltext6 [--into FILE]\r\n"},
      {{"--version"}, "out:lvltext6 " LVLTEXT_VERSION "\r\n"},
      {{"-v", "--version", "--help"}, "out:usage: lvltext6 [--into FILE]\r\n"},
      {{"-v", "--version"}, "out:lvltext6 " LVLTEXT_VERSION "\r\n"},
      {{}, ""},
      {{"-h"}, ""},
      {{"--HELP", "help", "--help=1", "/?", ""}, ""},
  };
  MemoryFileSystem plain;
  fillLists(plain, false);
  RecordingConsole plainConsole;
  ASSERT_EQ(runProgram(episodeProfile6, plain, plainConsole), 0);
  for (const Case& c : cases) {
    MemoryFileSystem fileSystem;
    fillLists(fileSystem, false);
    fileSystem.files["Q6PATCHFILE.TXT"] = "%ext VX6\r\n%patch $4A10 $00\r\n%end\r\n";
    const auto before = fileSystem.files;
    RecordingConsole console;
    EXPECT_EQ(runEpisodeProgram(episodeProfile6, c.arguments, fileSystem, console), 0);
    if (c.shownStart.empty()) {
      EXPECT_EQ(console.shown, "");
      EXPECT_EQ(fileSystem.files, plain.files);
    } else {
      EXPECT_TRUE(console.shown.starts_with(c.shownStart)) << console.shown;
      EXPECT_TRUE(console.shown.ends_with("\r\n")) << console.shown;
      EXPECT_EQ(fileSystem.files, before);
      EXPECT_EQ(fileSystem.writeCount + fileSystem.readCount, 0u);
    }
  }
}

/// Reads that need more memory than there is.
class ExhaustedFileSystem final : public FileSystem {
 public:
  MemoryFileSystem files;
  std::string resolveName(std::string_view name) override { return files.resolveName(name); }
  std::unique_ptr<InputFile> openForReading(std::string_view) override {
    struct Exhausted final : InputFile {
      std::size_t read(char*, std::size_t, std::string&) override { throw std::bad_alloc(); }
    };
    return std::make_unique<Exhausted>();
  }
  CreatedFile createForWriting(std::string_view name) override {
    return files.createForWriting(name);
  }
};

TEST(RunProgramTest, RunningOutOfMemoryIsReportedAndKeepsTheScriptSoFar) {
  ExhaustedFileSystem fileSystem;
  RecordingConsole console;
  EXPECT_EQ(runProgram(episodeProfile6, fileSystem, console), 1);
  EXPECT_EQ(console.shown, "err:lvltext6: out of memory\r\n");
  EXPECT_EQ(fileSystem.files.files["Q6PATCHFILE.TXT"], "%ext VX6\r\n\r\n#Level entry texts\r\n");
}

}  // namespace
}  // namespace lvltext
