#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "generator/level_namespace.h"

namespace lvltext {

/// Where one line's text went in the level namespace.
struct TextPlace {
  /// Offset in the level namespace, from its start (the reserved part included).
  std::size_t offset;
  /// True when the text was stored at `offset` for this line; false when it reuses stored bytes.
  bool isNew;
  /// The placed text this line points at. A text gets a new index each time it lands at a place
  /// of its own: stored, found among stored bytes, or found further left than before.
  std::uint32_t textIndex;
};

/// Places the texts of a run's lines, one after another, in the level namespace as the game
/// needs them: a text the game would already show somewhere is reused at the leftmost such
/// place, any other is stored at the end with its NUL byte. Repeated texts are remembered, so a
/// long list costs little per line. Knows no files, no script and no limit.
class TextPlacement {
 public:
  /// `indexLargeContent`: see LevelNamespace.
  explicit TextPlacement(std::size_t reservedPrefixLength, bool indexLargeContent = false)
      : namespace_(reservedPrefixLength, indexLargeContent) {}

  /// Places the next line's text; a text that gets a new index is moved out of `text`.
  TextPlace place(std::string& text);

  /// The text placed under `textIndex`.
  const std::string& text(std::uint32_t textIndex) const { return placed_[textIndex].text; }
  /// How many indexes `place` has given out.
  std::size_t textCount() const { return placed_.size(); }
  const LevelNamespace& levelNamespace() const { return namespace_; }

 private:
  /// A text at the place it got its index.
  struct PlacedText {
    std::string text;
    std::size_t offset;
    /// The namespace length when `offset` was last known to be the text's leftmost place.
    std::size_t settledLength;
    bool holdsNul;
  };

  /// 1-based position of a place further left than its known one where a repeated text now
  /// fits; 0 when the known place is still the leftmost.
  std::size_t earlierPlace(PlacedText& placed);

  LevelNamespace namespace_;
  // A repeated line mostly needs no new search: the namespace only grows at its end, so a
  // text's place can move only for a text with a NUL byte (see `earlierPlace`). A deque never
  // moves its elements, so the map's views of their texts stay valid.
  std::deque<PlacedText> placed_;
  std::unordered_map<std::string_view, std::uint32_t> latestIndexes_;
};

}  // namespace lvltext
