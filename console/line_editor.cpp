#include "console/line_editor.h"

#include <algorithm>

#include "console/character_width.h"

namespace lvltext {
namespace {

constexpr std::size_t tabWidth = 8;
constexpr std::size_t noChange = static_cast<std::size_t>(-1);

/// A position where a row's end counts as the start of the next row: where the cursor is seen
/// after the last column has been written.
ScreenPosition normalized(ScreenPosition position, std::size_t width) {
  if (position.column >= width) return {position.row + 1, 0};
  return position;
}

ScreenStep moveTo(ScreenPosition position) {
  ScreenStep step{ScreenStep::Kind::MoveTo, position, {}, false, {}, 0};
  return step;
}

}  // namespace

Key Key::character(std::string_view bytes) {
  char32_t codePoint = 0;
  Key key{Kind::Character, std::string(bytes), 1};
  if (decodeUtf8(bytes, codePoint)) key.columns = characterWidth(codePoint);
  return key;
}

Key Key::character(std::string_view bytes, char32_t codePoint) {
  return {Kind::Character, std::string(bytes), characterWidth(codePoint)};
}

LineEditor::LineEditor(std::string_view prompt) {
  for (const char byte : prompt) characters_.push_back({std::string(1, byte), 1});
  promptLength_ = characters_.size();
  cursor_ = promptLength_;
}

std::string LineEditor::line() const {
  std::string bytes;
  for (std::size_t i = promptLength_; i < characters_.size(); ++i) bytes += characters_[i].bytes;
  return bytes;
}

std::size_t LineEditor::cursor() const {
  std::size_t offset = 0;
  for (std::size_t i = promptLength_; i < cursor_; ++i) offset += characters_[i].bytes.size();
  return offset;
}

LineEditor::Layout LineEditor::layOut(std::size_t width) const {
  Layout layout;
  layout.starts.reserve(characters_.size() + 1);
  layout.blankAfter.assign(characters_.size(), 0);
  ScreenPosition at;
  for (std::size_t i = 0; i < characters_.size(); ++i) {
    const std::size_t columns = characters_[i].columns;
    if (columns > 0 && at.column > 0 && at.column + columns > width) {
      // Too wide for what is left of the row: the rest of the row stays blank.
      if (i > 0 && at.column < width) layout.blankAfter[i - 1] = width - at.column;
      at = {at.row + 1, 0};
    }
    layout.starts.push_back(at);
    at.column += columns;
  }
  layout.starts.push_back(at);
  return layout;
}

ScreenPosition LineEditor::cursorPosition(const Layout& layout) const {
  return layout.starts[cursor_];
}

ScreenStep LineEditor::writeFrom(const Layout& layout, std::size_t first, std::size_t width) const {
  ScreenStep step{ScreenStep::Kind::Write, {}, {}, false, {}, 0};
  if (first > 0 && first < characters_.size() && layout.blankAfter[first - 1] > 0) {
    // The first character written no longer fits its row: what was left of that row is blank.
    const std::size_t blank = layout.blankAfter[first - 1];
    step.pieces.push_back({{layout.starts[first - 1].row, width - blank}, {}, blank});
  }
  for (std::size_t i = first; i < characters_.size(); ++i) {
    const ScreenPosition start = layout.starts[i];
    // A combining mark goes with the character before it, even past that one's row end.
    if (step.pieces.empty() ||
        (characters_[i].columns > 0 && start.row != step.pieces.back().at.row)) {
      step.pieces.push_back({normalized(start, width), {}, 0});
    }
    step.pieces.back().bytes += characters_[i].bytes;
    step.pieces.back().blankAfter = layout.blankAfter[i];
  }
  const ScreenPosition end = layout.starts.back();
  step.position = normalized(end, width);
  step.fillsRow = end.column >= width && !step.pieces.empty();
  return step;
}

ScreenStep LineEditor::placeCursor(const Layout& layout, std::size_t width) const {
  const ScreenPosition at = cursorPosition(layout);
  if (at.column < width || cursor_ == 0) return moveTo(normalized(at, width));
  // After the last character, which ends its row: held there, as typing it leaves the cursor.
  std::size_t last = cursor_ - 1;
  while (last > 0 && characters_[last].columns == 0) --last;
  ScreenStep step = writeFrom(layout, last, width);
  step.kind = ScreenStep::Kind::HoldAtRowEnd;
  return step;
}

std::vector<ScreenStep> LineEditor::drawAll(std::size_t rowsAbove, std::size_t width) {
  width_ = width;
  const Layout layout = layOut(width);
  std::vector<ScreenStep> steps;
  steps.push_back({ScreenStep::Kind::StartOver, {}, {}, false, {}, rowsAbove});
  ScreenStep write = writeFrom(layout, 0, width);
  if (write.fillsRow) {
    // Cleared first: clearing after the line would take the cursor off the row's end it is held
    // at, with a line feed that scrolls the screen where that row is its bottom one.
    steps.push_back({ScreenStep::Kind::Clear, {}, {}, false, screenEnd, 0});
    steps.push_back(std::move(write));
  } else {
    const ScreenPosition end = write.position;
    steps.push_back(std::move(write));
    steps.push_back({ScreenStep::Kind::Clear, end, {}, false, screenEnd, 0});
  }
  steps.push_back(placeCursor(layout, width));
  return steps;
}

std::vector<ScreenStep> LineEditor::begin(std::size_t width) {
  width_ = width;
  const Layout layout = layOut(width);
  return {writeFrom(layout, 0, width), placeCursor(layout, width)};
}

std::vector<ScreenStep> LineEditor::redraw(std::size_t width) {
  return drawAll(0, width);
}

std::vector<ScreenStep> LineEditor::finish(std::size_t width) {
  std::vector<ScreenStep> steps = apply(Key::of(Key::Kind::End), width);
  const std::vector<ScreenStep> end = leave();
  steps.push_back(end.back());
  return steps;
}

std::vector<ScreenStep> LineEditor::leave() const {
  const std::size_t lastRow = layOut(width_ == 0 ? 1 : width_).starts.back().row;
  return {moveTo({lastRow, 0}), {ScreenStep::Kind::LineEnd, {lastRow, 0}, {}, false, {}, 0}};
}

LineEditor::ResizedPlace LineEditor::afterResize(std::size_t width, bool holdsAtRowEnd) const {
  if (width == 0) width = 1;
  const std::size_t drawn = width_ == 0 ? 1 : width_;
  ScreenPosition before = cursorPosition(layOut(drawn));
  ScreenPosition rewrapped = cursorPosition(layOut(width));
  if (holdsAtRowEnd) {
    before.column = std::min(before.column, drawn - 1);
  } else {
    before = normalized(before, drawn);
    rewrapped = normalized(rewrapped, width);
  }
  return {rewrapped, {before.row, std::min(before.column, width - 1)}};
}

std::vector<ScreenStep> LineEditor::redrawFrom(std::size_t rowsAbove, std::size_t width) {
  return drawAll(rowsAbove, width == 0 ? 1 : width);
}

std::vector<ScreenStep> LineEditor::apply(const Key& key, std::size_t width) {
  if (width == 0) width = 1;
  if (width != width_) {
    // Resized since the last key: a terminal that reflows its rows keeps the cursor where the
    // new width puts it. Start over from there.
    const std::size_t rowsAbove = normalized(cursorPosition(layOut(width)), width).row;
    edit(key, width);
    return drawAll(rowsAbove, width);
  }
  const ScreenPosition endBefore = normalized(layOut(width).starts.back(), width);
  const std::size_t changed = edit(key, width);
  const Layout layout = layOut(width);
  std::vector<ScreenStep> steps;
  if (changed != noChange) {
    steps.push_back(moveTo(normalized(layout.starts[changed], width)));
    if (changed < characters_.size()) steps.push_back(writeFrom(layout, changed, width));
    const ScreenPosition endAfter = normalized(layout.starts.back(), width);
    if (endAfter < endBefore) {
      steps.push_back({ScreenStep::Kind::Clear, endAfter, {}, false, endBefore, 0});
    }
  }
  steps.push_back(placeCursor(layout, width));
  return steps;
}

std::size_t LineEditor::edit(const Key& key, std::size_t width) {
  // The cursor never rests between a character and the combining marks that follow it.
  const auto previous = [this](std::size_t index) {
    if (index > promptLength_) --index;
    while (index > promptLength_ && characters_[index].columns == 0) --index;
    return index;
  };
  const auto next = [this](std::size_t index) {
    if (index < characters_.size()) ++index;
    while (index < characters_.size() && characters_[index].columns == 0) ++index;
    return index;
  };
  const auto insert = [this](std::vector<Character> inserted) {
    const std::size_t at = cursor_;
    characters_.insert(characters_.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(),
                       inserted.end());
    cursor_ += inserted.size();
    return at;
  };
  const auto erase = [this](std::size_t from, std::size_t to) {
    characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(from),
                      characters_.begin() + static_cast<std::ptrdiff_t>(to));
    cursor_ = from;
    return from;
  };
  switch (key.kind) {
    case Key::Kind::Character:
      if (key.text.empty()) return noChange;
      return insert({{key.text, key.columns}});
    case Key::Kind::Tab: {
      // Spaces up to the next multiple of 8 columns from the start of the cursor's row.
      const std::size_t column = normalized(cursorPosition(layOut(width)), width).column;
      std::size_t spaces = tabWidth - column % tabWidth;
      if (column + spaces > width) spaces = width > column ? width - column : 1;
      return insert(std::vector<Character>(spaces, Character{" ", 1}));
    }
    case Key::Kind::Backspace:
      if (cursor_ == promptLength_) return noChange;
      return erase(previous(cursor_), cursor_);
    case Key::Kind::Delete:
      if (cursor_ == characters_.size()) return noChange;
      return erase(cursor_, next(cursor_));
    case Key::Kind::Left:
      cursor_ = previous(cursor_);
      return noChange;
    case Key::Kind::Right:
      cursor_ = next(cursor_);
      return noChange;
    case Key::Kind::Home:
      cursor_ = promptLength_;
      return noChange;
    case Key::Kind::End:
      cursor_ = characters_.size();
      return noChange;
    case Key::Kind::Escape:
      if (characters_.size() == promptLength_) return noChange;
      return erase(promptLength_, characters_.size());
    case Key::Kind::Enter:
      return noChange;
  }
  return noChange;
}

}  // namespace lvltext
