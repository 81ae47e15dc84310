#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "generator/patch_script_reader.h"

namespace lvltext {

/// A level's text that a list line cannot hold as the game shows it, or a slot the script
/// leaves unset, and how it was written.
struct TextNote {
  SlotTable table;
  /// 1-based: the level, or the first and the last of levels told together.
  std::size_t level;
  std::size_t lastLevel;
  std::string what;

  bool operator==(const TextNote&) const = default;
};

/// The two lists that give back a script's texts: list lines, "_" for each line break.
struct ScriptLists {
  std::vector<std::string> entryLines;
  std::vector<std::string> nameLines;
  std::vector<TextNote> notes;
};

/// One line per slot up to the last one the script sets in each table. An unset slot in
/// between is an empty line (told once for each run of them). A text ending in CR is held by the
/// list file as it is (see listData); a 0x1A byte, which would end the list's data, is left out; an
/// "_" byte, which a list turns into a line break, stays "_". Each of these is told in `notes`.
ScriptLists listsFromScript(const ScriptReading& reading);

}  // namespace lvltext
