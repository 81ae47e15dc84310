#include "generator/namespace_index.h"

#include <algorithm>
#include <cstring>

namespace lvltext {
namespace {

// Polynomial hashing modulo the prime 2^61 - 1: no input makes tails collide more than chance
// would, as some do for hashing modulo 2^64.
constexpr std::uint64_t modulus = (std::uint64_t{1} << 61) - 1;
constexpr std::uint64_t base = 0x1F3D5B79A2C4E6ull % modulus;

std::uint64_t multiplyModulo(std::uint64_t a, std::uint64_t b) {
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  std::uint64_t folded =
      static_cast<std::uint64_t>(product & modulus) + static_cast<std::uint64_t>(product >> 61);
  if (folded >= modulus) folded -= modulus;
  return folded;
}

/// The hash of the bytes before `previous`'s, for texts hashed from their last byte back.
std::uint64_t prepend(std::uint64_t previous, unsigned char byte) {
  std::uint64_t hash = multiplyModulo(previous, base) + byte + 1;
  if (hash >= modulus) hash -= modulus;
  return hash;
}

std::uint64_t hashOf(std::string_view text) {
  std::uint64_t hash = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    hash = prepend(hash, static_cast<unsigned char>(text[i]));
  }
  return hash;
}

/// The hash of a run of whole segments, from their own hashes.
std::uint64_t runHash(std::span<const std::uint64_t> segmentHashes) {
  std::uint64_t hash = 0;
  for (const std::uint64_t segment : segmentHashes) {
    hash = multiplyModulo(hash, base) + segment;
    if (hash >= modulus) hash -= modulus;
  }
  return hash;
}

/// The table key of a tail: its hash, never 0 (the mark of an empty slot).
std::uint64_t tailKey(std::uint64_t hash) {
  return hash + 1;
}

}  // namespace

void NamespaceIndex::insertTail(std::uint64_t key, std::size_t offset) {
  if ((tailCount_ + 1) * 2 > tails_.size()) {
    std::vector<Slot> old(std::max<std::size_t>(1024, tails_.size() * 2));
    old.swap(tails_);
    tailCount_ = 0;
    for (const Slot& slot : old) {
      if (slot.key != 0) insertTail(slot.key, slot.offset);
    }
  }
  const std::size_t mask = tails_.size() - 1;
  for (std::size_t at = key & mask;; at = (at + 1) & mask) {
    if (tails_[at].key == key) return;  // the leftmost tail with this hash is kept
    if (tails_[at].key == 0) {
      tails_[at] = {key, static_cast<std::uint32_t>(offset)};
      ++tailCount_;
      return;
    }
  }
}

const NamespaceIndex::Slot* NamespaceIndex::findTail(std::uint64_t key) const {
  if (tails_.empty()) return nullptr;
  const std::size_t mask = tails_.size() - 1;
  for (std::size_t at = key & mask;; at = (at + 1) & mask) {
    if (tails_[at].key == key) return &tails_[at];
    if (tails_[at].key == 0) return nullptr;
  }
}

void NamespaceIndex::update(std::string_view content) {
  while (nextSegmentStart_ < content.size()) {
    const std::size_t start = nextSegmentStart_;
    const auto* nul =
        static_cast<const char*>(std::memchr(content.data() + start, '\0', content.size() - start));
    const std::size_t end = static_cast<std::size_t>(nul - content.data());
    std::uint64_t hash = 0;
    for (std::size_t at = end; at-- > start;) {
      hash = prepend(hash, static_cast<unsigned char>(content[at]));
      insertTail(tailKey(hash), at);
    }
    wholeSegments_[hash].push_back(static_cast<std::uint32_t>(segmentStarts_.size()));
    segmentStarts_.push_back(static_cast<std::uint32_t>(start));
    segmentHashes_.push_back(hash);
    if (segmentHashes_.size() >= runLength) {
      const std::size_t first = segmentHashes_.size() - runLength;
      segmentRuns_[runHash(std::span(segmentHashes_).subspan(first))].push_back(
          static_cast<std::uint32_t>(first));
    }
    nextSegmentStart_ = end + 1;
  }
}

std::string_view NamespaceIndex::segment(std::string_view content, std::size_t index) const {
  const std::size_t start = segmentStarts_[index];
  const std::size_t end =
      index + 1 < segmentStarts_.size() ? segmentStarts_[index + 1] - 1 : nextSegmentStart_ - 1;
  return content.substr(start, end - start);
}

NamespaceIndex::Answer NamespaceIndex::find(std::string_view content, std::string_view text) const {
  return text.find('\0') == std::string_view::npos ? findWithoutNul(content, text)
                                                   : findWithNul(content, text);
}

NamespaceIndex::Answer NamespaceIndex::findWithoutNul(std::string_view content,
                                                      std::string_view text) const {
  const Slot* slot = findTail(tailKey(hashOf(text)));
  if (slot == nullptr) return {true, std::string_view::npos};
  const std::size_t offset = slot->offset;
  if (offset + text.size() < nextSegmentStart_ && content.compare(offset, text.size(), text) == 0 &&
      content[offset + text.size()] == '\0') {
    return {true, offset};
  }
  return {false, std::string_view::npos};
}

NamespaceIndex::Answer NamespaceIndex::findWithNul(std::string_view content,
                                                   std::string_view text) const {
  // The pieces between the text's NUL bytes: the first ends a segment, the others are whole
  // segments. The candidates are the segments that start a run like the text's longest run of
  // whole pieces, or, for a text with few pieces, that equal its longest whole piece.
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t nul = text.find('\0', start);
    pieces.push_back(text.substr(start, nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  // The run (or piece) with the fewest segments like it is the one to start from.
  std::size_t anchor = 0;
  const std::vector<std::uint32_t>* candidates = nullptr;
  const auto consider = [&](const auto& table, std::uint64_t hash, std::size_t first) {
    const auto found = table.find(hash);
    if (found == table.end()) return false;
    if (candidates == nullptr || found->second.size() < candidates->size()) {
      candidates = &found->second;
      anchor = first;
    }
    return true;
  };
  if (pieces.size() - 1 >= runLength) {
    std::vector<std::uint64_t> hashes;
    for (std::size_t i = 1; i < pieces.size(); ++i) hashes.push_back(hashOf(pieces[i]));
    for (std::size_t first = 1; first + runLength <= pieces.size(); ++first) {
      const std::uint64_t hash = runHash(std::span(hashes).subspan(first - 1, runLength));
      if (!consider(segmentRuns_, hash, first)) return {true, std::string_view::npos};
    }
  } else {
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      if (!consider(wholeSegments_, hashOf(pieces[i]), i)) return {true, std::string_view::npos};
    }
  }
  const std::size_t followingPieces = pieces.size() - 1;
  for (const std::uint32_t candidate : *candidates) {
    if (candidate < anchor) continue;
    const std::size_t first = candidate - anchor;
    if (first + followingPieces >= segmentStarts_.size()) break;
    if (!segment(content, first).ends_with(pieces[0])) continue;
    bool matches = true;
    for (std::size_t i = 1; i < pieces.size() && matches; ++i) {
      matches = segment(content, first + i) == pieces[i];
    }
    if (matches) {
      const std::string_view firstSegment = segment(content, first);
      return {true, segmentStarts_[first] + firstSegment.size() - pieces[0].size()};
    }
  }
  return {true, std::string_view::npos};
}

}  // namespace lvltext
