#include "console/first_item.h"

namespace lvltext {
namespace {

/// Follows the item byte by byte.
class ItemEnd {
 public:
  /// True when the item ends with `byte`.
  bool endsWith(char byte) {
    if (byte == '\n' || byte == '\r') return true;
    if (byte == '"') quoted_ = !quoted_;
    return byte == ',' && !quoted_;
  }

 private:
  bool quoted_ = false;
};

void discardInBlocks(RedirectedInput& input) {
  ItemEnd item;
  char block[65536];
  for (;;) {
    const std::size_t count = input.read(block, sizeof block);
    if (count == 0) return;
    for (std::size_t i = 0; i < count; ++i) {
      if (!item.endsWith(block[i])) continue;
      std::size_t end = i + 1;
      if (block[i] == '\r') {
        if (end < count) {
          if (block[end] == '\n') ++end;
        } else {
          char next = 0;
          if (input.read(&next, 1) == 1 && next != '\n') input.putBack(1);
        }
      }
      if (end < count) input.putBack(count - end);
      return;
    }
  }
}

void discardByteByByte(RedirectedInput& input) {
  ItemEnd item;
  char byte = 0;
  while (input.read(&byte, 1) == 1) {
    if (!item.endsWith(byte)) continue;
    char next = 0;
    if (byte == '\r' && input.peek(next) && next == '\n') input.read(&next, 1);
    return;
  }
}

}  // namespace

void discardFirstItem(RedirectedInput& input) {
  if (input.canPutBack()) {
    discardInBlocks(input);
  } else {
    // Every byte read from a pipe is gone for whoever reads next.
    discardByteByByte(input);
  }
}

}  // namespace lvltext
