/*
 * Checks one patch-script line for the places where a loader that splits only at spaces, stops at
 * a NUL and takes any "#" as a comment reads it otherwise than its writer meant. `PieceReader`
 * reads a line one way of splitting: as the writer meant it (spaces and TABs) and, only when a TAB
 * changes the split, as the loader does (spaces only). `tabHazard` compares those two readings and
 * tells what the loader writes instead. `loaderHazards` adds the line-length, quoted "#", "\n "
 * and NUL checks to that, in the order of `LoaderHazardKind`.
 */
#include "generator/patch_loaders.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "generator/address_texts.h"

namespace lvltext {
namespace {

constexpr std::string_view backslashNSpace = "\\n ";
// An address of more hex digits than this is not taken, which also keeps it within 32 bits.
constexpr std::size_t addressDigitsAtMost = 8;

// ASCII only, so the result does not depend on the locale.
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// Where pieces are split: at spaces for a loader; at TABs too as the line's writer meant it.
enum class Splitting { SpacesOnly, SpacesAndTabs };

bool splits(char c, Splitting splitting) {
  return c == ' ' || (c == '\t' && splitting == Splitting::SpacesAndTabs);
}

/// One script line read with one way of splitting pieces, quirks of the loaders aside.
struct LineReading {
  // A line that holds only separators or a comment stays `Blank`.
  enum class Kind { Blank, Directive, Values };
  Kind kind = Kind::Blank;
  /// For a directive: the piece that names it, as it stands in the line.
  std::string_view name;
  /// For "%patch": the address it gives, if its second piece starts with one.
  std::optional<std::uint64_t> address;
  /// The bytes its values write.
  std::string bytes;
  /// Where each quoted piece's bytes stand: [first, end) in the line.
  std::vector<std::pair<std::size_t, std::size_t>> quoted;
  /// Where the line's comment starts, or its length.
  std::size_t codeEnd = 0;
};

// Walks the line once with the cursor `at_`, filling `reading_` as it goes; `readPieces` makes a
// new reader for each reading.
class PieceReader {
 public:
  // Until a "#" is met, the code runs to the line's end.
  PieceReader(std::string_view line, Splitting splitting) : line_(line), splitting_(splitting) {
    reading_.codeEnd = line.size();
  }

  LineReading read() {
    skipSeparators();
    if (atEnd() || line_[at_] == '#') {
      reading_.codeEnd = at_;
      return reading_;
    }
    if (line_[at_] == '%') {
      reading_.kind = LineReading::Kind::Directive;
      const std::size_t start = at_;
      restOfPiece();
      reading_.name = line_.substr(start, at_ - start);
      // Only "%patch" has its values read; any other directive keeps only its name and where its
      // comment starts.
      if (!isPatch(reading_.name)) {
        reading_.codeEnd = std::min(reading_.codeEnd, line_.find('#', at_));
        return reading_;
      }
      skipSeparators();
      // The address must start the second piece with "$".
      if (!atEnd() && line_[at_] == '$') {
        ++at_;
        const std::size_t digits = hexDigits();
        // With no digits, or more than 8, no address is set, but the cursor still passes the
        // digits and `restOfPiece` passes whatever is glued to them.
        if (digits > 0 && digits <= addressDigitsAtMost) {
          reading_.address = value(line_.substr(at_, digits));
        }
        at_ += digits;
      }
      restOfPiece();
    } else {
      reading_.kind = LineReading::Kind::Values;
    }
    values();
    return reading_;
  }

 private:
  static bool isPatch(std::string_view name) {
    constexpr std::string_view patch = "%PATCH";
    return name.size() == patch.size() && std::equal(name.begin(), name.end(), patch.begin(),
                                                     [](char a, char b) { return upper(a) == b; });
  }

  static std::uint64_t value(std::string_view digits) {
    std::uint64_t number = 0;
    for (const char c : digits) number = number * 16 + static_cast<std::uint64_t>(hexDigitValue(c));
    return number;
  }

