#include "generator/text_placement.h"

#include <algorithm>

namespace lvltext {

TextPlace TextPlacement::place(std::string& text) {
  const std::size_t settledLength = namespace_.length();
  std::size_t position = 0;
  if (const auto known = latestIndexes_.find(text); known != latestIndexes_.end()) {
    PlacedText& placed = placed_[known->second];
    position = earlierPlace(placed);
    if (position == 0) return {placed.offset, false, known->second};
  } else {
    position = namespace_.find(text);
  }
  const bool isNew = position == 0;
  const std::size_t offset = isNew ? namespace_.length() : position - 1;
  if (isNew) namespace_.append(text);
  const auto index = static_cast<std::uint32_t>(placed_.size());
  const bool holdsNul = text.find('\0') != std::string::npos;
  placed_.push_back({std::move(text), offset, settledLength, holdsNul});
  // Each empty line is stored anew (it takes one NUL byte of its own), so it is never reused.
  // A text that moved left gets a new index; the lines before keep theirs.
  if (!placed_.back().text.empty()) latestIndexes_[placed_.back().text] = index;
  return {offset, isNew, index};
}

std::size_t TextPlacement::earlierPlace(PlacedText& placed) {
  // A new place further left would have to run across the end of the namespace as it was when
  // the text was placed. That end is a NUL byte (or, before any text, the end of the reserved
  // prefix, where no place may start), so only a text holding a NUL byte can get one: "\0\0"
  // stored after "a" fits again one byte earlier, across "a"'s NUL. Such a place starts at most
  // the text's length before that end, so only the bytes from there on are searched again; any
  // place before them was there already and lies at or after the known one.
  if (!placed.holdsNul || placed.settledLength == namespace_.length()) return 0;
  const std::size_t from =
      placed.settledLength - std::min(placed.settledLength, placed.text.size());
  const std::size_t position = namespace_.find(placed.text, from);
  placed.settledLength = namespace_.length();
  return position != 0 && position - 1 < placed.offset ? position : 0;
}

}  // namespace lvltext
