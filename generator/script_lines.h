#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lvltext {

/// What a line of a patch script is, on its own or as part of the directive above it.
enum class LineRole {
  /// Nothing but blanks.
  Blank,
  /// A "#" comment, after blanks or none.
  Comment,
  /// The line a directive ("%" and a name) starts on.
  Directive,
  /// Values that go on the "%patch" (or other directive) above, before the next directive.
  Continuation,
  /// Anything else: text before the first directive that starts no directive.
  Stray,
};

/// One line of a script exactly as it stands: the bytes before its line end and the line end.
/// The lines' `text` and `lineEnd`, joined in order, give the script back byte for byte.
struct ScriptLine {
  /// 1-based.
  std::size_t number = 0;
  /// The line's bytes without its line end; a byte order mark stays in line 1's text.
  std::string_view text;
  /// "\n" after any number of CR bytes ("\r\n", "\r\r\n"), or "" for a last line without one.
  std::string_view lineEnd;
  LineRole role = LineRole::Blank;
  /// The index in `ScriptLines::directives` of the directive the line starts or continues (or
  /// lies inside, for a blank or comment line between its values); none for other lines.
  std::optional<std::size_t> directive;
};

/// The kinds of values a "%patch" writes.
enum class ValueKind {
  /// "..." : the bytes between the quotes.
  Quoted,
  /// $XX: one byte.
  Byte,
  /// $XXXXW: two bytes, low byte first.
  Word,
  /// $XXXXXXXXL: four bytes, low byte first.
  Long,
  /// $SSSSOOOORL: a far pointer, four bytes: the offset, then the segment, low bytes first.
  FarPointer,
};

/// One value of a "%patch" and the bytes it writes, where its writer meant them.
struct PatchWrite {
  /// Where its first byte goes.
  std::uint64_t address = 0;
  std::string bytes;
  ValueKind kind = ValueKind::Byte;
  /// Where the value stands: its line (1-based) and the byte column of its first character
  /// (1-based, the quote or the "$").
  std::size_t line = 0;
  std::size_t column = 0;

  /// One past the address of its last byte.
  std::uint64_t end() const { return address + bytes.size(); }
  bool operator==(const PatchWrite&) const = default;
};

/// A place in the script: 1-based line and byte column.
struct ScriptPlace {
  std::size_t line = 0;
  std::size_t column = 0;
  bool operator==(const ScriptPlace&) const = default;
};

/// Why the rest of a directive cannot be read, and where.
struct ScriptFault {
  ScriptPlace place;
  std::string what;
  bool operator==(const ScriptFault&) const = default;
};

/// The directives read by their normalised names; `Other` is any other name.
enum class DirectiveKind { Ext, Patch, End, Other };

/// One directive with the lines that continue it.
struct ScriptDirective {
  /// The line it starts on and the last line holding its values (1-based).
  std::size_t firstLine = 0;
  std::size_t lastLine = 0;
  /// The byte column of its "%" (1-based).
  std::size_t column = 0;
  /// The name as written ("%PATCH") and in lower case ("%patch").
  std::string_view name;
  std::string normalName;
  DirectiveKind kind = DirectiveKind::Other;
  /// What follows the name on its first line, without the blanks around it and without a
  /// comment; continuation lines are not part of it.
  std::string_view argument;
  /// "%patch": where its address stands (line and column of the "$"), and the address.
  std::optional<std::uint64_t> address;
  ScriptPlace addressPlace;
  /// "%patch": each value in order, with the bytes it writes from the address on.
  std::vector<PatchWrite> writes;
  /// Why it could not be read whole (the writes before it are kept).
  std::optional<ScriptFault> fault;
  /// Each TAB the writer put where a blank separates pieces (or before the "%"): read as a
  /// blank here, while patch loaders split pieces only at spaces.
  std::vector<ScriptPlace> tabs;
  /// Where each continuation line's first piece stands, in order.
  std::vector<ScriptPlace> continuations;

  /// The lowest address it writes and one past the highest; none when it writes nothing.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> span() const;
};

/// A script split into lines and directives.
struct ScriptLines {
  std::vector<ScriptLine> lines;
  std::vector<ScriptDirective> directives;
  /// True when line 1 starts with the UTF-8 byte order mark, which is read as nothing.
  bool byteOrderMark = false;
};

/// The bytes of the UTF-8 byte order mark.
inline constexpr std::string_view byteOrderMarkBytes = "\xEF\xBB\xBF";

/// Splits `script` into its lines and reads its directives: names in any case, "%patch" with
/// an address, quoted pieces, "$XX", "$XXXXW", "$XXXXXXXXL" and "$SSSSOOOORL" values separated
/// by blanks (a space or a TAB) on its line and on the lines after it up to the next directive,
/// and a "#" comment after any directive (outside quotes). The views point into `script`.
ScriptLines splitScriptLines(std::string_view script);

/// Reads the directives of `script` as `splitScriptLines` does, giving each to `visit` once its
/// last line is read, and each stray line to `stray` (which may be empty), without keeping the
/// lines: for a large script read once. Returns whether line 1 starts with a byte order mark.
bool visitScriptDirectives(std::string_view script,
                           const std::function<void(const ScriptDirective&)>& visit,
                           const std::function<void(const ScriptLine&)>& stray);

/// The script again from its lines: each line's text and line end in order.
std::string joinScriptLines(const std::vector<ScriptLine>& lines);

}  // namespace lvltext
