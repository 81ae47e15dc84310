#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_editor.h"

namespace lvltext {

/// Turns the line editor's steps into bytes for a terminal that understands VT sequences. It
/// follows where the terminal's cursor is, including the state after the last column of a row
/// has been written, where the cursor waits for the next character before it wraps.
class VtScreenWriter {
 public:
  /// The bytes for `steps`: moves up with CSI A, down with LF (which scrolls at the bottom row,
  /// as the terminal does for text), sideways with CR, CSI C and CSI D, and clears with CSI J.
  std::string render(const std::vector<ScreenStep>& steps);

 private:
  void moveTo(ScreenPosition target, std::string& bytes);
  /// Ends the wait at a row's end: the cursor goes to the row's start, where it really is.
  void leaveRowEnd(std::string& bytes);

  ScreenPosition at_;
  bool atRowEnd_ = false;
};

/// The calls a console without VT sequences offers for drawing: cells are addressed by row and
/// column of its screen buffer; writing and blanking cells do not move the cursor.
class ConsoleScreen {
 public:
  struct Info {
    std::size_t width = 80;
    std::size_t height = 25;
    std::size_t cursorRow = 0;
    std::size_t cursorColumn = 0;
  };
  virtual ~ConsoleScreen() = default;
  virtual Info info() = 0;
  virtual void setCursor(std::size_t row, std::size_t column) = 0;
  virtual void writeAt(std::size_t row, std::size_t column, std::string_view bytes) = 0;
  /// Blanks `count` cells from the given one on, row after row.
  virtual void blank(std::size_t row, std::size_t column, std::size_t count) = 0;
  /// Moves the buffer's contents up by `rows`, blanking the rows freed at the bottom.
  virtual void scrollUp(std::size_t rows) = 0;
};

/// Carries out the line editor's steps with a console's own calls: the prompt's first row is
/// found from the cursor when drawing starts, and the buffer is scrolled when the line needs
/// rows below its last one.
class ConsoleScreenWriter {
 public:
  /// The prompt starts at the console's cursor.
  explicit ConsoleScreenWriter(ConsoleScreen& screen);
  void render(const std::vector<ScreenStep>& steps);
  /// The buffer row that holds the editor's `row` now; negative when it has scrolled out.
  long long bufferRowOf(std::size_t row) const;

 private:
  /// The buffer row of the editor's `row`, scrolling the buffer as needed; negative when the
  /// row has scrolled out at the top.
  long long bufferRow(std::size_t row, const ConsoleScreen::Info& info);

  ConsoleScreen& screen_;
  long long origin_;  // the buffer row of the prompt's first row
};

}  // namespace lvltext
