#include "console/edit_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/screen_writers.h"
#include "tests/terminal_screen.h"

namespace lvltext {
namespace {

using testing::describe;
using testing::TerminalScreen;
using Resizing = TerminalScreen::Resizing;

/// Two rows of earlier output, as the notice leaves them, that the wait must never draw over.
const std::vector<std::string> earlier = {"notice one", "notice two"};

/// A terminal for the loop: a model screen drawn on with VT bytes or with a console's own calls,
/// and a script of what happens while the loop waits. Each step may first check the screen: the
/// loop asks for the next event only when it has shown the last one.
class ScriptedTerminal final : public KeySource, public ScreenSink {
 public:
  struct Step {
    WaitEvent event;
    std::size_t newWidth = 0;  // for Resized: the screen's width from now on
    std::function<void(const ScriptedTerminal&)> check{};
  };

  ScriptedTerminal(std::size_t width, Resizing resizing, bool consoleCalls, bool answers = true)
      : screen_(width, 16, resizing),
        lineTop_(resizing == Resizing::RewrapsCursorToLineTop),
        width_(width),
        consoleCalls_(consoleCalls),
        answers_(answers) {
    for (const std::string& row : earlier) screen_.apply(row + "\r\n");
    consoleWriter_.emplace(screen_);
  }

  void type(std::string_view text) {
    for (const char c : text) {
      steps_.push_back({{WaitEvent::Kind::Keys, {Key::character(std::string(1, c))}}});
    }
  }
  void press(Key::Kind kind) { steps_.push_back({{WaitEvent::Kind::Keys, {Key::of(kind)}}}); }
  void resize(std::size_t width) { steps_.push_back({{WaitEvent::Kind::Resized, {}}, width}); }
  void then(std::function<void(const ScriptedTerminal&)> check) {
    steps_.push_back({{WaitEvent::Kind::Ended, {}}, 0, std::move(check)});
  }
  void reportWidth(std::size_t width) { width_ = width; }

  WaitEvent next() override {
    if (steps_.empty()) return {WaitEvent::Kind::Ended, {}};
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (step.check) {
      step.check(*this);
      return next();
    }
    if (step.event.kind == WaitEvent::Kind::Resized) {
      screen_.resize(step.newWidth);
      width_ = step.newWidth;
    }
    return step.event;
  }
  std::size_t width() override { return width_; }
  void show(const std::vector<ScreenStep>& steps,
            const std::vector<ScreenStep>& exitSteps) override {
    if (consoleCalls_) {
      consoleWriter_->render(steps);
    } else {
      screen_.apply(vt_.render(steps));
    }
    exitSteps_ = exitSteps;
  }
  std::optional<std::size_t> cursorColumn() override {
    if (!answers_) return std::nullopt;
    return screen_.toldColumn();
  }
  bool holdsCursorAtRowEnd() override { return !consoleCalls_; }
  bool mayPutCursorOnItsLinesFirstRow() override { return lineTop_; }
  /// The screen is told to be one that may put the cursor on its line's first row.
  void mayPutCursorOnLinesFirstRow() { lineTop_ = true; }

  const TerminalScreen& screen() const { return screen_; }
  /// The screen as it would be if a signal ended the process now.
  TerminalScreen afterSignal() const {
    TerminalScreen copy = screen_;
    if (consoleCalls_) {
      // The control handler puts the cursor below the row the line ends in.
      for (const ScreenStep& step : exitSteps_) {
        if (step.kind != ScreenStep::Kind::LineEnd) continue;
        const long long row = consoleWriter_->bufferRowOf(step.position.row) + 1;
        copy.setCursor(static_cast<std::size_t>(row), 0);
      }
    } else {
      VtScreenWriter writer = vt_;
      copy.apply(writer.render(exitSteps_));
    }
    return copy;
  }

