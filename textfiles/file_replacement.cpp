#include "textfiles/file_replacement.h"

namespace lvltext {
namespace {

/// Where the bytes for `name` are written before they take its place. A name of its own, so
/// that no file of the user's is touched; one left by a run that was killed is written over.
std::string besideName(std::string_view name) {
  return std::string(name) + ".lvltext-new";
}

/// Writes `bytes` into a new file beside `name`; returns the system's reason when that fails,
/// and then leaves nothing beside.
std::string writeBeside(FileSystem& fileSystem, std::string_view name, std::string_view bytes) {
  const std::string beside = besideName(name);
  CreatedFile created = fileSystem.createForWriting(beside);
  if (!created.file) return created.failure.empty() ? "cannot create" : created.failure;
  std::string reason = created.file->write(bytes);
  std::string closing = created.file->close();
  if (reason.empty()) reason = std::move(closing);
  if (!reason.empty()) fileSystem.remove(beside);
  return reason;
}

/// Renames the bytes written beside `name` over it; on failure they are removed.
std::string commit(FileSystem& fileSystem, std::string_view name) {
  std::string reason = fileSystem.rename(besideName(name), name);
  if (!reason.empty()) fileSystem.remove(besideName(name));
  return reason;
}

}  // namespace

std::string backupName(std::string_view name) {
  return std::string(name) + ".bak";
}

std::optional<ReplacementFailure> replaceKeepingBackup(FileSystem& fileSystem,
                                                       std::string_view name,
                                                       std::string_view bytes,
                                                       std::string_view previous) {
  // The new bytes are written out first: a full disk stops the replacement before the backup
  // is touched.
  if (std::string reason = writeBeside(fileSystem, name, bytes); !reason.empty()) {
    return ReplacementFailure{std::string(name), std::move(reason)};
  }
  // An older backup in another case is the one replaced, as for the script itself.
  const std::string backup = fileSystem.resolveName(backupName(name));
  std::string reason = writeBeside(fileSystem, backup, previous);
  if (reason.empty()) reason = commit(fileSystem, backup);
  if (!reason.empty()) {
    fileSystem.remove(besideName(name));
    return ReplacementFailure{backup, std::move(reason)};
  }
  if (reason = commit(fileSystem, name); !reason.empty()) {
    return ReplacementFailure{std::string(name), std::move(reason)};
  }
  return std::nullopt;
}

}  // namespace lvltext
