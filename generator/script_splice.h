#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
  /// The "%end" line that ends the script; kept. The level texts go before the first one when
  /// the script has none of its own.
  End,
};

/// One line of a script as it stands: its bytes and the line end that follows them (empty for
/// a last line without one).
struct SpliceLine {
  std::string_view text;
  std::string_view end;
  SpliceRole role = SpliceRole::Kept;
};

/// A script with new level texts in it.
struct SplicedScript {
  std::string bytes;
  /// The lines of the old script that are kept.
  std::size_t keptLines = 0;
};

/// The script of `lines` with its level-text lines taken out and `levelLines` (whole lines,
/// each with its line end) put where the first of them stood: before the first "%end" line when
/// there were none, or at the end, after a CR LF for a last line that had no line end.
SplicedScript spliceLines(const std::vector<SpliceLine>& lines, std::string_view levelLines);

/// True for the comments the programs write above their sections of the level texts.
bool isSectionComment(std::string_view text);

}  // namespace lvltext
