// The check's warnings of what some patch loaders do with a script, held against the script the
// program really writes, read by a model of such a loader: a line of 255 bytes or more before its
// CR LF is never read whole (and the loader never ends); a line is read up to its first NUL byte;
// in a line that holds "\n " (backslash, n, space) every "\n" becomes a line break; a "#" starts
// a comment even inside quotes; a quoted piece left open is not written. Every level whose text
// such a loader leaves otherwise than meant must be warned of, and no other.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_test_support.h"
#include "check/fit_report.h"

namespace lvltext {
namespace {

using namespace std::string_literals;

std::vector<std::string_view> scriptLines(std::string_view script) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < script.size();) {
    std::size_t end = script.find("\r\n", start);
    if (end == std::string_view::npos) end = script.size();
    lines.push_back(script.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

/// A number in upper-case hexadecimal at `at`, which is moved past it.
std::uint32_t hexNumber(std::string_view line, std::size_t& at) {
  std::uint32_t value = 0;
  for (; at < line.size() && isHexDigit(line[at]); ++at) {
    value = value * 16 +
            static_cast<std::uint32_t>(line[at] <= '9' ? line[at] - '0' : line[at] - 'A' + 10);
  }
  return value;
}

/// A %patch line as a loader takes it: its address, and the bytes it writes from there.
struct PatchLine {
  std::uint32_t address = 0;
  std::string bytes;
  /// For a far pointer ("$1E000F40RL"): the linear address it points at.
  std::optional<std::uint32_t> target;
};

/// What such a loader does otherwise than meant with a line it reads whole; each is warned of
/// by the check's warning of that kind.
enum class Quirk {
  None,
  /// Reads a line up to its first NUL byte.
  StopsAtNul,
  /// Turns every "\n" of a line that holds "\n " into a line break.
  BackslashNToLineBreak,
  /// Takes a "#" as the start of a comment even inside quotes.
  HashInQuotes,
};

/// Reads a %patch line as a loader with `quirk` does.
std::optional<PatchLine> patchLine(std::string line, Quirk quirk) {
  if (quirk == Quirk::StopsAtNul) line = line.substr(0, line.find('\0'));
  if (quirk == Quirk::BackslashNToLineBreak) {
    if (line.find("\\n ") != std::string::npos) {
      std::string converted;
      for (std::size_t at = 0; at < line.size(); ++at) {
        const bool backslashN = line.compare(at, 2, "\\n") == 0;
        converted += backslashN ? '\n' : line[at];
        at += backslashN ? 1 : 0;
      }
      line = converted;
    }
  }
  if (quirk == Quirk::HashInQuotes) line = line.substr(0, line.find('#'));
  if (!line.starts_with("%patch $")) return std::nullopt;
  PatchLine patch;
  std::size_t at = 8;
  patch.address = hexNumber(line, at);
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
    } else if (line[at] == '#') {
      break;
    } else if (line[at] == '"') {
      const std::size_t close = line.find('"', at + 1);
      if (close == std::string::npos) break;
      patch.bytes += line.substr(at + 1, close - at - 1);
      at = close + 1;
    } else if (line[at] == '$') {
      const std::uint32_t value = hexNumber(line, ++at);
      if (line.compare(at, 2, "RL") == 0) {
        at += 2;
        for (int shift = 0; shift < 32; shift += 8)
          patch.bytes += static_cast<char>(value >> shift);
        patch.target = (value >> 16) * 16 + (value & 0xFFFF);
      } else {
        patch.bytes += static_cast<char>(value);
      }
    } else {
      ADD_FAILURE() << "cannot read " << testing::PrintToString(line);
      break;
    }
  }
  return patch;
}

/// What the script tells: its pointer lines, section by section, and the lines that store texts.
struct ScriptLayout {
  struct Line {
    std::size_t length;
    PatchLine patch;
  };
  std::vector<Line> textLines;
  /// Entry-text pointers, then level-name pointers.
  std::vector<Line> pointerLines[2];
};

ScriptLayout layoutOf(std::string_view script) {
  ScriptLayout layout;
  int section = -1;
  for (const std::string_view line : scriptLines(script)) {
    if (line == "#Level name pointers") ++section;
    const std::optional<PatchLine> patch = patchLine(std::string(line), Quirk::None);
    if (!patch) continue;
    auto& lines = patch->target ? layout.pointerLines[section] : layout.textLines;
    lines.push_back({line.size(), *patch});
  }
  return layout;
}

/// The list line that makes each script line of more than 254 bytes, with the longest it makes:
/// a pointer line belongs to its slot, a text line to the first slot that points at its text.
std::map<std::pair<ListKind, std::size_t>, std::size_t> longLinesOf(std::string_view script) {
  const ScriptLayout layout = layoutOf(script);
  std::map<std::pair<ListKind, std::size_t>, std::size_t> longest;
  const auto note = [&](ListKind list, std::size_t line, std::size_t length) {
    if (length < 255) return;
    std::size_t& known = longest[{list, line}];
    known = std::max(known, length);
  };
  std::set<std::uint32_t> pointedAt;
  for (const int section : {0, 1}) {
    const ListKind list = section == 0 ? ListKind::Entries : ListKind::Names;
    const auto& pointers = layout.pointerLines[section];
    for (std::size_t i = 0; i < pointers.size(); ++i) {
      note(list, i + 1, pointers[i].length);
      if (!pointedAt.insert(*pointers[i].patch.target).second) continue;
      for (const ScriptLayout::Line& text : layout.textLines) {
        if (text.patch.address == *pointers[i].patch.target) note(list, i + 1, text.length);
      }
    }
  }
  return longest;
}

/// What a slot shows: the bytes up to the NUL, and whether they ran into bytes the script never
/// wrote (whatever was there before).
struct Shown {
  std::string bytes;
  bool runsIntoOldBytes = false;
  bool operator==(const Shown&) const = default;
};

/// What every slot shows once a loader has applied the script: entry texts, then level names.
std::vector<Shown> shownSlots(std::string_view script, Quirk quirk) {
  std::map<std::uint32_t, char> memory;
  std::vector<std::uint32_t> slots;
  for (const std::string_view line : scriptLines(script)) {
    const std::optional<PatchLine> patch = patchLine(std::string(line), quirk);
    if (!patch) continue;
    for (std::size_t i = 0; i < patch->bytes.size(); ++i) {
      memory[patch->address + static_cast<std::uint32_t>(i)] = patch->bytes[i];
    }
    // Slots are known from the script as meant: a pointer line always sets its slot.
    if (patchLine(std::string(line), Quirk::None)->target) slots.push_back(patch->address);
  }
  std::vector<Shown> shown;
  for (const std::uint32_t slot : slots) {
    std::uint32_t pointer = 0;
    for (int i = 3; i >= 0; --i) {
      pointer = pointer << 8 | static_cast<unsigned char>(memory.at(slot + i));
    }
    Shown text;
    for (std::uint32_t at = (pointer >> 16) * 16 + (pointer & 0xFFFF);; ++at) {
      const auto byte = memory.find(at);
      if (byte == memory.end()) {
        text.runsIntoOldBytes = true;
        break;
      }
      if (byte->second == '\0') break;
      text.bytes += byte->second;
    }
    shown.push_back(text);
  }
  return shown;
}

struct Case {
  std::string what;
  const EpisodeProfile* profile;
  std::vector<std::string> entries;
  std::vector<std::string> names;
  /// The longest line of the script the program writes, CR LF aside, where the case is about it.
  std::optional<std::size_t> longestScriptLine;
};

/// A text of `letters` letters and `underscores` underscores, each of which takes 7 bytes of
/// its text line and 1 of its pointer line.
std::string withUnderscores(std::size_t letters, std::size_t underscores) {
  std::string text;
  for (std::size_t i = 0; i < letters || i < underscores; ++i) {
    if (i < letters) text += static_cast<char>('a' + i % 26);
    if (i < underscores) text += '_';
  }
  return text;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      // A pointer line is 27 bytes and its text; a text line 20 bytes and the escaped text.
      {"entry pointer line of 254 bytes", &episodeProfile6, {std::string(227, 'e')}, {}, 254},
      {"entry pointer line of 255 bytes", &episodeProfile6, {std::string(228, 'e')}, {}, 255},
      {"name pointer line of 254 bytes", &episodeProfile6, {"Hi"}, {std::string(227, 'n')}, 254},
      {"name pointer line of 255 bytes", &episodeProfile6, {"Hi"}, {std::string(228, 'n')}, 255},
      {"episode 5, 254 bytes", &episodeProfile5, {"Hi"}, {"x", std::string(227, 'n')}, 254},
      {"episode 5, 255 bytes", &episodeProfile5, {std::string(228, 'e')}, {"x"}, 255},
      {"text line of 254 bytes", &episodeProfile6, {withUnderscores(24, 30)}, {}, 254},
      {"text line of 255 bytes", &episodeProfile6, {withUnderscores(25, 30)}, {"N"}, 255},
      {"text line of 255 bytes, repeated as a name",
       &episodeProfile5,
       {"Hi"},
       {withUnderscores(25, 30), withUnderscores(25, 30)},
       255},
      {"plain texts",
       &episodeProfile6,
       {"Plain text", "with_line_breaks", "say \"hi\"", "a \\ b", ""},
       {"Name", "text"},
       std::nullopt},
      {"\\n and a space", &episodeProfile6, {"Press \\n to go on"}, {}, std::nullopt},
      {"\\n without a space after it",
       &episodeProfile6,
       {"C:\\new", "line\\nbreak here", "end\\n_ next", "\\n\"quoted\""},
       {},
       std::nullopt},
      {"\\n and a space, shared",
       &episodeProfile6,
       {"Hello\\n there", "there", "Hello\\n there", "lo\\nb"},
       {"Hello\\n there", "\\n there"},
       std::nullopt},
      {"\\n twice, once with a space",
       &episodeProfile5,
       {"a\\nb\\n c", "c"},
       {"b\\n c"},
       std::nullopt},
      {"NUL first", &episodeProfile6, {"\0Start"s, "Start"}, {"\0Start"s}, std::nullopt},
      {"NUL in the middle", &episodeProfile6, {"Mid\0dle"s, "dle"}, {"Mid"}, std::nullopt},
      {"NUL last", &episodeProfile5, {"Last\0"s, "Last"}, {"ast\0"s}, std::nullopt},
      {"NUL after a line break", &episodeProfile6, {"One_Two\0"s}, {"Two"}, std::nullopt},
      {"# shared", &episodeProfile6, {"Room #1", "#1"}, {"Room #1"}, std::nullopt},
      {"# after a line break", &episodeProfile5, {"Exit_#2", "Exit"}, {}, std::nullopt},
  };
  return all;
}

