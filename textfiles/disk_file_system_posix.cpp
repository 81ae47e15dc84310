/*
 * Provides the disk-backed FileSystem on POSIX. diskFileSystem hands out one shared
 * PosixFileSystem, whose openForReading and createForWriting wrap a raw descriptor in a
 * PosixInputFile or PosixOutputFile that owns and closes it. Failures come back as strerror text,
 * with an empty string meaning success, except that a refused read-open yields nullptr. Both opens
 * start non-blocking and are switched to blocking by makeBlocking before the wrapper is built.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "textfiles/file_system.h"
#include "textfiles/posix_io.h"

namespace lvltext {
namespace {

std::string reasonFor(int error) {
  return std::strerror(error);
}

/// Back to blocking reads and writes once the open itself could not wait.
void makeBlocking(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  // If F_GETFL fails, the descriptor is left as it was, still non-blocking.
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
}

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int descriptor) : descriptor_(descriptor) {}
  ~PosixInputFile() override { ::close(descriptor_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  std::size_t read(char* buffer, std::size_t size, std::string& failure) override {
    const ssize_t count = readRetrying(descriptor_, buffer, size);
    // A count of 0 with no error means end of file; a negative count returns 0 and fills failure
    // from errno.
    if (count >= 0) return static_cast<std::size_t>(count);
    failure = reasonFor(errno);
    return 0;
  }
  std::optional<std::uint64_t> size() override {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) return std::nullopt;
    // Only regular files are opened for reading, so st_size is the file's length in bytes.
    return static_cast<std::uint64_t>(status.st_size);
  }

 private:
  int descriptor_;
};

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(int descriptor) : descriptor_(descriptor) {}
  ~PosixOutputFile() override {
    // descriptor_ is -1 after close(), so the destructor never closes the same descriptor twice.
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  std::string write(std::string_view bytes) override {
    if (descriptor_ < 0) return reasonFor(EBADF);
    const int error = writeAllRetrying(descriptor_, bytes);
    return error == 0 ? std::string() : reasonFor(error);
  }

  std::string close() override {
    if (descriptor_ < 0) return {};
    const int result = ::close(descriptor_);
    // This is cleared before the result is checked, so a later write or close sees -1 even when
    // this close failed.
    descriptor_ = -1;
    // After EINTR the descriptor is closed all the same on this system; nothing was lost.
    if (result != 0 && errno != EINTR) return reasonFor(errno);
    return {};
  }

 private:
  int descriptor_;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::string resolveName(std::string_view name) override {
    const std::string exact(name);
    struct stat status {};
    // An existing entry, or any name containing a slash, is used unchanged. Only a bare name
    // missing from the current directory is matched against its entries; if opendir fails, the
    // list stays empty.
    if (::lstat(exact.c_str(), &status) == 0 || name.find('/') != std::string_view::npos) {
      return exact;
    }
    std::vector<std::string> names;
    if (DIR* directory = ::opendir(".")) {
      while (const dirent* entry = ::readdir(directory)) names.emplace_back(entry->d_name);
      ::closedir(directory);
    }
    return nameInAnyCase(name, names);
  }

  std::unique_ptr<InputFile> openForReading(std::string_view name) override {
    // Opening without waiting: a named pipe would otherwise wait for a writer that may never
    // come. Only a regular file has an end and is read.
    const int descriptor =
        ::open(std::string(name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat status {};
    // A directory or device is closed and refused here; opening "." gives nullptr.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(descriptor);
      return nullptr;
    }
    makeBlocking(descriptor);
    return std::make_unique<PosixInputFile>(descriptor);
  }

  CreatedFile createForWriting(std::string_view name) override {
    // A named pipe without a reader fails here at once (ENXIO) instead of waiting for one.
    const int descriptor =
        ::open(std::string(name).c_str(),
               O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) return {nullptr, reasonFor(errno)};
    makeBlocking(descriptor);
    return {std::make_unique<PosixOutputFile>(descriptor), {}};
  }

  std::string rename(std::string_view from, std::string_view to) override {
    if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) {
      return reasonFor(errno);
    }
    return {};
  }

  // The unlink result is ignored, so removing a missing file is silent.
  void remove(std::string_view name) override { ::unlink(std::string(name).c_str()); }
};

}  // namespace

FileSystem& diskFileSystem() {
  // This is built on the first call and shared by every caller afterwards.
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace lvltext
