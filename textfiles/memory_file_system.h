#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "textfiles/file_system.h"

namespace lvltext {

/// A file system held in memory, for tests: files are byte strings by name, and creating,
/// the n-th write, closing or the n-th rename can be made to fail with a given reason.
class MemoryFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::string, std::less<>> files;
  /// When not empty, creating a file fails with this reason.
  std::string createFailure;
  /// When not 0, the write with this 1-based number fails with `writeFailureReason`.
  std::size_t failingWrite = 0;
  std::string writeFailureReason = "No space left on device";
  /// When not empty, closing a written file fails with this reason.
  std::string closeFailure;
  /// When not 0, the read with this 1-based number (counted over all files) fails with
  /// `readFailureReason`.
  std::size_t failingRead = 0;
  std::string readFailureReason = "Input/output error";
  /// Number of read calls made so far, failed ones included.
  std::size_t readCount = 0;
  /// Number of write calls made so far, failed ones included.
  std::size_t writeCount = 0;
  /// When not 0, the rename with this 1-based number fails with `renameFailureReason`.
  std::size_t failingRename = 0;
  std::string renameFailureReason = "Permission denied";
  /// Number of rename calls made so far, failed ones included.
  std::size_t renameCount = 0;

  std::string resolveName(std::string_view name) override;
  std::unique_ptr<InputFile> openForReading(std::string_view name) override;
  CreatedFile createForWriting(std::string_view name) override;
  std::string rename(std::string_view from, std::string_view to) override;
  void remove(std::string_view name) override;
};

}  // namespace lvltext
