#include "generator/level_namespace.h"

#include <algorithm>
#include <cstring>

#include "generator/text_search.h"

namespace lvltext {
namespace {

// Below this a search of the whole content is as quick as the index would be. A list of a
// thousand levels makes about 50 KB: searched whole for each of its texts, and for each text
// the check tries leaving out, that is the most of a check's time, above all in WebAssembly,
// where the byte search is a plain loop.
constexpr std::size_t indexedLength = 4 * 1024;

}  // namespace

LevelNamespace::LevelNamespace(std::size_t reservedPrefixLength, bool indexLargeContent)
    : reservedPrefixLength_(reservedPrefixLength),
      indexLargeContent_(indexLargeContent),
      content_(reservedPrefixLength, ' ') {}

LevelNamespace::~LevelNamespace() = default;

std::size_t LevelNamespace::find(const std::string& text, std::size_t from) {
  if (text.empty()) return 0;
  if (indexLargeContent_ && index_ == nullptr && content_.size() > indexedLength) {
    index_ = std::make_unique<NamespaceIndex>(reservedPrefixLength_);
  }
  if (index_ != nullptr) {
    index_->update(content_);
    const NamespaceIndex::Answer answer = index_->find(content_, text);
    if (answer.known && (answer.offset == std::string_view::npos || answer.offset >= from)) {
      return answer.offset == std::string_view::npos ? 0 : answer.offset + 1;
    }
  }
  const std::size_t start = std::max(from, reservedPrefixLength_);
  if (text.find('\0') == std::string::npos) {
    // A text without NUL bytes can only end where a stored text does: look at each NUL byte
    // far enough on and at the bytes before it, from the last one back, so that no byte of the
    // content is compared more than once per stored text it belongs to.
    const char* const content = content_.data();
    const std::size_t size = content_.size();
    for (std::size_t end = start + text.size(); end < size;) {
      const auto* nul = static_cast<const char*>(std::memchr(content + end, '\0', size - end));
      if (nul == nullptr) break;
      end = static_cast<std::size_t>(nul - content);
      std::size_t matched = 0;
      while (matched < text.size() &&
             content[end - 1 - matched] == text[text.size() - 1 - matched]) {
        ++matched;
      }
      if (matched == text.size()) return end - text.size() + 1;
      ++end;
    }
    return 0;
  }
  // A std::string's bytes are always followed by a NUL: search for the text with it.
  const std::string_view terminated(text.c_str(), text.size() + 1);
  const std::size_t offset = findLeftmost(content_, terminated, start);
  return offset == std::string_view::npos ? 0 : offset + 1;
}

void LevelNamespace::append(std::string_view text) {
  // Room for the text and its NUL at once: appending the NUL alone could double a large buffer.
  content_.reserve(content_.size() + text.size() + 1);
  content_.append(text).push_back('\0');
}

}  // namespace lvltext
