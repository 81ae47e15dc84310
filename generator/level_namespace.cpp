#include "generator/level_namespace.h"

#include <algorithm>

#include "generator/text_search.h"

namespace lvltext {
namespace {

// Far more than either program ever stores before it stops, so their runs search the content
// whole as they always did; only a check of lists far past the room builds the index.
constexpr std::size_t indexedLength = 64 * 1024;

}  // namespace

LevelNamespace::LevelNamespace(std::size_t reservedPrefixLength)
    : reservedPrefixLength_(reservedPrefixLength), content_(reservedPrefixLength, ' ') {}

LevelNamespace::~LevelNamespace() = default;

std::size_t LevelNamespace::find(const std::string& text, std::size_t from) {
  if (text.empty()) return 0;
  if (index_ == nullptr && content_.size() > indexedLength) {
    index_ = std::make_unique<NamespaceIndex>(reservedPrefixLength_);
  }
  if (index_ != nullptr) {
    index_->update(content_);
    const NamespaceIndex::Answer answer = index_->find(content_, text);
    if (answer.known && (answer.offset == std::string_view::npos || answer.offset >= from)) {
      return answer.offset == std::string_view::npos ? 0 : answer.offset + 1;
    }
  }
  // A std::string's bytes are always followed by a NUL: search for the text with it.
  const std::string_view terminated(text.c_str(), text.size() + 1);
  const std::size_t offset =
      findLeftmost(content_, terminated, std::max(from, reservedPrefixLength_));
  return offset == std::string_view::npos ? 0 : offset + 1;
}

void LevelNamespace::append(std::string_view text) {
  // Room for the text and its NUL at once: appending the NUL alone could double a large buffer.
  content_.reserve(content_.size() + text.size() + 1);
  content_.append(text).push_back('\0');
}

}  // namespace lvltext
