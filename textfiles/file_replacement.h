#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textfiles/file_system.h"

namespace lvltext {

/// What stopped a file from being replaced: the file it concerns (the one replaced or its
/// backup, never the names written beside them) and the system's reason.
struct ReplacementFailure {
  std::string file;
  std::string reason;
};

/// The name the file `name` as it was is kept under when it is replaced.
std::string backupName(std::string_view name);

/// Replaces the file `name` whole with `bytes` and keeps `previous`, the bytes it held, as
/// backupName(name). Each is written beside under a name of its own and then renamed over its
/// place, so each is whole or as it was; `name` is renamed last, so that it is never replaced
/// without its backup. Returns the first failure, after which `name` holds what it held, or
/// nothing when both are in place.
std::optional<ReplacementFailure> replaceKeepingBackup(FileSystem& fileSystem,
                                                       std::string_view name,
                                                       std::string_view bytes,
                                                       std::string_view previous);

}  // namespace lvltext
