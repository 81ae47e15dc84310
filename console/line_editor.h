#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace lvltext {

/// One key as the line editor sees it, whatever keyboard interface it came from.
struct Key {
  enum class Kind { Character, Backspace, Delete, Left, Right, Home, End, Tab, Escape, Enter };
  Kind kind;
  /// For `Character`: the bytes of one character (one byte, or one UTF-8 sequence, or the bytes
  /// of a console code page).
  std::string text;
  /// For `Character`: the screen columns it takes.
  unsigned columns = 1;

  /// A character given as bytes; its width is that of the UTF-8 character they form, or 1.
  static Key character(std::string_view bytes);
  /// A character given as bytes, with the width of the character `codePoint`.
  static Key character(std::string_view bytes, char32_t codePoint);
  static Key of(Kind kind) { return {kind, {}, 0}; }
  bool operator==(const Key&) const = default;
};

/// A place on the screen relative to the first cell of the prompt.
struct ScreenPosition {
  std::size_t row = 0;
  std::size_t column = 0;
  auto operator<=>(const ScreenPosition&) const = default;
};

/// Bytes written from one place of one row on; the terminal puts them one after another.
struct RowPiece {
  ScreenPosition at;
  std::string bytes;
  /// Cells left blank at the end of the row, where a wide character did not fit.
  std::size_t blankAfter = 0;
};

/// One step of bringing the screen up to date, in terms that both a terminal (VT sequences) and
/// a console without them (cursor positions and fills) can carry out.
struct ScreenStep {
  enum class Kind {
    /// The cursor is `rowsAbove` rows below the prompt's first row; the first row's column 0
    /// becomes the origin. Comes before drawing a screen whose contents are not known.
    StartOver,
    /// Writes `pieces` in order. Afterwards the cursor is at `position`; with `fillsRow` the
    /// last character took the last column of its row, so a terminal holds the cursor there
    /// until the next character wraps it.
    Write,
    /// Blanks every cell from `position` up to `until` (exclusive), in reading order.
    Clear,
    /// Puts the cursor at `position`.
    MoveTo,
    /// Puts the cursor at `position`, the start of the row below one that the line fills, as a
    /// Write that ends there leaves it: a terminal holds it after that row's last character
    /// until the next character wraps it. Where a terminal's cursor is not already held there,
    /// `pieces` write that last character again.
    HoldAtRowEnd,
    /// Ends the line: the cursor goes to the start of the row below `position.row`, the line's
    /// last row, scrolling at the screen's bottom.
    LineEnd,
  };
  Kind kind;
  ScreenPosition position;
  std::vector<RowPiece> pieces;
  bool fillsRow = false;
  ScreenPosition until;
  std::size_t rowsAbove = 0;

  bool operator==(const ScreenStep&) const = default;
};

/// Everything up to the screen's end.
inline constexpr ScreenPosition screenEnd{std::numeric_limits<std::size_t>::max(), 0};

/// The line being typed at the wait prompt: inserts characters at the cursor and edits with
/// the usual keys, and tells how to bring the screen up to date after each key. The prompt and
/// the line are laid out as a terminal wraps text: a row holds `width` columns; East Asian wide
/// characters take two (one that no longer fits goes to the next row) and combining marks none.
/// Each refresh is worked out from the layout before the key to the one after it, for the
/// width the screen has at that moment.
class LineEditor {
 public:
  explicit LineEditor(std::string_view prompt);

  /// Shows the prompt; the cursor is at the start of a row.
  std::vector<ScreenStep> begin(std::size_t width);
  /// Applies `key` and returns the steps that show its effect; Enter changes nothing.
  std::vector<ScreenStep> apply(const Key& key, std::size_t width);
  /// Draws the prompt and the line anew from the start of the cursor's row, on a screen whose
  /// contents are not known (after the program was stopped and continued).
  std::vector<ScreenStep> redraw(std::size_t width);
  /// Puts the cursor after the line's last character and ends the line there, after Enter.
  std::vector<ScreenStep> finish(std::size_t width);
  /// Puts the cursor on a row of its own below the line as it was last drawn, changing nothing:
  /// the way out when the process ends or stops.
  std::vector<ScreenStep> leave() const;

  /// Where the cursor is, relative to the prompt's first row, after the screen became `width`
  /// columns wide, in the two ways terminals take a resize: rewrapping their rows to the new
  /// width, or keeping each row where it was and cutting it at the new width. With
  /// `holdsAtRowEnd` the screen is a terminal that holds its cursor after a row's last column
  /// (the line's refreshes leave it so at the end of a row the line fills): the cursor is then
  /// on that row, in the column a terminal tells (the last one where it cuts, the one past it
  /// where it rewraps); otherwise at the start of the row below.
  struct ResizedPlace {
    ScreenPosition cursorIfRewrapped;
    ScreenPosition cursorIfCut;
  };
  ResizedPlace afterResize(std::size_t width, bool holdsAtRowEnd) const;
  /// Draws the prompt and the line anew at `width`, starting `rowsAbove` rows above the cursor's
  /// row; what was on the screen from there on is cleared.
  std::vector<ScreenStep> redrawFrom(std::size_t rowsAbove, std::size_t width);
  /// The width the line was last drawn at.
  std::size_t drawnWidth() const { return width_; }

  /// The line's bytes.
  std::string line() const;
  /// Byte offset of the cursor in `line()`.
  std::size_t cursor() const;

 private:
  struct Character {
    std::string bytes;
    unsigned columns;
  };
  struct Layout {
    /// Where each character of the prompt and the line starts, then where the cursor is after
    /// the last one.
    std::vector<ScreenPosition> starts;
    std::vector<std::size_t> blankAfter;
  };

  Layout layOut(std::size_t width) const;
  ScreenPosition cursorPosition(const Layout& layout) const;
  /// Puts the cursor in its place after a refresh; see `ScreenStep::Kind::HoldAtRowEnd`.
  ScreenStep placeCursor(const Layout& layout, std::size_t width) const;
  /// Writes the characters from `first` (an index into the prompt and the line) to the end.
  ScreenStep writeFrom(const Layout& layout, std::size_t first, std::size_t width) const;
  /// The whole prompt and line from the origin, after a StartOver.
  std::vector<ScreenStep> drawAll(std::size_t rowsAbove, std::size_t width);
  /// Changes the line for `key`; returns the index of the first character that changed, or
  /// none when only the cursor moved.
  std::size_t edit(const Key& key, std::size_t width);

  std::vector<Character> characters_;  // the prompt's, then the line's
  std::size_t promptLength_;           // characters of the prompt
  std::size_t cursor_;                 // index into characters_, at least promptLength_
  std::size_t width_ = 0;              // the width of the last refresh
};

}  // namespace lvltext