  // Reading stops at the comment's start as well as at the line's end.
  bool atEnd() const { return at_ >= reading_.codeEnd || at_ >= line_.size(); }

  void skipSeparators() {
    while (at_ < line_.size() && splits(line_[at_], splitting_)) ++at_;
  }

  std::size_t hexDigits() const {
    std::size_t count = 0;
    while (at_ + count < line_.size() && hexDigitValue(line_[at_ + count]) >= 0) ++count;
    return count;
  }

  /// Passes over what is left of the current piece, unread; a "#" there starts the comment.
  void restOfPiece() {
    while (!atEnd() && !splits(line_[at_], splitting_)) {
      // Once `codeEnd` is set here, `atEnd` is true, so the loop stops just past the "#".
      if (line_[at_] == '#') reading_.codeEnd = at_;
      ++at_;
    }
  }

  // Each piece is read only from its start: a piece that begins with neither a quote nor "$"
  // writes nothing and is passed over whole.
  void values() {
    for (skipSeparators(); !atEnd(); skipSeparators()) {
      const char first = line_[at_];
      if (first == '#') {
        reading_.codeEnd = at_;
        return;
      }
      if (first == '"') {
        // The closing quote is sought across spaces and TABs alike, so with either splitting a
        // quoted piece may hold both, and what is glued after the quote is passed over by
        // `restOfPiece`.
        const std::size_t close = line_.find('"', at_ + 1);
        // A quoted piece left open is not written, nor anything after it.
        if (close == std::string_view::npos || close >= reading_.codeEnd) return;
        reading_.quoted.emplace_back(at_ + 1, close);
        reading_.bytes.append(line_.substr(at_ + 1, close - at_ - 1));
        at_ = close + 1;
      } else if (first == '$') {
        ++at_;
        number();
      }
      restOfPiece();
    }
  }

  /// A "$" value: "XX", "XXXXW", "XXXXXXXXL" or "SSSSOOOORL", written low byte first.
  void number() {
    const std::size_t digits = hexDigits();
    const std::string_view mark = line_.substr(at_ + digits, 2);
    std::size_t width = 0;
    std::size_t markLength = 0;
    // Two digits need no mark; any other digit count, or a missing mark, gives width 0.
    if (digits == 2) {
      width = 1;
    } else if (digits == 4 && !mark.empty() && upper(mark[0]) == 'W') {
      width = 2;
      markLength = 1;
    } else if (digits == 8 && mark.size() == 2 && upper(mark[0]) == 'R' && upper(mark[1]) == 'L') {
      width = 4;
      markLength = 2;
    } else if (digits == 8 && !mark.empty() && upper(mark[0]) == 'L') {
      width = 4;
      markLength = 1;
    }
    // An unknown value writes nothing and leaves the cursor on its digits, so `restOfPiece` passes
    // over the whole piece.
    if (width == 0) return;
    std::uint64_t number = value(line_.substr(at_, digits));
    // Low byte first: "$0010W" gives 0x0010, written as $10 then $00.
    for (std::size_t i = 0; i < width; ++i, number >>= 8) {
      reading_.bytes += static_cast<char>(number & 0xFF);
    }
    at_ += digits + markLength;
  }

  std::string_view line_;
  Splitting splitting_;
  std::size_t at_ = 0;
  LineReading reading_;
};

LineReading readPieces(std::string_view line, Splitting splitting) {
  return PieceReader(line, splitting).read();
}

/// Bytes as a script writes them: printable runs quoted, every other byte as "$XX".
std::string scriptForm(std::string_view bytes) {
  // Messages say "nothing" where a reading writes no bytes.
  if (bytes.empty()) return "nothing";
  std::string form;
  bool inQuotes = false;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // A quote byte is kept out of quoted runs and written as a "$" value, since it would close the
    // run.
    const bool plain = byte >= 0x20 && byte < 0x7F && c != '"';
    // For the bytes 78 56 34 12 this opens a run for "xV4", then closes it before $12, giving
    // "\"xV4\" $12".
    if (plain != inQuotes) {
      if (inQuotes) form += '"';
      if (plain) form += form.empty() ? "\"" : " \"";
      inQuotes = plain;
    }
    if (plain) {
      form += c;
    } else {
      form.append(form.empty() ? "$" : " $").append(offsetText(byte), 1);
    }
  }
  if (inQuotes) form += '"';
  return form;
}

/// A piece of a line as messages show it: printable ASCII as itself, other bytes as <XX>.
std::string shownPiece(std::string_view piece) {
  std::string shown;
  for (const char c : piece) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown.append("<").append(offsetText(byte), 1).append(">");
    }
  }
  return shown;
}

