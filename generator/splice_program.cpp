/*
 * Splices the level texts that a plain run writes from the lists into an existing patch script,
 * and for "--into" writes the result back over the file. scriptWithTexts first classifies the
 * script's lines and refuses it if any cannot be separated. It then checks that at least one list
 * is there and runs GeneratorRun against ScriptInMemory, so the script the run would create lands
 * in a string. The level lines are cut out of that string and spliced into the old script.
 * IntoProgram wraps this: it reads the file whole, reports each problem on the console, and
 * replaces the file with a backup kept. runInto reports running out of memory the same way, with
 * status 1.
 */
#include "generator/splice_program.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "generator/generator_run.h"
#include "generator/patch_script_reader.h"
#include "generator/run_program.h"
#include "generator/script_splice.h"
#include "textfiles/file_replacement.h"

namespace lvltext {
namespace {

/// The folder's lists as they are, and a patch script written to memory instead of the disk.
class ScriptInMemory final : public FileSystem {
 public:
  explicit ScriptInMemory(FileSystem& folder) : folder_(folder) {}

  const std::string& script() const { return script_; }

  std::string resolveName(std::string_view name) override { return folder_.resolveName(name); }
  std::unique_ptr<InputFile> openForReading(std::string_view name) override {
    return folder_.openForReading(name);
  }
  // Every file the run creates, whatever its name, goes into the one string, which is cleared each
  // time, so only the last created file's bytes remain.
  CreatedFile createForWriting(std::string_view) override {
    script_.clear();
    return {std::make_unique<Output>(script_), {}};
  }

 private:
  class Output final : public OutputFile {
   public:
    explicit Output(std::string& bytes) : bytes_(bytes) {}
    std::string write(std::string_view bytes) override {
      bytes_.append(bytes);
      return {};
    }
    std::string close() override { return {}; }

   private:
    std::string& bytes_;
  };

  FileSystem& folder_;
  std::string script_;
};

/// The namespace length that all texts of the lists need, placed as the run places them.
std::size_t lengthNeeded(const EpisodeProfile& profile, FileSystem& fileSystem) {
  // The run stops once the namespace is exceeded, so the full length is found by placing every
  // text again from the lists. This is used only to say by how much they overflow.
  TextPlacement placement(profile.reservedPrefixLength);
  TextLineReader reader(fileSystem);
  std::string line;
  for (const std::string_view list : {profile.entryListFile, profile.nameListFile}) {
    reader.open(list);
    // The entry list is read to its end, but the name list only up to nameSlotCount lines. Reading
    // stops early at end of file or on the first read failure.
    const std::size_t slots = list == profile.nameListFile ? nameSlotCount(profile) : SIZE_MAX;
    for (std::size_t slot = 0; slot < slots && !reader.atEnd() && reader.failure().empty();
         ++slot) {
      reader.readLine(line);
      placement.place(line);
    }
    reader.close();
  }
  return placement.levelNamespace().length();
}

/// The lines of a complete script of the programs between its header, the "%ext" line and an
/// empty line, and its "%end" line.
std::string_view levelLinesOf(const EpisodeProfile& profile, std::string_view script) {
  // This relies on the run having written exactly this frame. For an ext line of 8 bytes, 12 bytes
  // are cut: the line, its CR LF and an empty CR LF line. The 6 bytes of "%end\r\n" are cut at the
  // end.
  script.remove_prefix(profile.extLine.size() + 4);
  script.remove_suffix(std::string_view("%end\r\n").size());
  return script;
}

// A list counts as present when its resolved name opens for reading. The opened file is discarded
// at once.
bool there(FileSystem& folder, std::string_view list) {
  return folder.openForReading(folder.resolveName(list)) != nullptr;
}

}  // namespace

ScriptWithTexts scriptWithTexts(const EpisodeProfile& profile, FileSystem& listsFolder,
                                std::string_view scriptName, std::string_view script) {
  ScriptWithTexts result;
  // Classifying comes first, so a script that cannot be spliced is refused before any list is read
  // or the run is made.
  const SpliceClassification classified = classifyForSplice(profile, script);
  for (const ScriptProblem& problem : classified.refusals) {
    result.lineProblems.push_back(describeProblem(scriptName, problem));
  }
  if (!result.lineProblems.empty()) return result;

  // Without lists the run would write empty sections: in a mod's folder that is a mistaken
  // folder far more often than a wish to remove every text. Empty lists say so.
  if (!there(listsFolder, profile.entryListFile) && !there(listsFolder, profile.nameListFile)) {
    result.failure = "neither " + std::string(profile.entryListFile) + " nor " +
                     std::string(profile.nameListFile) + " is here: no level texts to write";
    return result;
  }
  ScriptInMemory inMemory(listsFolder);
  GeneratorRun generatorRun(profile, inMemory);
  const RunOutcome outcome = generatorRun.run();
  // Files are closed before the outcome is looked at, so every return path leaves none open.
  closeAllFiles(generatorRun.reader(), generatorRun.writer());
  if (outcome == RunOutcome::ListUnreadable) {
    result.failure =
        "cannot read " + generatorRun.reader().name() + ": " + generatorRun.reader().failure();
    return result;
  }
  if (outcome == RunOutcome::NamespaceExceeded) {
    // With the lists of 1000 and 500 bytes in the tests, used is 1001 + 501 = 1502. The 20-byte
    // name reuses the tail of the 1000 "a"s with their NUL. Room is 1422, which leaves 80 too
    // many.
    const std::size_t room = profile.namespaceLimit - profile.reservedPrefixLength;
    const std::size_t used = lengthNeeded(profile, listsFolder) - profile.reservedPrefixLength;
    result.failure = "the texts do not fit: they take " + std::to_string(used) + " bytes of the " +
                     std::to_string(room) + " there is room for, " + std::to_string(used - room) +
                     " too many";
    return result;
  }
  // The splice needs the run's entry slot count and can still refuse lines of the old script,
  // reported as above.
  SplicedScript spliced = spliceLines(profile, classified, levelLinesOf(profile, inMemory.script()),
                                      generatorRun.entrySlotCount());
  for (const ScriptProblem& problem : spliced.refusals) {
    result.lineProblems.push_back(describeProblem(scriptName, problem));
  }
  if (!result.lineProblems.empty()) return result;
  // The script is set only on full success, so an empty optional tells callers that lineProblems
  // or failure says why.
  result.script = std::move(spliced.bytes);
  result.keptLines = spliced.keptLines;
  return result;
}

namespace {

class IntoProgram {
 public:
  IntoProgram(const EpisodeProfile& profile, FileSystem& fileSystem, Console& console)
      : profile_(profile), fileSystem_(fileSystem), console_(console) {}

