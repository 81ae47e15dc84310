/*
 * Two back ends carry out the line editor's ScreenSteps. VtScreenWriter renders them as VT bytes
 * and keeps its idea of the cursor in at_ and atRowEnd_ from one render to the next, so each move
 * is made relative to where the last write left the terminal. StartOver resets that idea to the
 * prompt's first row. ConsoleScreenWriter maps editor rows to console buffer rows through origin_;
 * when a row falls below the bottom it scrolls the buffer and lowers origin_ by the same amount,
 * so rows that scroll off the top map to negative indices and are skipped.
 */
#include "console/screen_writers.h"

#include <algorithm>

namespace lvltext {
namespace {

// For example, count 3 with final 'A' gives ESC [ 3 A, which moves up three rows.
std::string controlSequence(std::size_t count, char final) {
  return "\x1b[" + std::to_string(count) + final;
}

}  // namespace

std::string VtScreenWriter::render(const std::vector<ScreenStep>& steps) {
  std::string bytes;
  for (const ScreenStep& step : steps) {
    switch (step.kind) {
      case ScreenStep::Kind::StartOver:
        bytes += '\r';
        // CR reaches column 0 and CSI A climbs the rows above, so the cursor ends at the prompt's
        // first row, column 0, which at_ = {} records.
        if (step.rowsAbove > 0) bytes += controlSequence(step.rowsAbove, 'A');
        at_ = {};
        atRowEnd_ = false;
        break;
      case ScreenStep::Kind::HoldAtRowEnd:
        // If the cursor already waits at this row's end, the pieces are not written again;
        // otherwise the step is handled like Write.
        if (atRowEnd_ && at_ == step.position) break;
        [[fallthrough]];
      case ScreenStep::Kind::Write:
        // Pieces are written back to back with no moves between them, and step.position is where
        // the last of them leaves the cursor.
        moveTo(step.pieces.empty() ? step.position : step.pieces.front().at, bytes);
        for (const RowPiece& piece : step.pieces) {
          bytes += piece.bytes;
          // Blank cells written as spaces: the wide character after them wraps by itself.
          bytes.append(piece.blankAfter, ' ');
        }
        if (!step.pieces.empty()) {
          at_ = step.position;
          // fillsRow means the last write reached the row's last column, so the terminal waits
          // there and the next move must first call leaveRowEnd.
          atRowEnd_ = step.fillsRow;
        }
        break;
      case ScreenStep::Kind::Clear:
        // Clearing at a row's end would take the last character with it.
        if (atRowEnd_) leaveRowEnd(bytes);
        moveTo(step.position, bytes);
        bytes += "\x1b[J";
        break;
      case ScreenStep::Kind::MoveTo:
        moveTo(step.position, bytes);
        break;
      case ScreenStep::Kind::LineEnd:
        // From anywhere on the last row, or waiting at its end, CR LF leads to the row below.
        if (at_.row != step.position.row && !(atRowEnd_ && at_.row == step.position.row + 1)) {
          moveTo(step.position, bytes);
        }
        bytes += "\r\n";
        // CR LF always ends at column 0 of the row below.
        at_ = {step.position.row + 1, 0};
        atRowEnd_ = false;
        break;
    }
  }
  return bytes;
}

void VtScreenWriter::leaveRowEnd(std::string& bytes) {
  bytes += '\r';
  // While the cursor waits at a row's end, at_ already names the start of the row below. CR goes
  // back to the start of the row it is really on, which is one row up: after filling row 2, at_ is
  // {3,0}, and CR leaves it at {2,0}.
  at_ = {at_.row - 1, 0};
  atRowEnd_ = false;
}

void VtScreenWriter::moveTo(ScreenPosition target, std::string& bytes) {
  if (target == at_) return;
  // The cursor leaves the row's end first, so the relative moves below count from where it really
  // is.
  if (atRowEnd_) leaveRowEnd(bytes);
  if (target.row < at_.row) bytes += controlSequence(at_.row - target.row, 'A');
  // With output processing off in raw mode, LF moves straight down and keeps the column, so the
  // column is set separately below.
  if (target.row > at_.row) bytes.append(target.row - at_.row, '\n');
  if (target.column != at_.column) {
    if (target.column == 0) {
      bytes += '\r';
    } else if (target.column > at_.column) {
      bytes += controlSequence(target.column - at_.column, 'C');
    } else {
      bytes += controlSequence(at_.column - target.column, 'D');
    }
  }
  at_ = target;
}

// The prompt's first row is taken to be the buffer row the cursor is on now.
ConsoleScreenWriter::ConsoleScreenWriter(ConsoleScreen& screen)
    : screen_(screen), origin_(static_cast<long long>(screen.info().cursorRow)) {}

long long ConsoleScreenWriter::bufferRow(std::size_t row, const ConsoleScreen::Info& info) {
  long long buffer = origin_ + static_cast<long long>(row);
  const auto height = static_cast<long long>(info.height);
  // For example, with height 25, origin_ 23 and row 3, buffer is 26; the buffer scrolls by 2,
  // origin_ becomes 21 and the row is 24, the bottom one.
  if (buffer >= height) {
    screen_.scrollUp(static_cast<std::size_t>(buffer - height + 1));
    origin_ -= buffer - height + 1;
    buffer = height - 1;
  }
  return buffer;
}

long long ConsoleScreenWriter::bufferRowOf(std::size_t row) const {
  return origin_ + static_cast<long long>(row);
}

void ConsoleScreenWriter::render(const std::vector<ScreenStep>& steps) {
  for (const ScreenStep& step : steps) {
    const ConsoleScreen::Info info = screen_.info();
    switch (step.kind) {
      case ScreenStep::Kind::StartOver:
        // The cursor sits rowsAbove rows below the prompt's first row; the result may be negative
        // once that row has scrolled out.
        origin_ = static_cast<long long>(info.cursorRow) - static_cast<long long>(step.rowsAbove);
        break;
      case ScreenStep::Kind::Write:
        for (const RowPiece& piece : step.pieces) {
          const long long row = bufferRow(piece.at.row, screen_.info());
          if (row < 0) continue;  // scrolled out at the top
          const auto bufferRowIndex = static_cast<std::size_t>(row);
          screen_.writeAt(bufferRowIndex, piece.at.column, piece.bytes);
          // These cells sit at the row's right edge, where a wide character that wrapped left them
          // empty; a count larger than the width is skipped.
          if (piece.blankAfter > 0 && piece.blankAfter <= info.width) {
            screen_.blank(bufferRowIndex, info.width - piece.blankAfter, piece.blankAfter);
          }
        }
        break;
      case ScreenStep::Kind::Clear: {
        const long long firstRow = origin_ + static_cast<long long>(step.position.row);
        const auto height = static_cast<long long>(info.height);
        if (firstRow >= height) break;  // nothing of it is on the buffer
        const auto width = static_cast<long long>(info.width);
        // Cells are numbered across rows: with width 80, row 2 and column 5, the index is 165, and
        // blank gets back row 2 and column 5 from it. Clamping `from` to 0 drops the part above
        // the buffer.
        long long from = firstRow * width + static_cast<long long>(step.position.column);
        long long until = height * width;
        // screenEnd means the clear runs to the buffer's end; any other `until` is mapped through
        // origin_ the same way and caps the range.
        if (step.until != screenEnd) {
          until = std::min(until, (origin_ + static_cast<long long>(step.until.row)) * width +
                                      static_cast<long long>(step.until.column));
        }
        from = std::max(from, 0LL);
        if (until > from) {
          screen_.blank(static_cast<std::size_t>(from / width),
                        static_cast<std::size_t>(from % width),
                        static_cast<std::size_t>(until - from));
        }
        break;
      }
      case ScreenStep::Kind::MoveTo:
      case ScreenStep::Kind::HoldAtRowEnd: {
        const long long row = bufferRow(step.position.row, info);
        // A row that has scrolled out is clamped to the top row, and the column is kept within the
        // buffer's width.
        screen_.setCursor(static_cast<std::size_t>(std::max(row, 0LL)),
                          std::min(step.position.column, info.width - 1));
        break;
      }
      case ScreenStep::Kind::LineEnd: {
        // The row below the line; bufferRow scrolls the buffer when that row is past the bottom,
        // as CR LF would on the last row.
        const long long row = bufferRow(step.position.row + 1, info);
        screen_.setCursor(static_cast<std::size_t>(std::max(row, 0LL)), 0);
        break;
      }
    }
  }
}

}  // namespace lvltext
