/*
 * Converts between a list's lines and its bytes: splitLines cuts at each LF, and listData joins
 * lines with CR LF.
 */
#include "textfiles/list_data.h"

namespace lvltext {

std::vector<std::string> splitLines(std::string_view joined) {
  std::vector<std::string> lines;
  while (!joined.empty()) {
    const std::size_t end = joined.find('\n');
    lines.emplace_back(joined.substr(0, end));
    if (end == std::string_view::npos) break;
    joined.remove_prefix(end + 1);
  }
  return lines;
}

std::string listData(const std::vector<std::string>& lines) {
  std::string data;
  for (const std::string& line : lines) {
    data.append(line);
    // For example, "a\r" becomes "a\r\r\r\n"; the reader drops the two CRs before the LF and gets
    // "a\r" back.
    if (!line.empty() && line.back() == '\r') data += '\r';
    data.append("\r\n");
  }
  return data;
}

}  // namespace lvltext