  int run(std::string_view fileName) {
    // foundName is the name as resolved in the folder, so "mod.txt" is reported and written as
    // MOD.TXT.
    const WholeFile file = readWholeFile(fileSystem_, fileName, largestScript);
    name_ = file.foundName;
    if (!file.present) return refuse("cannot read " + name_ + ": there is no such file");
    if (file.tooLarge) {
      return refuse(name_ + " is larger than " + std::to_string(largestScript) +
                    " bytes, more than any patch script: not read");
    }
    if (!file.failure.empty()) return refuse("cannot read " + name_ + ": " + file.failure);

    // Line problems each get their own error line, followed by one "is not changed" line. Other
    // failures are told in a single line.
    const ScriptWithTexts spliced = scriptWithTexts(profile_, fileSystem_, name_, file.bytes);
    if (!spliced.lineProblems.empty()) {
      for (const std::string& problem : spliced.lineProblems) {
        console_.writeError(std::string(profile_.programName) + ": " + problem + "\r\n");
      }
      return refuse(name_ + " is not changed");
    }
    if (!spliced.script) return refuse(spliced.failure + "; " + name_ + " is not changed");
    // The old bytes go in so the backup holds the file as it was read. The failure names whichever
    // file could not be written, the script or its backup.
    if (const auto failure =
            replaceKeepingBackup(fileSystem_, name_, *spliced.script, file.bytes)) {
      return refuse("cannot write " + failure->file + ": " + failure->reason + "; " + name_ +
                    " is not changed");
    }
    console_.writeOutput(std::string(profile_.programName) + ": wrote the level texts into " +
                         name_ + " and kept its " + std::to_string(spliced.keptLines) +
                         " other lines; " + backupName(name_) + " holds it as it was\r\n");
    return 0;
  }

 private:
  int refuse(std::string_view what) {
    reportFailure(console_, profile_, what);
    return 1;
  }

  const EpisodeProfile& profile_;
  FileSystem& fileSystem_;
  Console& console_;
  std::string name_;
};

}  // namespace

int runInto(const EpisodeProfile& profile, std::string_view fileName, FileSystem& fileSystem,
            Console& console) {
  // Only running out of memory is caught here; any other exception passes to the caller.
  try {
    return IntoProgram(profile, fileSystem, console).run(fileName);
  } catch (const std::bad_alloc&) {
    reportFailure(console, profile, "out of memory; " + std::string(fileName) + " is not changed");
    return 1;
  }
}

}  // namespace lvltext
