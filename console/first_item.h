#pragma once

#include <cstddef>

namespace lvltext {

/// The ways redirected standard input can be read, as the platform offers them.
class RedirectedInput {
 public:
  virtual ~RedirectedInput() = default;
  /// Reads up to `size` bytes; 0 at the end of the input or when reading fails.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  /// True when bytes read can be given back (a file): the input is then read in blocks.
  virtual bool canPutBack() = 0;
  /// Moves the read position back by `count` bytes.
  virtual void putBack(std::size_t count) = 0;
  /// Looks at the next byte without taking it; false when that cannot be done without waiting.
  virtual bool peek(char& byte) = 0;
};

/// Reads `input` up to the end of its first item and no further: the item ends at the first LF
/// or CR (an LF right after that CR goes with it), or at the first comma outside double quotes.
/// From input that cannot be given back, the byte after a CR is taken only when it is an LF
/// that is already there.
void discardFirstItem(RedirectedInput& input);

}  // namespace lvltext
