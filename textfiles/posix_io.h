#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <string_view>

namespace lvltext {

/// Set while this process is inside a write system call. A SIGPIPE or SIGXFSZ that arrives then
/// is the system's answer to that write, which fails with EPIPE or EFBIG: the signal handler
/// leaves the process alone and the failure is reported as a value.
extern volatile std::sig_atomic_t posixWriteInProgress;

/// Reads up to `size` bytes, repeating a read that was interrupted or would block (it then
/// waits until the descriptor is readable). Returns what ::read returns; errno tells a failure.
ssize_t readRetrying(int descriptor, char* buffer, std::size_t size);

/// Writes all of `bytes`, repeating short, interrupted and would-block writes. Returns 0, or
/// the errno of the write that failed.
int writeAllRetrying(int descriptor, std::string_view bytes);

}  // namespace lvltext
