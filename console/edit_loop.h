#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "console/line_editor.h"

namespace lvltext {

/// What the wait learns while it waits for keys.
struct WaitEvent {
  enum class Kind {
    /// Keys were typed.
    Keys,
    /// The screen may have a new width.
    Resized,
    /// The process continued after a stop during which the screen was the shell's.
    Continued,
    /// The input went away: no key will come.
    Ended,
  };
  Kind kind;
  std::vector<Key> keys;
};

/// Where the wait's keys come from: a terminal or a console.
class KeySource {
 public:
  virtual ~KeySource() = default;
  /// Blocks until there is something to tell.
  virtual WaitEvent next() = 0;
};

/// Where the wait's prompt and line are shown.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  /// The screen's width in columns now; 0 when it cannot be known.
  virtual std::size_t width() = 0;
  /// Carries out `steps`; from then on `exitSteps` are what is carried out at once when a signal
  /// or a control event ends or stops the process (none when empty). Such a signal sees the
  /// screen either before both or after both.
  virtual void show(const std::vector<ScreenStep>& steps,
                    const std::vector<ScreenStep>& exitSteps) = 0;
  /// The column the screen's own cursor is in now, as the screen tells it; none when it cannot
  /// tell, or not in time.
  virtual std::optional<std::size_t> cursorColumn() { return std::nullopt; }
  /// True when the screen holds its cursor after the last column of a row until the next
  /// character, as terminals do; false when its cursor is set to the next row's start.
  virtual bool holdsCursorAtRowEnd() { return false; }
  /// True when the screen may take a resize by rewrapping its rows and putting the cursor on
  /// the first row of its line, in the column it had: the column it tells is then the one a
  /// screen that cuts its rows tells, whose cursor stays in its row.
  virtual bool mayPutCursorOnItsLinesFirstRow() { return false; }
};

/// The width a screen that cannot tell its own is drawn at.
inline constexpr std::size_t defaultScreenWidth = 80;

/// Shows `prompt`, then reads keys from `keys` and shows their edits on `screen` until Enter
/// or until the input ends; the line is then ended and the cursor is at the start of the row
/// below it. A resize is followed at once, whether the screen rewraps its rows or cuts them (a
/// key that meets a new width before the resize is told is drawn after that same redraw), and
/// the line is drawn anew after the process continued. Where the screen cannot tell which kind
/// it is, or tells places that fit neither, no row above the prompt is drawn over.
void editLine(std::string_view prompt, KeySource& keys, ScreenSink& screen);

}  // namespace lvltext
