#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/episode_profile.h"
#include "generator/script_lines.h"

namespace lvltext {

/// Which of the two pointer tables a slot belongs to.
enum class SlotTable { None, Entries, Names };

/// Something in a patch script that the reader could not take, or left out of the lists.
struct ScriptProblem {
  /// 1-based; `column` counts bytes. Line 0 stands for the script as a whole.
  std::size_t line = 0;
  std::size_t column = 0;
  std::string what;
  /// The level slot it concerns, if any: `level` is 1-based.
  SlotTable table = SlotTable::None;
  std::size_t level = 0;

  bool operator==(const ScriptProblem&) const = default;
};

/// The text the game shows for one pointer slot.
struct SlotText {
  /// The bytes from where the pointer points up to the first NUL byte the script wrote after
  /// it; a line break is the byte 0x0A.
  std::string shown;
  /// The script line that set the slot's pointer.
  std::size_t line = 0;

  bool operator==(const SlotText&) const = default;
};

/// What one episode's patch script sets, read back.
struct ScriptReading {
  /// The slots of each table from the first up to the last one the script sets; a slot in
  /// between that it does not set is empty.
  std::vector<std::optional<SlotText>> entries;
  std::vector<std::optional<SlotText>> names;
  /// What could not be read; when there is any, the slots are not to be trusted.
  std::vector<ScriptProblem> errors;
  /// What was read but has no place in the lists, in the order of the script: patches that
  /// touch neither the level namespace nor the pointer tables (or not only them), patches above
  /// the entry slots, other directives and lines, lines after "%end".
  std::vector<ScriptProblem> leftOut;
  /// Each TAB that stands where the writer meant a blank between pieces: read as a blank, where
  /// patch loaders split pieces only at spaces (what they make of the line is theirs to tell).
  std::vector<ScriptPlace> tabs;
  /// True when the script has its "%end" line.
  bool ended = false;

  bool readable() const { return errors.empty(); }
};

/// Scripts longer than this are refused unread: ten times what a list of a thousand levels
/// gives, and far less than would make reading slow.
inline constexpr std::size_t largestScript = 16 * 1024 * 1024;

/// Errors past this many are not kept: reading stops there.
inline constexpr std::size_t errorsKept = 50;

/// Things left out of the lists past this many are counted, not told one by one.
inline constexpr std::size_t leftOutKept = 200;

/// Entry slots past this many are taken for patches elsewhere: no game has as many levels, and
/// a stray address far above the table would otherwise make lists of millions of empty lines.
inline constexpr std::uint32_t entrySlotsRead = 1u << 16;

/// Reads a patch script of the profile's episode in every form patch loaders apply (see
/// splitScriptLines): the bytes it writes into the level namespace and the pointer tables, and
/// the text each level slot shows. The entry slots end at the last one, in order, that points
/// into the namespace, before any two slots in a row that the script writes and that do not.
/// Directives other than "%ext", "%patch" and "%end", lines that are none, and patches elsewhere
/// (or under an "%ext" naming another file) are told in `leftOut`, never a reason to refuse the
/// script; a patch that cannot be read is an error only where it may write into the namespace or
/// the tables.
ScriptReading readPatchScript(const EpisodeProfile& profile, std::string_view script);

/// True when the script has its "%end" line, read as `readPatchScript` reads it: a directive
/// "%end" in any case. A run that stopped before the end of its lists leaves none.
bool hasEndLine(std::string_view script);

/// The episode whose file the script's first "%ext" line naming either episode's file names
/// (in any case), or null.
const EpisodeProfile* scriptEpisode(std::string_view script);

/// What a program says of a script it is to read as the episode its "%ext" line names, when
/// none of its "%ext" lines names either episode's file.
std::string noEpisodeNamed(std::string_view scriptName);

/// "level N's entry text" or "level N's name".
std::string slotName(SlotTable table, std::size_t level);

/// A shown text as a list line writes it: each line break byte as "_".
std::string listText(std::string_view shown);

/// A problem as messages tell it: "<script>, line L, column C: <what>", or "<script>: <what>"
/// for the script as a whole.
std::string describeProblem(std::string_view scriptName, const ScriptProblem& problem);

}  // namespace lvltext
