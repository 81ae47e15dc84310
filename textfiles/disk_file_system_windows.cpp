#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "textfiles/file_system.h"

namespace lvltext {
namespace {

std::string lastSystemReason() {
  return std::strerror(errno);
}

/// The system's message for the last failed call, without the line end it comes with.
std::string lastWindowsReason() {
  const DWORD error = ::GetLastError();
  char message[512] = {};
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, message, sizeof message, nullptr);
  while (length > 0 && (message[length - 1] == '\r' || message[length - 1] == '\n' ||
                        message[length - 1] == '.')) {
    --length;
  }
  if (length == 0) return "error " + std::to_string(error);
  return std::string(message, length);
}

class DiskInputFile final : public InputFile {
 public:
  DiskInputFile(std::FILE* file, std::optional<std::uint64_t> size) : file_(file), size_(size) {}
  ~DiskInputFile() override { std::fclose(file_); }
  DiskInputFile(const DiskInputFile&) = delete;
  DiskInputFile& operator=(const DiskInputFile&) = delete;

  std::size_t read(char* buffer, std::size_t size, std::string& failure) override {
    errno = 0;
    const std::size_t count = std::fread(buffer, 1, size, file_);
    if (count == 0 && std::ferror(file_) != 0) {
      failure = errno != 0 ? lastSystemReason() : std::string("read failed");
    }
    return count;
  }
  std::optional<std::uint64_t> size() override { return size_; }

 private:
  std::FILE* file_;
  std::optional<std::uint64_t> size_;
};

class DiskOutputFile final : public OutputFile {
 public:
  explicit DiskOutputFile(std::FILE* file) : file_(file) {}
  ~DiskOutputFile() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  DiskOutputFile(const DiskOutputFile&) = delete;
  DiskOutputFile& operator=(const DiskOutputFile&) = delete;

  std::string write(std::string_view bytes) override {
    if (file_ == nullptr) return std::strerror(EBADF);
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      return errno != 0 ? lastSystemReason() : std::string("write failed");
    }
    return {};
  }

  std::string close() override {
    if (file_ == nullptr) return {};
    errno = 0;
    const int result = std::fclose(file_);
    file_ = nullptr;
    if (result != 0) return errno != 0 ? lastSystemReason() : std::string("close failed");
    return {};
  }

 private:
  std::FILE* file_;
};

class DiskFileSystem final : public FileSystem {
 public:
  // Names are matched without regard to case by Windows itself.
  std::string resolveName(std::string_view name) override { return std::string(name); }

  std::unique_ptr<InputFile> openForReading(std::string_view name) override {
    // Only a regular file has a size and an end: a directory cannot be read, and opening a
    // named pipe would wait for a writer that may never come.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(name), error)) return nullptr;
    std::FILE* file = std::fopen(std::string(name).c_str(), "rb");
    if (file == nullptr) return nullptr;
    std::optional<std::uint64_t> size;
    if (const auto bytes = std::filesystem::file_size(std::filesystem::path(name), error); !error) {
      size = bytes;
    }
    return std::make_unique<DiskInputFile>(file, size);
  }

  CreatedFile createForWriting(std::string_view name) override {
    errno = 0;
    std::FILE* file = std::fopen(std::string(name).c_str(), "wb");
    if (file == nullptr) return {nullptr, errno != 0 ? lastSystemReason() : "cannot create"};
    // The writer keeps its own block buffer; a second one here would only hide when bytes
    // reach the file and which write failed.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return {std::make_unique<DiskOutputFile>(file), {}};
  }

  std::string rename(std::string_view from, std::string_view to) override {
    // The C library's rename refuses to replace a file on Windows.
    if (!::MoveFileExA(std::string(from).c_str(), std::string(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return lastWindowsReason();
    }
    return {};
  }

  void remove(std::string_view name) override { ::DeleteFileA(std::string(name).c_str()); }
};

}  // namespace

FileSystem& diskFileSystem() {
  static DiskFileSystem fileSystem;
  return fileSystem;
}

}  // namespace lvltext
