/*
 * Keeps files as strings in the public `files` map and makes chosen calls fail by counting them.
 * An input file reads from its own copy of the bytes, taken at opening. An output file appends
 * straight into the map entry, which createForWriting empties first, so written bytes are there
 * before closing. The read, write and rename counters run over all files, so failingWrite = 2 hits
 * the second write made through this system, whichever file it goes to.
 */
#include "textfiles/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lvltext {
namespace {

class MemoryInputFile final : public InputFile {
 public:
  MemoryInputFile(MemoryFileSystem& fileSystem, std::string data)
      : fileSystem_(fileSystem), data_(std::move(data)) {}
  std::size_t read(char* buffer, std::size_t size, std::string& failure) override {
    // The counter goes up before the check, so the failing read is counted too; with failingRead
    // at 0 no read fails, since the first count is 1.
    if (++fileSystem_.readCount == fileSystem_.failingRead) {
      failure = fileSystem_.readFailureReason;
      return 0;
    }
    const std::size_t count = std::min(size, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    return count;
  }
  std::optional<std::uint64_t> size() override { return data_.size(); }

 private:
  MemoryFileSystem& fileSystem_;
  std::string data_;
  std::size_t position_ = 0;
};

class MemoryOutputFile final : public OutputFile {
 public:
  MemoryOutputFile(MemoryFileSystem& fileSystem, std::string name)
      : fileSystem_(fileSystem), name_(std::move(name)) {}
  std::string write(std::string_view bytes) override {
    if (++fileSystem_.writeCount == fileSystem_.failingWrite) {
      return fileSystem_.writeFailureReason;
    }
    fileSystem_.files[name_].append(bytes);
    return {};
  }
  std::string close() override { return fileSystem_.closeFailure; }

 private:
  MemoryFileSystem& fileSystem_;
  std::string name_;
};

}  // namespace

std::string MemoryFileSystem::resolveName(std::string_view name) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.first);
  return nameInAnyCase(name, names);
}

std::unique_ptr<InputFile> MemoryFileSystem::openForReading(std::string_view name) {
  const auto file = files.find(name);
  if (file == files.end()) return nullptr;
  return std::make_unique<MemoryInputFile>(*this, file->second);
}

CreatedFile MemoryFileSystem::createForWriting(std::string_view name) {
  if (!createFailure.empty()) return {nullptr, createFailure};
  files[std::string(name)].clear();
  return {std::make_unique<MemoryOutputFile>(*this, std::string(name)), {}};
}

std::string MemoryFileSystem::rename(std::string_view from, std::string_view to) {
  // The rename fails before `from` is looked up, so a failing rename leaves both names as they
  // were.
  if (++renameCount == failingRename) return renameFailureReason;
  const auto file = files.find(from);
  if (file == files.end()) return "No such file or directory";
  std::string bytes = std::move(file->second);
  files.erase(file);
  files[std::string(to)] = std::move(bytes);
  return {};
}

void MemoryFileSystem::remove(std::string_view name) {
  if (const auto file = files.find(name); file != files.end()) files.erase(file);
}

}  // namespace lvltext