bool insideQuotes(const LineReading& reading, std::size_t at) {
  return std::any_of(reading.quoted.begin(), reading.quoted.end(),
                     [at](const auto& piece) { return at >= piece.first && at < piece.second; });
}

/// The first TAB that changes how the line splits: outside quoted pieces, before the comment,
/// with more than blanks after it in its piece.
std::optional<std::size_t> splittingTab(std::string_view line, const LineReading& meant) {
  for (std::size_t at = 0; at < meant.codeEnd; ++at) {
    if (line[at] != '\t' || insideQuotes(meant, at)) continue;
    const std::size_t next = line.find_first_not_of("\t", at);
    // A TAB followed only by TABs, by a space, or by the comment or line end is skipped: `next` is
    // then npos, a space, or not before `codeEnd`.
    if (next < meant.codeEnd && line[next] != ' ') return at;
  }
  return std::nullopt;
}

std::optional<LoaderHazard> tabHazard(std::string_view line, const LineReading& meant) {
  const std::optional<std::size_t> tab = splittingTab(line, meant);
  if (!tab) return std::nullopt;
  // The line is read a second time, as the loader does, only when such a TAB exists.
  const LineReading loader = readPieces(line, Splitting::SpacesOnly);
  const std::string splitting = "patch loaders split pieces only at spaces, so they ";
  const std::size_t column = *tab + 1;
  if (meant.kind == LineReading::Kind::Directive) {
    // For "\t%patch ..." the loader's first piece starts with the TAB, not "%", so it reads the
    // line as values.
    if (loader.kind != LineReading::Kind::Directive) {
      return LoaderHazard{LoaderHazardKind::Tab, column,
                          "a TAB before \"" + shownPiece(meant.name) + "\": " + splitting +
                              "do not take the line for a directive and do not apply it as "
                              "written"};
    }
    // For "%patch\t$1EF40" the loader's name piece is the whole "%patch<09>$1EF40", which
    // `isPatch` rejects.
    if (loader.name != meant.name) {
      return LoaderHazard{LoaderHazardKind::Tab, column,
                          "a TAB inside \"" + shownPiece(loader.name) + "\": " + splitting +
                              "take it for the name of a directive they do not know, and skip "
                              "the whole line"};
    }
    // Past this check `meant.address` is set, so the messages below may dereference it.
    if (!meant.address || (loader.address == meant.address && loader.bytes == meant.bytes)) {
      return std::nullopt;
    }
    const std::string means =
        ", where the line means " + scriptForm(meant.bytes) + " at $" + hexText(*meant.address);
    // For "%patch \t$1EF40" the second piece starts with a TAB, so no address is found.
    if (!loader.address) {
      return LoaderHazard{LoaderHazardKind::Tab, column,
                          "a TAB before the address: " + splitting +
                              "find no address and apply nothing of the line" + means};
    }
    // For "%patch $1EF40\t\"Hi\" $00" the loader's address piece takes in the TAB and the quoted
    // text, so only $00 is written at $1EF40.
    return LoaderHazard{LoaderHazardKind::Tab, column,
                        "a TAB between pieces: " + splitting + "write " + scriptForm(loader.bytes) +
                            " at $" + hexText(*loader.address) + means};
  }
  if (loader.bytes == meant.bytes) return std::nullopt;
  return LoaderHazard{LoaderHazardKind::Tab, column,
                      "a TAB between pieces: " + splitting + "take " + scriptForm(loader.bytes) +
                          " from the line, where it means " + scriptForm(meant.bytes)};
}

}  // namespace

