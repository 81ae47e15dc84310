#include "console/edit_loop.h"

#include <algorithm>

namespace lvltext {
namespace {

/// How the screen takes a resize, once it has shown it.
enum class Rewrap { Unknown, Rewraps, Cuts };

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
      case WaitEvent::Kind::Resized: {
        const std::size_t columns = width();
        if (columns == editor.drawnWidth()) break;
        const LineEditor::ResizedPlace place = editor.afterResize(columns);
        if (rewrap == Rewrap::Unknown && place.cursorIfRewrapped != place.cursorIfCut) {
          // The cursor's column tells the two kinds of screen apart, when they differ there.
          if (const std::optional<std::size_t> column = screen.cursorColumn()) {
            if (*column == place.cursorIfRewrapped.column && *column != place.cursorIfCut.column) {
              rewrap = Rewrap::Rewraps;
            } else if (*column == place.cursorIfCut.column &&
                       *column != place.cursorIfRewrapped.column) {
              rewrap = Rewrap::Cuts;
            }
          }
        }
        std::size_t rowsAbove = 0;
        if (rewrap == Rewrap::Rewraps) {
          rowsAbove = place.cursorIfRewrapped.row;
        } else if (rewrap == Rewrap::Cuts) {
          rowsAbove = place.cursorIfCut.row;
        } else {
          // Not known: never draw over a row above the prompt.
          rowsAbove = std::min(place.cursorIfRewrapped.row, place.cursorIfCut.row);
        }
        show(editor.redrawFrom(rowsAbove, columns));
        break;
      }
      case WaitEvent::Kind::Keys:
        for (const Key& key : event.keys) {
          if (key.kind == Key::Kind::Enter) {
            screen.show(editor.finish(width()), {});
            return;
          }
          show(editor.apply(key, width()));
        }
        break;
    }
  }
}

}  // namespace lvltext