std::string describe(ListKind list, std::size_t line) {
  return (list == ListKind::Entries ? "entry " : "name ") + std::to_string(line);
}

TEST(LoaderWarningsTest, EveryLevelSuchALoaderShowsOtherwiseIsWarnedOf) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fileSystem = folderWithLists(*c.profile, c.entries, c.names);
    const std::string script = scriptWrittenIn(*c.profile, fileSystem);
    ASSERT_TRUE(script.ends_with("%end\r\n"));
    std::size_t longest = 0;
    for (const std::string_view line : scriptLines(script))
      longest = std::max(longest, line.size());
    if (c.longestScriptLine) {
      EXPECT_EQ(longest, *c.longestScriptLine);
    }

    const EpisodeReport report = checkEpisode(*c.profile, fileSystem);
    std::map<std::pair<ListKind, std::size_t>, std::size_t> warnedLong;
    for (const Warning& warning : report.warnings) {
      if (warning.kind == WarningKind::LongScriptLine) {
        warnedLong[{warning.list, warning.line}] = warning.length;
      }
    }
    EXPECT_EQ(warnedLong, longLinesOf(script));

    // The model reads the script as meant: every slot shows its text, up to a NUL byte.
    const std::vector<Shown> meant = shownSlots(script, Quirk::None);
    ASSERT_EQ(meant.size(), c.entries.size() + c.names.size());
    const auto levelText = [&](std::size_t slot) {
      return slot < c.entries.size() ? describe(ListKind::Entries, slot + 1)
                                     : describe(ListKind::Names, slot + 1 - c.entries.size());
    };
    for (std::size_t i = 0; i < meant.size(); ++i) {
      std::string text = i < c.entries.size() ? c.entries[i] : c.names[i - c.entries.size()];
      text = text.substr(0, text.find('\0'));
      for (char& byte : text) byte = byte == '_' ? '\n' : byte;
      EXPECT_TRUE(meant[i].bytes.starts_with(text) && !meant[i].runsIntoOldBytes) << i;
    }
    // A NUL byte is warned of at every level it concerns; "\n " and "#" where the text is
    // stored, naming the levels that share it.
    const std::pair<Quirk, WarningKind> quirks[] = {
        {Quirk::StopsAtNul, WarningKind::NulInText},
        {Quirk::BackslashNToLineBreak, WarningKind::BackslashN},
        {Quirk::HashInQuotes, WarningKind::HashInText},
    };
    for (const auto& [quirk, kind] : quirks) {
      const std::vector<Shown> read = shownSlots(script, quirk);
      std::set<std::string> shownOtherwise;
      for (std::size_t i = 0; i < meant.size(); ++i) {
        if (read[i] != meant[i]) shownOtherwise.insert(levelText(i));
      }
      std::set<std::string> warnedAt;
      std::set<std::string> warnedOf;
      for (const Warning& warning : report.warnings) {
        if (warning.kind != kind) continue;
        warnedAt.insert(describe(warning.list, warning.line));
        warnedOf.insert(describe(warning.list, warning.line));
        for (const SharingLine& sharing : warning.sharedBy) {
          warnedOf.insert(describe(sharing.line.list, sharing.line.line));
        }
      }
      EXPECT_EQ(kind == WarningKind::NulInText ? warnedAt : warnedOf, shownOtherwise)
          << static_cast<int>(kind);
    }
  }
}

}  // namespace
}  // namespace lvltext
