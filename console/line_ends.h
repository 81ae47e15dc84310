#pragma once

#include <string>
#include <string_view>

namespace lvltext {

/// `text` with each LF replaced by `lineEnd`: messages and reports for people are composed with
/// LF and shown with the system's own line ends.
inline std::string withLineEnds(std::string_view text, std::string_view lineEnd) {
  std::string converted;
  converted.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      converted += lineEnd;
    } else {
      converted += c;
    }
  }
  return converted;
}

}  // namespace lvltext
