#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lvltext {

// What patch loaders make of a script line, where some of them read it otherwise than its writer
// meant. Such a loader:
// - reads a line into 256 bytes that must hold its CR too: a line of more bytes than
//   `longestWholeScriptLine` before its line end is never read whole, and it never ends reading;
// - reads a line up to its first NUL byte;
// - in a line that holds "\n " (backslash, n, space), turns every "\n" of it into a line break;
// - takes a "#" as the start of a comment even inside quotes, and leaves a quoted piece that is
//   not closed unwritten;
// - splits pieces at spaces only: a TAB is part of the piece it stands in, and a piece is read
//   from its start (a quoted text, a "$" value, a directive's name), the rest of it left out.

/// The most bytes of a script line, before its line end, that such a loader reads whole.
inline constexpr std::size_t longestWholeScriptLine = 254;

/// What such a loader misreads in a text that stands inside a quoted piece of a script line.
struct QuotedTextHazards {
  /// A "#": a comment starts there.
  bool hash = false;
  /// "\n" followed by a space: every "\n" of the line becomes a line break.
  bool backslashNSpace = false;
  /// A NUL byte: the line is read only up to it.
  bool nul = false;
};

QuotedTextHazards quotedTextHazards(std::string_view text);

enum class LoaderHazardKind {
  /// A TAB where the line's writer split pieces: the loader reads the line otherwise.
  Tab,
  /// More than `longestWholeScriptLine` bytes before the line end.
  LongLine,
  /// A "#" inside a quoted piece.
  HashInQuotes,
  /// "\n" followed by a space, in a line with "\n" inside a quoted piece.
  BackslashNSpace,
  /// A NUL byte before the line's comment, with something after it that the loader loses.
  Nul,
};

/// One place in a script line that such a loader misreads.
struct LoaderHazard {
  LoaderHazardKind kind;
  /// 1-based, in bytes.
  std::size_t column;
  /// What the loader makes of it, as a message tells it.
  std::string what;

  bool operator==(const LoaderHazard&) const = default;
};

/// The places in one script line (its bytes without the line end) that such a loader reads
/// otherwise than its writer meant, in the order of the kinds above; each kind at most once, at
/// its first place. Blank lines, comments and lines it reads as meant give none.
std::vector<LoaderHazard> loaderHazards(std::string_view line);

}  // namespace lvltext
