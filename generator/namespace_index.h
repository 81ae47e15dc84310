#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lvltext {

/// Finds texts in a large level namespace without reading all of it: every place that a NUL
/// byte follows is the end of a segment (the bytes between two NULs, or from the end of the
/// reserved prefix to the first NUL), and a text is found where it ends a segment, or, when it
/// holds NUL bytes itself, where its pieces end one segment and fill the next ones whole. The
/// index keeps a hash of every segment's every tail and of every whole segment, so a look-up
/// costs about the text's length. Hashes are checked against the bytes; when two tails share a
/// hash the index says it cannot tell, and the caller searches the bytes instead.
class NamespaceIndex {
 public:
  /// `segmentsStart` is the end of the reserved prefix, where the first segment starts.
  explicit NamespaceIndex(std::size_t segmentsStart) : nextSegmentStart_(segmentsStart) {}

  /// Takes in the segments of `content` after those already taken; `content` ends with a NUL.
  void update(std::string_view content);

  struct Answer {
    /// False when the index cannot tell, and the content is to be searched instead.
    bool known;
    /// Offset of the leftmost place where `text` followed by a NUL lies, or npos.
    std::size_t offset;
  };
  /// The leftmost place of a non-empty `text` in `content`, the content last given to `update`.
  Answer find(std::string_view content, std::string_view text) const;

 private:
  Answer findWithoutNul(std::string_view content, std::string_view text) const;
  Answer findWithNul(std::string_view content, std::string_view text) const;
  std::string_view segment(std::string_view content, std::size_t index) const;

  /// Tail hash to the offset of its leftmost tail, in an open-addressing table.
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t offset = 0;
  };
  void insertTail(std::uint64_t key, std::size_t offset);
  const Slot* findTail(std::uint64_t key) const;

  std::size_t nextSegmentStart_;
  std::vector<Slot> tails_;
  std::size_t tailCount_ = 0;
  /// Start of each segment; its end is one before the next start, or the content's last byte.
  std::vector<std::uint32_t> segmentStarts_;
  /// Hash of each whole segment.
  std::vector<std::uint64_t> segmentHashes_;
  /// Whole-segment hash to the indexes of the segments with it, in order.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> wholeSegments_;
  /// Hash of a run of `runLength` whole segments to the index of each run's first segment, in
  /// order: a text with many short pieces (a list saved as UTF-16) finds its few candidates
  /// through a run of them rather than through one piece that is everywhere.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> segmentRuns_;
  static constexpr std::size_t runLength = 4;
};

}  // namespace lvltext
