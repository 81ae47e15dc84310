#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/episode_profile.h"
#include "generator/generator_run.h"
#include "generator/patch_script_reader.h"
#include "textfiles/file_system.h"

namespace lvltext {

/// A list read once, as the programs read it, and where it was found.
struct ListReading {
  std::string expectedName;
  /// The name it was found under; differs from `expectedName` in case only, or is equal.
  std::string foundName;
  bool present = false;
  std::vector<std::string> lines;
  /// The system's reason when reading failed part-way; the lines before it are kept.
  std::string failure;
  /// The bytes read, up to where the programs stop reading: the list as a program gets it.
  std::string bytes;
};

/// Reads the list called `name` (in any case) once, with the programs' own line rules.
ListReading readList(FileSystem& fileSystem, std::string_view name);

/// A list as the report tells of it.
struct ListSummary {
  std::string expectedName;
  std::string foundName;
  bool present = false;
  std::size_t lineCount = 0;
  std::string failure;
};

/// Which of an episode's two lists.
enum class ListKind { Entries, Names };

/// A line of a list: 1-based.
struct ListLine {
  ListKind list;
  std::size_t line;
  bool operator==(const ListLine&) const = default;
};

/// One level's entry text or name, as placed.
struct PlacedText {
  std::string text;
  /// Bytes it adds to the room: its length and its NUL when stored, 0 when it reuses bytes.
  std::size_t takes;
  /// The line whose stored text it shares, when it takes nothing.
  std::optional<ListLine> sharesWith;
  /// True when it shares that text whole, false when it is that text's end.
  bool sharesWhole = false;
};

struct LevelReport {
  std::size_t level;
  std::optional<PlacedText> entry;
  std::optional<PlacedText> name;
};

/// A text whose removal frees room, with every line that holds exactly that text: removing
/// one of several frees nothing.
struct ShortenCandidate {
  ListLine first;
  std::vector<ListLine> alsoAt;
  std::size_t frees;
};

enum class WarningKind {
  /// The list is not there; it reads as empty.
  Missing,
  /// Reading failed part-way; `detail` holds the reason.
  Unreadable,
  ByteOrderMark,
  /// Lines end with CR alone, so the list is one line.
  CrOnlyLineEnds,
  /// `bytes` holds each control byte once.
  ControlBytes,
  /// `bytes` holds each UTF-8 character or other byte of 0x80 and above, in order.
  HighBytes,
  /// The stored text holds a "#", where some patch loaders start a comment even inside quotes.
  HashInText,
  /// The stored text holds "\n" and a space, after which some patch loaders turn every "\n" of
  /// its script line into a line break.
  BackslashN,
  /// The stored text holds a NUL byte, where some patch loaders stop reading its script line;
  /// or, with `sharesWith`, the line shares such a stored text.
  NulInText,
  /// The line makes a script line of `length` bytes, more than some patch loaders read whole.
  LongScriptLine,
  /// Lines `line` to `lastLine` are past the name slots.
  PastNameSlots,
  /// Lines `line` to `lastLine` are empty and end the list.
  EmptyAtEnd,
};

/// A line whose text points into another line's stored text.
struct SharingLine {
  ListLine line;
  /// True when it is that text whole, false when it is a part of it that runs to its end.
  bool whole;
  bool operator==(const SharingLine&) const = default;
};

struct Warning {
  WarningKind kind;
  ListKind list;
  /// 1-based; 0 for the list as a whole.
  std::size_t line = 0;
  std::size_t lastLine = 0;
  std::vector<std::string> bytes;
  std::size_t length = 0;
  std::string detail;
  /// For a warning about a stored text: the other lines that point into it, which the game then
  /// shows wrong too.
  std::vector<SharingLine> sharedBy;
  /// For a warning about a line that points into another's stored text: that line.
  std::optional<ListLine> sharesWith;
};

/// What a patch script found on disk holds, against what the program would write now.
enum class ScriptState { Missing, Incomplete, Stale, Current };

/// Everything checking one episode found: data for the views to show.
struct EpisodeReport {
  const EpisodeProfile* profile;
  ListSummary entries;
  ListSummary names;
  /// Bytes the stored texts take after the reserved part, and the room there is.
  std::size_t used = 0;
  std::size_t available = 0;
  /// False when the texts needed more than `placingLimit` and placing stopped there: `used`
  /// is then only a lower bound.
  bool placedAll = true;
  /// The program's outcome on these lists: Completed when the texts fit.
  RunOutcome outcome = RunOutcome::Completed;
  std::vector<LevelReport> levels;
  /// Levels not listed in `levels`, past the listing's limit.
  std::size_t levelsLeftOut = 0;
  /// When the texts do not fit: what frees the most, most first; only texts that free room.
  std::vector<ShortenCandidate> shortenFirst;
  std::vector<Warning> warnings;
  ScriptState script = ScriptState::Missing;
  std::string scriptFoundName;
  /// True when there were no lists and the report is of those lvltext-lists would write from
  /// the script.
  bool readFromScript = false;
  /// When the report would be read from the script and the script cannot be read: why, and
  /// there is no report.
  std::vector<ScriptProblem> scriptErrors;
  /// When the report is read from the script: what the lists leave out of it, and where.
  std::vector<ScriptProblem> scriptNotes;
  /// True when the script was named (lvltext-check --script): it is not the program's own
  /// file, and stands for the lists whatever lists lie beside it.
  bool scriptNamed = false;

  bool fits() const { return outcome == RunOutcome::Completed; }
};

/// Room past which the check stops placing: about 700 times any game's.
inline constexpr std::size_t placingLimit = 1024 * 1024;
/// Levels listed at most.
inline constexpr std::size_t listedLevels = 1000;
/// Some patch loaders read a script line into 256 bytes that must hold its CR too: a line of
/// more bytes than this before its CR LF is never read whole, and they never end reading.
inline constexpr std::size_t longestWholeScriptLine = 254;

/// Checks the lists' lines as the episode's program would handle them; `script` is the bytes
/// of the patch script found on disk, if any, under `scriptFoundName`.
EpisodeReport checkLists(const EpisodeProfile& profile, const ListReading& entries,
                         const ListReading& names, const std::optional<std::string>& script,
                         std::string_view scriptFoundName = {});

/// Reads the episode's lists and script once each and checks them; without either list, checks
/// the lists that lvltext-lists would write from the script. Writes no file.
EpisodeReport checkEpisode(const EpisodeProfile& profile, FileSystem& fileSystem);

/// Checks the lists that lvltext-lists would write from `script`, found as `script.foundName`:
/// the report is of those lists, with what they leave out of the script in `scriptNotes`; a
/// script that cannot be read gives only `scriptErrors`.
EpisodeReport checkScript(const EpisodeProfile& profile, const WholeFile& script);

/// The list called `name` as a program reads it from the file that holds exactly `lines`.
ListReading listOfLines(std::string_view name, const std::vector<std::string>& lines);

/// The patch script the program writes from these lists, and its outcome.
struct ProgramScript {
  RunOutcome outcome;
  std::string script;
};
ProgramScript programScript(const EpisodeProfile& profile, const ListReading& entries,
                            const ListReading& names);

}  // namespace lvltext
