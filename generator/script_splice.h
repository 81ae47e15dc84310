#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generator/episode_profile.h"
#include "generator/patch_script_reader.h"

namespace lvltext {

/// What splicing the level texts into a script does with one of its lines.
enum class SpliceRole {
  /// Kept byte for byte, its line end included.
  Kept,
  /// A line of the level texts: part of a directive that writes only into the level namespace
  /// or the pointer tables, or a section comment the programs write. Taken out.
  LevelText,
  /// An empty line: taken out when it follows a line of the level texts (only empty lines
  /// between), as the programs end their sections with empty lines; kept elsewhere.
  Empty,
};

/// One line of a script as it stands: its bytes and the line end that follows them (empty for
/// a last line without one).
struct SpliceLine {
  std::string_view text;
  std::string_view end;
  SpliceRole role = SpliceRole::Kept;
};

/// A script's lines sorted for the splice, or why it cannot be spliced.
struct SpliceClassification {
  std::vector<SpliceLine> lines;
  /// The index of the line before which the level texts go when the script has none of its
  /// own: its "%end" line (the end of the episode's part of it, when "%ext" lines name other
  /// files too), or the number of lines.
  std::size_t placeWhenNone = 0;
  /// The entry slots the script sets end here: its patches of the table's bytes above are other
  /// data of the game, kept as long as the new texts' slots stay below them.
  std::uint64_t entrySlotsEnd = 0;
  /// Writes into the entry table above `entrySlotsEnd`: where each lies and the place of its
  /// patch's address.
  std::vector<std::pair<std::uint64_t, ScriptPlace>> writesAboveSlots;
  /// The lines that stop the splice, and why; empty when it can be made.
  std::vector<ScriptProblem> refusals;
};

/// Sorts the lines of `script`, read as the script reader reads it (splitScriptLines), for the
/// profile's episode. A line is of the level texts when it is part of a "%patch", before the
/// first "%end" and in the episode's file, that writes only into the level namespace or the
/// pointer tables up to the last entry slot that points into the namespace, or when it is one
/// of the programs' section comments. Refused: a patch that writes such bytes and others
/// together, one that cannot be read where it may write such bytes, a script without "%ext" or
/// whose first "%ext" names another file.
SpliceClassification classifyForSplice(const EpisodeProfile& profile, std::string_view script);

/// A script with new level texts in it.
struct SplicedScript {
  std::string bytes;
  /// The lines of the old script that are kept.
  std::size_t keptLines = 0;
  /// Kept patches that write where the new texts' entry slots go: nothing is to be written.
  std::vector<ScriptProblem> refusals;
};

/// The script of `classified` with its level-text lines taken out and `levelLines` (whole
/// lines, each with its line end, setting `entrySlots` entry slots) put where the first of them
/// stood, or before `placeWhenNone` when there were none (after a CR LF for a last line without
/// a line end).
SplicedScript spliceLines(const EpisodeProfile& profile, const SpliceClassification& classified,
                          std::string_view levelLines, std::size_t entrySlots);

/// True for the comments the programs write above their sections of the level texts.
bool isSectionComment(std::string_view text);

}  // namespace lvltext
