#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lvltext {

/// A file open for sequential reading.
class InputFile {
 public:
  virtual ~InputFile() = default;
  /// Reads up to `size` bytes into `buffer` and returns how many were read, 0 at the end of the
  /// file. When reading fails it returns 0 and puts the system's reason into `failure`.
  virtual std::size_t read(char* buffer, std::size_t size, std::string& failure) = 0;
  /// The file's size in bytes as the system tells it before reading, when it can.
  virtual std::optional<std::uint64_t> size() { return std::nullopt; }
};

/// A file open for sequential writing. Failures come back as the system's reason, an empty
/// string meaning success.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  /// Writes every byte of `bytes`, unchanged.
  virtual std::string write(std::string_view bytes) = 0;
  /// Closes the file; nothing may be written afterwards.
  virtual std::string close() = 0;
};

/// The result of creating a file: the file, or the reason it could not be created.
struct CreatedFile {
  std::unique_ptr<OutputFile> file;
  std::string failure;
};

/// The file system relative to the current directory. Tests put an in-memory one in its place.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// The name under which the file called `name` is found: `name` itself when a file has it,
  /// else the first name, in byte order, of a file in the current directory that equals it
  /// ignoring ASCII case, else `name` (to be created). A list or script of a DOS game has no
  /// case of its own; a case-blind file system gives back `name` unchanged.
  virtual std::string resolveName(std::string_view name) = 0;
  /// Opens an existing regular file for reading, or returns null when it cannot be opened.
  virtual std::unique_ptr<InputFile> openForReading(std::string_view name) = 0;
  /// Creates a file, or truncates an existing one to zero length, for writing.
  virtual CreatedFile createForWriting(std::string_view name) = 0;
  /// Gives the file `from` the name `to` in one step, replacing a file called `to`. Returns the
  /// system's reason when it fails, an empty string on success.
  virtual std::string rename(std::string_view /*from*/, std::string_view /*to*/) {
    return "files cannot be renamed here";
  }
  /// Removes the file `name` if it is there. Used to tidy up after a failure, so a failure of
  /// its own is not told.
  virtual void remove(std::string_view /*name*/) {}
};

/// A whole file read at once.
struct WholeFile {
  bool present = false;
  /// The name it was found under (FileSystem::resolveName).
  std::string foundName;
  std::string bytes;
  /// The system's reason when reading failed part-way; `bytes` is then not to be used.
  std::string failure;
  /// True when the file is longer than the limit it was read with; `bytes` is then empty.
  bool tooLarge = false;
};

/// Reads the file called `name` (in any case) whole, unless it is longer than `limit` bytes: a
/// file whose size the system gives is then refused before any byte is read.
WholeFile readWholeFile(FileSystem& fileSystem, std::string_view name, std::size_t limit);

/// The real file system, in binary mode: no byte is translated on any platform.
FileSystem& diskFileSystem();

/// The name under which `wanted` is found among `names`, the files of a case-sensitive folder:
/// `wanted` itself when it is there, else the first in byte order that equals it ignoring ASCII
/// case, else `wanted` (to be created).
std::string nameInAnyCase(std::string_view wanted, const std::vector<std::string>& names);

}  // namespace lvltext
