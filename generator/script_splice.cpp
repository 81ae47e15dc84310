#include "generator/script_splice.h"

#include <algorithm>

namespace lvltext {

bool isSectionComment(std::string_view text) {
  return text == "#Level entry texts" || text == "#Level name pointers" || text == "#Level names";
}

SplicedScript spliceLines(const std::vector<SpliceLine>& lines, std::string_view levelLines) {
  const auto takenOut = [](const SpliceLine& line) { return line.role == SpliceRole::LevelText; };
  const auto firstLevelLine = std::find_if(lines.begin(), lines.end(), takenOut);
  const auto firstEnd = std::find_if(lines.begin(), lines.end(), [](const SpliceLine& line) {
    return line.role == SpliceRole::End;
  });
  const std::size_t place = static_cast<std::size_t>(
      (firstLevelLine != lines.end() ? firstLevelLine : firstEnd) - lines.begin());

  SplicedScript spliced;
  std::size_t size = levelLines.size() + 2;
  for (const SpliceLine& line : lines) size += line.text.size() + line.end.size();
  spliced.bytes.reserve(size);
  bool afterLevelLine = false;
  for (std::size_t index = 0; index <= lines.size(); ++index) {
    if (index == place) {
      // Only the last line can lack a line end, and it is kept when nothing was taken out.
      if (index == lines.size() && index > 0 && lines.back().end.empty()) spliced.bytes += "\r\n";
      spliced.bytes += levelLines;
    }
    if (index == lines.size()) break;
    const SpliceLine& line = lines[index];
    if (takenOut(line)) {
      afterLevelLine = true;
      continue;
    }
    if (line.role == SpliceRole::Empty && afterLevelLine) continue;
    afterLevelLine = false;
    spliced.bytes.append(line.text).append(line.end);
    ++spliced.keptLines;
  }
  return spliced;
}

}  // namespace lvltext