 private:
  TerminalScreen screen_;
  bool lineTop_;
  std::size_t width_;
  bool consoleCalls_;
  bool answers_;
  std::deque<Step> steps_;
  VtScreenWriter vt_;
  std::optional<ConsoleScreenWriter> consoleWriter_;
  std::vector<ScreenStep> exitSteps_;
};

/// "? " and an ASCII `line` laid out `width` columns wide, and the cursor's place before the
/// character at `cursor`, relative to the prompt's first row.
struct Expected {
  std::vector<std::string> rows;
  ScreenPosition cursor;
  Expected(const std::string& line, std::size_t cursor, std::size_t width) {
    const std::string all = "? " + line;
    for (std::size_t i = 0; i < all.size(); i += width) rows.push_back(all.substr(i, width));
    const std::size_t at = 2 + cursor;
    this->cursor = {at / width, at % width};
  }
};

/// The screen shows the earlier rows untouched, then the prompt and line exactly once, and
/// nothing below; the cursor is in its place.
void expectScreen(const TerminalScreen& screen, const std::string& line,
                  std::optional<std::size_t> cursor, std::size_t width, const std::string& what) {
  const Expected expected(line, cursor.value_or(0), width);
  std::vector<std::string> wanted = earlier;
  wanted.insert(wanted.end(), expected.rows.begin(), expected.rows.end());
  std::vector<std::string> rows = screen.rows();
  rows.resize(wanted.size() + 2);
  wanted.resize(rows.size());
  EXPECT_EQ(rows, wanted) << what;
  if (!cursor) return;
  EXPECT_EQ(screen.cursor(),
            (ScreenPosition{earlier.size() + expected.cursor.row, expected.cursor.column}))
      << what;
}

// A resize is followed at once, on screens that rewrap their rows and on screens that cut them:
// the earlier rows stay, the prompt and the line are shown once, wrapped at the new width, with
// the cursor in its place; typing then goes on from there.
TEST(EditLoopTest, AResizeIsFollowedAtOnceWhetherTheScreenRewrapsOrCuts) {
  struct Case {
    std::size_t from;
    std::size_t to;
    std::size_t length;
    bool home;
  };
  const Case cases[] = {
      {40, 30, 10, false}, {40, 30, 50, false}, {40, 30, 50, true},  {30, 50, 40, false},
      {30, 50, 40, true},  {40, 20, 70, false}, {20, 40, 30, false}, {20, 40, 50, true},
      {30, 15, 25, true},  {15, 60, 40, false}, {40, 25, 37, false}, {25, 40, 40, true},
  };
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (const Resizing resizing :
       {Resizing::Rewraps, Resizing::Cuts, Resizing::RewrapsCursorToLineTop}) {
    for (const bool consoleCalls : {false, true}) {
      // Cells written by a console's own calls carry no mark of a wrapped row, so what a
      // rewrapping console does with them is not modelled here.
      if (consoleCalls && resizing != Resizing::Cuts) continue;
      for (const Case& c : cases) {
        const std::string line = (letters + letters).substr(0, c.length);
        const std::string what =
            describe(resizing) + (consoleCalls ? ", console calls, " : ", VT, ") +
            std::to_string(c.from) + " to " + std::to_string(c.to) + ", line of " +
            std::to_string(c.length) + (c.home ? ", cursor at its start" : "");
        ScriptedTerminal terminal(c.from, resizing, consoleCalls);
        terminal.type(line);
        if (c.home) terminal.press(Key::Kind::Home);
        const std::size_t cursor = c.home ? 0 : line.size();
        terminal.resize(c.to);
        terminal.then([&](const ScriptedTerminal& t) {
          expectScreen(t.screen(), line, cursor, c.to, what + ", resized");
        });
        terminal.type("xyz");
        const std::string typed =
            line.substr(0, cursor) + "xyz" + line.substr(cursor, std::string::npos);
        terminal.then([&](const ScriptedTerminal& t) {
          expectScreen(t.screen(), typed, cursor + 3, c.to, what + ", then typing");
        });
        terminal.press(Key::Kind::Enter);
        editLine("? ", terminal, terminal);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// A line that exactly fills its rows leaves a terminal's cursor held after the last column,
// whether typing or a redraw filled them; resizes from that state, and to widths the line fills
// exactly, wider and narrower, draw the prompt and the line once where they stand.
TEST(EditLoopTest, ALineThatExactlyFillsItsRowsIsFollowedThroughResizes) {
  struct Case {
    std::size_t length;
    std::vector<std::size_t> widths;  // the first is the one it is typed at
    bool home;                        // the cursor moved away and back: End
  };
  const Case cases[] = {
      {38, {40, 20, 40, 80}, false},     {38, {40, 20, 40, 80}, true},
      {48, {25, 40, 25, 10, 50}, false}, {48, {50, 25, 10, 25, 40}, true},
      {58, {30, 20, 60, 15, 30}, false},
  };
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // VT only: a console's cursor is put at the next row's start, where its column tells nothing
  // of how the console took the resize (column 0 either way); the line is drawn from the lower
  // place then, as where the screen does not answer.
  for (const Resizing resizing :
       {Resizing::Rewraps, Resizing::Cuts, Resizing::RewrapsCursorToLineTop}) {
    for (const Case& c : cases) {
      const std::string line = letters.substr(0, c.length);
      std::string what = describe(resizing) + ", line of " + std::to_string(c.length) +
                         (c.home ? ", Home and End" : "") + ", ";
      ScriptedTerminal terminal(c.widths.front(), resizing, false);
      terminal.type(line);
      if (c.home) {
        terminal.press(Key::Kind::Home);
        terminal.press(Key::Kind::End);
      }
      what += std::to_string(c.widths.front());
      for (std::size_t i = 1; i < c.widths.size(); ++i) {
        const std::size_t width = c.widths[i];
        what += " to " + std::to_string(width);
        terminal.resize(width);
        terminal.then([&, what, width](const ScriptedTerminal& t) {
          expectScreen(t.screen(), line, line.size(), width, what);
        });
      }
      terminal.type("xyz");
      terminal.then([&, what](const ScriptedTerminal& t) {
        expectScreen(t.screen(), line + "xyz", line.size() + 3, c.widths.back(),
                     what + ", then typing");
      });
      terminal.press(Key::Kind::Enter);
      editLine("? ", terminal, terminal);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A screen that cannot tell where its cursor is gets the line drawn from the lower of the two
// places the prompt can be; one that may put the cursor on its line's first row when it rewraps
// (urxvt with scrollback), here cutting its rows (urxvt before it has any), from the cursor's
// row. No earlier row is ever drawn over, though rows of the old line may stay above the line.
TEST(EditLoopTest, AScreenThatDoesNotAnswerIsNeverDrawnOverAboveThePrompt) {
  struct Case {
    Resizing resizing;
    bool answers;
    bool cursorMayGoToLinesFirstRow;
  };
  for (const Case c : {Case{Resizing::Rewraps, false, false}, Case{Resizing::Cuts, false, false},
                       Case{Resizing::Cuts, true, true}}) {
    for (const auto& [from, to] : {std::pair{40u, 25u}, std::pair{25u, 40u}, std::pair{20u, 80u}}) {
      ScriptedTerminal terminal(from, c.resizing, false, c.answers);
      if (c.cursorMayGoToLinesFirstRow) terminal.mayPutCursorOnLinesFirstRow();
      terminal.type(std::string(45, 'm'));
      terminal.resize(to);
      terminal.type("xyz");
      terminal.then([&](const ScriptedTerminal& t) {
        const std::vector<std::string> rows = t.screen().rows();
        EXPECT_EQ(rows[0], earlier[0]);
        EXPECT_EQ(rows[1], earlier[1]);
        // The prompt's row, as the cursor tells it, is below the earlier rows.
        const std::string all = "? " + std::string(45, 'm') + "xyz";
        const std::size_t top = t.screen().cursor().row - all.size() / to;
        EXPECT_GE(top, earlier.size());
        EXPECT_EQ(rows[top], all.substr(0, to));
      });
      terminal.press(Key::Kind::Enter);
      editLine("? ", terminal, terminal);
    }
  }
}

// Whatever ends the wait, and wherever the cursor is in a wrapped line, the cursor goes to the
// start of the row below the line's last row: Enter, the input's end, and a signal.
TEST(EditLoopTest, EveryWayOutLeavesTheCursorOnARowOfItsOwnBelowTheLine) {
  const std::string line(70, 'w');  // "? " and 70 characters: rows 0 to 1 at 40, 0 to 2 at 30
  for (const bool consoleCalls : {false, true}) {
    for (const int moves : {0, 1, 40, 72}) {
      const std::string what = std::string(consoleCalls ? "console calls" : "VT") + ", " +
                               std::to_string(moves) + " to the left";
      const ScreenPosition below{earlier.size() + 2, 0};
      {
        ScriptedTerminal terminal(40, Resizing::Rewraps, consoleCalls);
        terminal.type(line);
        for (int i = 0; i < moves; ++i) terminal.press(Key::Kind::Left);
        terminal.then([&](const ScriptedTerminal& t) {
          EXPECT_EQ(t.afterSignal().cursor(), below) << what << ", signal";
          EXPECT_EQ(t.afterSignal().rows(), t.screen().rows()) << what << ", signal";
        });
        terminal.press(Key::Kind::Enter);
        editLine("? ", terminal, terminal);
        expectScreen(terminal.screen(), line, std::nullopt, 40, what + ", Enter");
        EXPECT_EQ(terminal.screen().cursor(), below) << what << ", Enter";
      }
      {
        ScriptedTerminal terminal(40, Resizing::Rewraps, consoleCalls);
        terminal.type(line);
        for (int i = 0; i < moves; ++i) terminal.press(Key::Kind::Left);
        editLine("? ", terminal, terminal);  // the script's end is the input's
        EXPECT_EQ(terminal.screen().cursor(), below) << what << ", end of input";
        EXPECT_EQ(terminal.screen().rows()[earlier.size() + 1], std::string(32, 'w')) << what;
      }
    }
  }
}

// A screen that cannot tell its width (a terminal that reports 0 columns) is drawn at 80.
TEST(EditLoopTest, AScreenOfUnknownWidthIsDrawnAtEighty) {
  ScriptedTerminal terminal(80, Resizing::Rewraps, false);
  terminal.reportWidth(0);
  const std::string line(100, 'z');
  terminal.type(line);
  terminal.press(Key::Kind::Home);
  terminal.type("X");
  terminal.then(
      [&](const ScriptedTerminal& t) { expectScreen(t.screen(), "X" + line, 1, 80, "width 0"); });
  terminal.press(Key::Kind::Enter);
  editLine("? ", terminal, terminal);
}

}  // namespace
}  // namespace lvltext