// Each flag is sought in the raw text on its own; the text is not parsed as pieces.
QuotedTextHazards quotedTextHazards(std::string_view text) {
  return {text.find('#') != std::string_view::npos,
          text.find(backslashNSpace) != std::string_view::npos,
          text.find('\0') != std::string_view::npos};
}

std::vector<LoaderHazard> loaderHazards(std::string_view line) {
  std::vector<LoaderHazard> hazards;
  // Most lines hold none of the bytes loaders misread: they are passed over unparsed.
  if (line.size() <= longestWholeScriptLine &&
      line.find_first_of(std::string_view("\t#\\\0", 4)) == std::string_view::npos) {
    return hazards;
  }
  // A line that fails the quick check, whose set is given length 4 so that it holds the NUL, is
  // read as its writer meant, with TABs splitting too.
  const LineReading meant = readPieces(line, Splitting::SpacesAndTabs);
  if (auto tab = tabHazard(line, meant)) hazards.push_back(std::move(*tab));
  // Column 255 is the first byte the loader cannot read whole; "%patch $1EF40 \"" with 235 bytes
  // quoted and "\" $00" makes 255 bytes.
  if (line.size() > longestWholeScriptLine) {
    hazards.push_back({LoaderHazardKind::LongLine, longestWholeScriptLine + 1,
                       "the line is " + std::to_string(line.size()) +
                           " bytes long before its line end: patch loaders never read a line of "
                           "more than " +
                           std::to_string(longestWholeScriptLine) +
                           " bytes whole, and then never end reading the script: the game "
                           "never starts"});
  }
  // Within each quoted piece: the first "#", and whether a "\n" stands there.
  std::optional<std::size_t> hash;
  bool quotedBackslashN = false;
  for (const auto& [first, end] : meant.quoted) {
    const std::string_view piece = line.substr(first, end - first);
    const QuotedTextHazards inPiece = quotedTextHazards(piece);
    // Only the first "#" over all quoted pieces is kept, as a column in the line.
    if (inPiece.hash && !hash) hash = first + piece.find('#');
    quotedBackslashN = quotedBackslashN || piece.find("\\n") != std::string_view::npos;
  }
  if (hash) {
    hazards.push_back({LoaderHazardKind::HashInQuotes, *hash + 1,
                       "a # inside a quoted piece, where patch loaders start a comment even "
                       "inside quotes: they write nothing of that piece or of anything after it "
                       "on the line"});
  }
  // The trigger is sought in the whole line, its comment included, but counts only when a quoted
  // piece holds a "\n".
  if (const std::size_t trigger = line.find(backslashNSpace);
      quotedBackslashN && trigger != std::string_view::npos) {
    hazards.push_back({LoaderHazardKind::BackslashNSpace, trigger + 1,
                       "\\n followed by a space, after which patch loaders turn every \\n of the "
                       "line into a line break: the game shows a line break where a quoted piece "
                       "has \\n"});
  }
  // A NUL in the comment is ignored, as the loader loses nothing by it.
  const std::size_t nul = line.substr(0, meant.codeEnd).find('\0');
  if (nul != std::string_view::npos) {
    if (insideQuotes(meant, nul)) {
      hazards.push_back({LoaderHazardKind::Nul, nul + 1,
                         "a NUL byte inside a quoted piece, where patch loaders stop reading the "
                         "line: the piece is never closed, so they write nothing of it or of "
                         "anything after it on the line"});
    } else if (line.substr(nul, meant.codeEnd - nul)
                   .find_first_not_of(std::string_view(" \t\0", 3)) != std::string_view::npos) {
      hazards.push_back({LoaderHazardKind::Nul, nul + 1,
                         "a NUL byte, where patch loaders stop reading the line: they leave out "
                         "everything after it"});
    }
  }
  // Hazards are pushed in the order of the kinds, each kind at most once.
  return hazards;
}

}  // namespace lvltext
