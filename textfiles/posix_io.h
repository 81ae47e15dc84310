#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace lvltext {

/// Reads up to `size` bytes, repeating a read that was interrupted or would block (it then
/// waits until the descriptor is readable). Returns what ::read returns; errno tells a failure.
ssize_t readRetrying(int descriptor, char* buffer, std::size_t size);

/// Writes all of `bytes`, repeating short, interrupted and would-block writes. Returns 0, or
/// the errno of the write that failed.
int writeAllRetrying(int descriptor, std::string_view bytes);

}  // namespace lvltext
