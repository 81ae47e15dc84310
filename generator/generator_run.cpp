#include "generator/generator_run.h"

#include <algorithm>
#include <cstring>

namespace lvltext {
namespace {

constexpr std::string_view lineEnd = "\r\n";
// A pointer line keeps its own copy of a text shorter than this.
constexpr std::size_t longText = 4096;

/// Calls `piece` with the parts of the escaped text in order, without building it whole.
template <typename Piece>
void forEachEscapedPiece(std::string_view text, Piece piece) {
  // Texts are mostly plain: find the next "_" and the next quote with memchr, not byte by byte.
  auto next = [&](char wanted, std::size_t from) {
    const void* found = std::memchr(text.data() + from, wanted, text.size() - from);
    return found == nullptr
               ? text.size()
               : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  };
  std::size_t underscore = next('_', 0);
  std::size_t quote = next('"', 0);
  std::size_t start = 0;
  while (underscore < text.size() || quote < text.size()) {
    const std::size_t special = std::min(underscore, quote);
    piece(text.substr(start, special - start));
    if (special == underscore) {
      piece("\" $0A \"");
      underscore = next('_', special + 1);
    } else {
      piece("\" $22 \"");
      quote = next('"', special + 1);
    }
    start = special + 1;
  }
  piece(text.substr(start));
}

/// Calls `piece` with the parts of the text line that stores `text` at `address`, line end
/// aside: "%patch $", the address, " \"", the escaped text, "\"" and " $00".
template <typename Piece>
void forEachTextLinePiece(const NamespaceAddress& address, std::string_view text, Piece piece) {
  piece("%patch $");
  piece(patchAddressText(address));
  piece(" \"");
  forEachEscapedPiece(text, piece);
  piece("\"");
  piece(" $00");
}

/// What follows a pointer line's slot address up to its text: " $", the far pointer, "RL #".
std::string pointerTarget(const NamespaceAddress& address) {
  return " $" + farPointerText(address) + "RL #";
}

}  // namespace

std::size_t textLineLength(const NamespaceAddress& address, std::string_view text) {
  std::size_t length = 0;
  forEachTextLinePiece(address, text, [&](std::string_view piece) { length += piece.size(); });
  return length;
}

std::size_t pointerLineLength(std::uint64_t slotAddress, const NamespaceAddress& address,
                              std::string_view text) {
  return std::string_view("%patch $").size() + HexText(slotAddress).view().size() +
         pointerTarget(address).size() + text.size();
}

std::string escapeText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  forEachEscapedPiece(text, [&](std::string_view piece) { escaped += piece; });
  return escaped;
}

GeneratorRun::GeneratorRun(const EpisodeProfile& profile, FileSystem& fileSystem)
    : profile_(profile),
      placement_(profile.reservedPrefixLength),
      reader_(fileSystem),
      writer_(fileSystem) {}

RunOutcome GeneratorRun::run() {
  reader_.open(profile_.entryListFile);
  writer_.create(profile_.patchScriptFile);
  writer_.write(profile_.extLine);
  writer_.write(lineEnd);
  writer_.write(lineEnd);
  writer_.writeLine("#Level entry texts");

  std::string line;
  while (nextLine(line)) {
    if (!processLine(line)) return RunOutcome::NamespaceExceeded;
  }
  if (!reader_.failure().empty()) return RunOutcome::ListUnreadable;
  entrySlotCount_ = pointerSlots_.size();
  writePointerSection(profile_.entryPointerTable);
  // Entry texts alone may already fill the namespace; names would then add to the overflow,
  // and an empty name list would otherwise hide it.
  if (stopsAtLimit()) return RunOutcome::NamespaceExceeded;
  reader_.close();

  reader_.open(profile_.nameListFile);
  writer_.writeLine("#Level names");
  // The name table has a fixed number of slots; one more would overwrite the entry-text table.
  for (std::uint32_t name = 0; name < nameSlotCount(profile_) && nextLine(line); ++name) {
    if (!processLine(line) || stopsAtLimit()) {
      return RunOutcome::NamespaceExceeded;
    }
  }
  if (!reader_.failure().empty()) return RunOutcome::ListUnreadable;
  writePointerSection(profile_.namePointerTable);
  writer_.writeLine("%end");
  return RunOutcome::Completed;
}

bool GeneratorRun::nextLine(std::string& line) {
  if (reader_.atEnd()) return false;
  reader_.readLine(line);
  return reader_.failure().empty();
}

bool GeneratorRun::stopsAtLimit() const {
  return levelNamespace().exceedsLimit(profile_.namespaceLimit);
}

bool GeneratorRun::processLine(std::string& line) {
  const TextPlace place = placement_.place(line);
  if (place.offset >= addressWindowLength(profile_)) return false;
  if (place.textIndex == pointerLineEnds_.size()) {
    const NamespaceAddress address =
        splitAddress(offsetText(place.offset), profile_.lowSegmentText, profile_.highSegmentText);
    const std::string& text = placement_.text(place.textIndex);
    if (place.isNew) writeTextLine(address, text);
    std::string pointerLineEnd = pointerTarget(address);
    if (text.size() < longText) pointerLineEnd.append(text).append(lineEnd);
    pointerLineEnds_.push_back(std::move(pointerLineEnd));
  }
  pointerSlots_.push_back(place.textIndex);
  return true;
}

void GeneratorRun::writeTextLine(const NamespaceAddress& address, std::string_view text) {
  forEachTextLinePiece(address, text, [&](std::string_view piece) { writer_.write(piece); });
  writer_.write(lineEnd);
}

void GeneratorRun::writePointerSection(std::uint32_t tableAddress) {
  writer_.write(lineEnd);
  writer_.write("#Level name pointers");
  writer_.write(lineEnd);
  std::uint64_t slotOffset = 0;
  for (const std::uint32_t index : pointerSlots_) {
    writer_.write("%patch $");
    writer_.write(HexText(slotAddress(tableAddress, slotOffset)).view());
    writer_.write(pointerLineEnds_[index]);
    if (const std::string& text = placement_.text(index); text.size() >= longText) {
      writer_.write(text);
      writer_.write(lineEnd);
    }
    slotOffset += profile_.pointerSlotStep;
  }
  pointerSlots_.clear();
  writer_.write(lineEnd);
  writer_.write(lineEnd);
}

}  // namespace lvltext
