#include "textfiles/file_system.h"

namespace lvltext {
namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string nameInAnyCase(std::string_view wanted, const std::vector<std::string>& names) {
  const std::string* found = nullptr;
  for (const std::string& name : names) {
    if (name == wanted) return name;
    if (equalIgnoringAsciiCase(name, wanted) && (found == nullptr || name < *found)) {
      found = &name;
    }
  }
  return found != nullptr ? *found : std::string(wanted);
}

}  // namespace lvltext
