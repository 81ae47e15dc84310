#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lvltext::testing {

/// Starts `program` with `arguments` in `directory`, its standard streams on the given
/// inheritable handles; throws when it cannot be started, with the system's error code.
PROCESS_INFORMATION startProcess(const std::filesystem::path& program,
                                 const std::vector<std::string>& arguments,
                                 const std::filesystem::path& directory, HANDLE input,
                                 HANDLE output, HANDLE error, DWORD creationFlags = 0);

}  // namespace lvltext::testing
