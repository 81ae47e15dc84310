#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generator/address_texts.h"
#include "generator/episode_profile.h"
#include "generator/text_placement.h"
#include "textfiles/patch_script_writer.h"
#include "textfiles/text_line_reader.h"

namespace lvltext {

enum class RunOutcome {
  /// The patch script was written through "%end".
  Completed,
  /// The texts do not fit the level namespace; the script stops where the run stopped.
  NamespaceExceeded,
  /// A list failed while it was read (the reader tells which and why); the run stopped at once
  /// and nothing was written for the line that was being read.
  ListUnreadable,
};

/// The text between the quotes of a text line: each "_" becomes the byte 0x0A and each quote
/// character the byte 0x22, both written as a closed string, the byte value and a reopened one.
std::string escapeText(std::string_view text);

/// The length, line end aside, of the text line that stores `text` at `address`.
std::size_t textLineLength(const NamespaceAddress& address, std::string_view text);

/// The length, line end aside, of the pointer line of the slot at `slotAddress` that points at
/// `text` stored at `address`.
std::size_t pointerLineLength(std::uint64_t slotAddress, const NamespaceAddress& address,
                              std::string_view text);

/// One run of a program: reads the entry list, then the name list, and writes the patch script.
/// Used once; the reader and the writer stay open after `run` until `closeAllFiles`.
class GeneratorRun {
 public:
  GeneratorRun(const EpisodeProfile& profile, FileSystem& fileSystem);

  RunOutcome run();

  TextLineReader& reader() { return reader_; }
  PatchScriptWriter& writer() { return writer_; }
  /// The number of entry slots the run set: one per line of the entry list.
  std::size_t entrySlotCount() const { return entrySlotCount_; }
  /// The namespace as the run left it.
  const LevelNamespace& levelNamespace() const { return placement_.levelNamespace(); }

 private:
  /// Handles one list line; a new text is moved out of `line`. Returns false, having written
  /// nothing for the line, when its text would lie outside the address window.
  bool processLine(std::string& line);
  /// Reads the open list's next line into `line`; false at the list's end, and when reading
  /// failed (the line is then not to be used).
  bool nextLine(std::string& line);
  /// True when the run stops here because the namespace is past its limit.
  bool stopsAtLimit() const;
  /// Writes the pass's pointer section, one line per slot of the table at `tableAddress`.
  void writePointerSection(std::uint32_t tableAddress);
  void writeTextLine(const NamespaceAddress& address, std::string_view text);

  const EpisodeProfile& profile_;
  TextPlacement placement_;
  TextLineReader reader_;
  PatchScriptWriter writer_;
  // The pointer section is written only after the pass's text lines, so its lines wait here as
  // the placement's text indexes: a long list of repeated texts costs a few bytes per line.
  std::vector<std::uint32_t> pointerSlots_;
  std::size_t entrySlotCount_ = 0;
  // For each placed text, by its index, the end of its pointer lines: " $", its far pointer
  // text, "RL #", the text (unless it is long, when it is written from the placement's copy
  // instead of being held twice) and CR LF.
  std::vector<std::string> pointerLineEnds_;
};

}  // namespace lvltext
