#include "console/edit_loop.h"

#include <algorithm>

namespace lvltext {
namespace {

/// What the wait has learnt of how the screen takes a resize.
enum class Rewrap {
  Unknown,
  Rewraps,
  Cuts,
  /// The screen told a place that fits neither kind, or each kind at different times: what it
  /// tells is no guide, and every resize is drawn as if it told nothing.
  Untrusted,
};

/// Learns from the column the screen's cursor is in after a resize, where the two kinds of
/// screen would put it at different places.
Rewrap learn(Rewrap known, const LineEditor::ResizedPlace& place, ScreenSink& screen) {
  if (known == Rewrap::Untrusted || place.cursorIfRewrapped == place.cursorIfCut) return known;
  const std::optional<std::size_t> column = screen.cursorColumn();
  if (!column) return known;
  const bool fitsRewrapped = *column == place.cursorIfRewrapped.column;
  const bool fitsCut = *column == place.cursorIfCut.column;
  if (fitsRewrapped && fitsCut) return known;  // the two differ in their rows only
  if (!fitsRewrapped && !fitsCut) return Rewrap::Untrusted;
  const Rewrap told = fitsRewrapped ? Rewrap::Rewraps : Rewrap::Cuts;
  return known == Rewrap::Unknown || known == told ? told : Rewrap::Untrusted;
}

}  // namespace

void editLine(std::string_view prompt, KeySource& keys, ScreenSink& screen) {
  LineEditor editor(prompt);
  const auto width = [&] {
    const std::size_t columns = screen.width();
    return columns == 0 ? defaultScreenWidth : columns;
  };
  const auto show = [&](const std::vector<ScreenStep>& steps) {
    screen.show(steps, editor.leave());
  };
  Rewrap rewrap = Rewrap::Unknown;
  // The line drawn anew at the screen's width now, if that is not the width it was drawn at:
  // whether a resize was told or a key is the first to meet it, the same redraw.
  const auto followResize = [&] {
    const std::size_t columns = width();
    if (columns == editor.drawnWidth()) return;
    // A screen that may put the cursor on the prompt's row, or leave it in its own row if it
    // cut its rows, tells the same column either way: drawn from the cursor's row, never above
    // the prompt's.
    std::size_t rowsAbove = 0;
    if (!screen.mayPutCursorOnItsLinesFirstRow()) {
      const LineEditor::ResizedPlace place =
          editor.afterResize(columns, screen.holdsCursorAtRowEnd());
      rewrap = learn(rewrap, place, screen);
      if (rewrap == Rewrap::Rewraps) {
        rowsAbove = place.cursorIfRewrapped.row;
      } else if (rewrap == Rewrap::Cuts) {
        rowsAbove = place.cursorIfCut.row;
      } else {
        // Not known: never draw over a row above the prompt.
        rowsAbove = std::min(place.cursorIfRewrapped.row, place.cursorIfCut.row);
      }
    }
    show(editor.redrawFrom(rowsAbove, columns));
  };
  show(editor.begin(width()));
  for (;;) {
    const WaitEvent event = keys.next();
    switch (event.kind) {
      case WaitEvent::Kind::Ended:
        screen.show(editor.leave(), {});
        return;
      case WaitEvent::Kind::Continued:
        // The process left the line on a row of its own when it stopped.
        show(editor.redraw(width()));
        break;
      case WaitEvent::Kind::Resized:
        followResize();
        break;
      case WaitEvent::Kind::Keys:
        for (const Key& key : event.keys) {
          followResize();
          if (key.kind == Key::Kind::Enter) {
            screen.show(editor.finish(editor.drawnWidth()), {});
            return;
          }
          show(editor.apply(key, editor.drawnWidth()));
        }
        break;
    }
  }
}

}  // namespace lvltext
