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
  TextPlacement placement(profile.reservedPrefixLength);
  TextLineReader reader(fileSystem);
  std::string line;
  for (const std::string_view list : {profile.entryListFile, profile.nameListFile}) {
    reader.open(list);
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

class IntoProgram {
 public:
  IntoProgram(const EpisodeProfile& profile, FileSystem& fileSystem, Console& console)
      : profile_(profile), fileSystem_(fileSystem), console_(console) {}

  int run(std::string_view fileName) {
    const WholeFile file = readWholeFile(fileSystem_, fileName, largestScript);
    name_ = file.foundName;
    if (!file.present) return refuse("cannot read " + name_ + ": there is no such file");
    if (file.tooLarge) {
      return refuse(name_ + " is larger than " + std::to_string(largestScript) +
                    " bytes, more than any patch script: not read");
    }
    if (!file.failure.empty()) return refuse("cannot read " + name_ + ": " + file.failure);

    const SpliceClassification classified = classifyForSplice(profile_, file.bytes);
    if (!classified.refusals.empty()) return refuseLines(classified.refusals);

    // Without lists the run would write empty sections: in a mod's folder that is a mistaken
    // folder far more often than a wish to remove every text. Empty lists say so.
    if (!there(profile_.entryListFile) && !there(profile_.nameListFile)) {
      return refuse("neither " + std::string(profile_.entryListFile) + " nor " +
                    std::string(profile_.nameListFile) + " is here: no level texts to write; " +
                    name_ + " is not changed");
    }
    ScriptInMemory inMemory(fileSystem_);
    GeneratorRun generatorRun(profile_, inMemory);
    const RunOutcome outcome = generatorRun.run();
    closeAllFiles(generatorRun.reader(), generatorRun.writer());
    if (outcome == RunOutcome::ListUnreadable) {
      return refuse("cannot read " + generatorRun.reader().name() + ": " +
                    generatorRun.reader().failure() + "; " + name_ + " is not changed");
    }
    if (outcome == RunOutcome::NamespaceExceeded) {
      const std::size_t room = profile_.namespaceLimit - profile_.reservedPrefixLength;
      const std::size_t used = lengthNeeded(profile_, fileSystem_) - profile_.reservedPrefixLength;
      return refuse("the texts do not fit: they take " + std::to_string(used) + " bytes of the " +
                    std::to_string(room) + " there is room for, " + std::to_string(used - room) +
                    " too many; " + name_ + " is not changed");
    }

    const SplicedScript spliced = spliceLines(profile_, classified, levelLines(inMemory.script()),
                                              generatorRun.entrySlotCount());
    if (!spliced.refusals.empty()) return refuseLines(spliced.refusals);
    if (const auto failure = replaceKeepingBackup(fileSystem_, name_, spliced.bytes, file.bytes)) {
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

  /// Tells each line that stops the splice, then that nothing was written.
  int refuseLines(const std::vector<ScriptProblem>& problems) {
    for (const ScriptProblem& problem : problems) {
      console_.writeError(std::string(profile_.programName) + ": " +
                          describeProblem(name_, problem) + "\r\n");
    }
    return refuse(name_ + " is not changed");
  }

  bool there(std::string_view list) {
    return fileSystem_.openForReading(fileSystem_.resolveName(list)) != nullptr;
  }

  /// The lines of a complete script of the programs between its header, the "%ext" line and an
  /// empty line, and its "%end" line.
  std::string_view levelLines(std::string_view script) const {
    script.remove_prefix(profile_.extLine.size() + 4);
    script.remove_suffix(std::string_view("%end\r\n").size());
    return script;
  }

  const EpisodeProfile& profile_;
  FileSystem& fileSystem_;
  Console& console_;
  std::string name_;
};

}  // namespace

int runInto(const EpisodeProfile& profile, std::string_view fileName, FileSystem& fileSystem,
            Console& console) {
  try {
    return IntoProgram(profile, fileSystem, console).run(fileName);
  } catch (const std::bad_alloc&) {
    reportFailure(console, profile, "out of memory; " + std::string(fileName) + " is not changed");
    return 1;
  }
}

}  // namespace lvltext
