#include "generator/program_script.h"

#include <algorithm>
#include <memory>

#include "generator/generator_run.h"
#include "textfiles/list_data.h"

namespace lvltext {
namespace {

/// The two lists, as files the run reads; the script it writes is kept in memory.
class ListsInMemory final : public FileSystem {
 public:
  ListsInMemory(const EpisodeProfile& profile, const std::vector<std::string>& entryLines,
                const std::vector<std::string>& nameLines)
      : profile_(profile), entries_(listData(entryLines)), names_(listData(nameLines)) {}

  std::string resolveName(std::string_view name) override { return std::string(name); }
  std::unique_ptr<InputFile> openForReading(std::string_view name) override {
    struct List final : InputFile {
      explicit List(std::string_view bytes) : bytes_(bytes) {}
      std::size_t read(char* buffer, std::size_t size, std::string&) override {
        const std::size_t count = std::min(size, bytes_.size());
        std::copy_n(bytes_.data(), count, buffer);
        bytes_.remove_prefix(count);
        return count;
      }
      std::string_view bytes_;
    };
    if (name == profile_.entryListFile) return std::make_unique<List>(entries_);
    if (name == profile_.nameListFile) return std::make_unique<List>(names_);
    return nullptr;
  }
  CreatedFile createForWriting(std::string_view) override {
    struct Script final : OutputFile {
      explicit Script(std::string& bytes) : bytes_(bytes) {}
      std::string write(std::string_view bytes) override {
        bytes_.append(bytes);
        return {};
      }
      std::string close() override { return {}; }
      std::string& bytes_;
    };
    return {std::make_unique<Script>(script), {}};
  }

  std::string script;

 private:
  const EpisodeProfile& profile_;
  const std::string entries_;
  const std::string names_;
};

}  // namespace

std::string programScriptOf(const EpisodeProfile& profile,
                            const std::vector<std::string>& entryLines,
                            const std::vector<std::string>& nameLines) {
  ListsInMemory files(profile, entryLines, nameLines);
  GeneratorRun run(profile, files);
  run.run();
  closeAllFiles(run.reader(), run.writer());
  return files.script;
}

}  // namespace lvltext
