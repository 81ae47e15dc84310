#pragma once

// A small model of a terminal screen for tests: a grid of cells with the wrapping rules of
// terminals, driven by the bytes a program writes (text, CR, LF, BS and the CSI sequences A, B,
// C, D, J and K), or by the calls of a console without VT sequences. It answers a cursor
// position request (CSI 6 n) and takes a resize in either of the two ways terminals do.
#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_writers.h"

namespace lvltext {

inline void PrintTo(const ScreenPosition& position, std::ostream* out) {
  *out << "(row " << position.row << ", column " << position.column << ")";
}

}  // namespace lvltext

namespace lvltext::testing {

/// The columns a character takes, for the characters tests use: the CJK ideographs and the
/// fullwidth forms take two, combining diacritical marks none, everything else one.
inline unsigned testCharacterColumns(std::string_view utf8) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (utf8.size() == 3) {
    const char32_t codePoint =
        ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    if ((codePoint >= 0x4E00 && codePoint <= 0x9FFF) ||
        (codePoint >= 0xFF01 && codePoint <= 0xFF60)) {
      return 2;
    }
  }
  if (utf8.size() == 2) {
    const char32_t codePoint = ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    if (codePoint >= 0x0300 && codePoint <= 0x036F) return 0;
  }
  return 1;
}

/// Splits UTF-8 text into its characters.
inline std::vector<std::string> utf8Characters(std::string_view text) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    while (i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    characters.emplace_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

class TerminalScreen final : public ConsoleScreen {
 public:
  /// How a resize changes the rows already on the screen.
  enum class Resizing {
    /// Rows that a long line wrapped into are joined and wrapped again at the new width; the
    /// cursor stays at its place in its line (as tmux, screen, VTE and kitty do). A cursor that
    /// comes to stand after the last column of a row waits there for the next character, and a
    /// cursor position report tells the column past the row's end, as tmux tells it.
    Rewraps,
    /// Each row stays where it is, cut at the new width or blank past its old end; the cursor
    /// stays in its row (as xterm and st do, and urxvt while it has no scrollback). A cursor
    /// waiting at a row's end stays on that row's last character, or on the new last column,
    /// and still waits: the next character goes to the next row.
    Cuts,
    /// Rows are rewrapped as with `Rewraps`, but the cursor goes to the first row of its line
    /// and keeps its column, cut at the new width, still waiting if it waited at a row's end (as
    /// urxvt does once it has scrollback): it tells the column a terminal that cuts would.
    RewrapsCursorToLineTop,
  };

  TerminalScreen(std::size_t width, std::size_t height, Resizing resizing = Resizing::Rewraps,
                 bool singleByte = false)
      : width_(width),
        height_(height),
        resizing_(resizing),
        singleByte_(singleByte),
        cells_(height, std::vector<std::string>(width)),
        wrapped_(height, false) {}

  /// Applies what a program wrote to the terminal. A sequence or character cut off at the end
  /// is kept for the next call.
  void apply(std::string_view more) {
    carried_ += more;
    const std::string all = std::move(carried_);
    carried_.clear();
    const std::string_view bytes = all;
    for (std::size_t i = 0; i < bytes.size();) {
      const char c = bytes[i];
      if (c == '\r') {
        column_ = 0;
        pending_ = false;
        ++i;
      } else if (c == '\n') {
        lineFeed();
        ++i;
      } else if (c == '\b') {
        if (column_ > 0) --column_;
        pending_ = false;
        ++i;
      } else if (c == '\x1b' && (i + 1 == bytes.size() || bytes[i + 1] == '[')) {
        std::size_t end = i + 2;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
        if (end >= bytes.size()) {
          carried_ = bytes.substr(i);
          return;
        }
        const std::string digits(bytes.substr(i + 2, end - i - 2));
        const std::size_t count = digits.empty() ? 1 : std::stoul(digits);
        controlSequence(end < bytes.size() ? bytes[end] : '\0', count);
        i = end + 1;
      } else {
        const std::size_t length = singleByte_ ? 1 : utf8Length(bytes[i]);
        if (i + length > bytes.size()) {
          carried_ = bytes.substr(i);
          return;
        }
        put(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }

  /// What the terminal answered since the last call (cursor position reports).
  std::string takeAnswers() {
    std::string answers;
    answers.swap(answers_);
    return answers;
  }

  /// The terminal becomes `width` columns wide.
  void resize(std::size_t width) {
    if (resizing_ == Resizing::Cuts) {
      for (auto& row : cells_) {
        row.resize(width);
        // A wide character cut in half is gone.
        if (!row.empty() && row.back().empty() == false && width < width_ &&
            testCharacterColumns(row.back()) == 2) {
          row.back() = {};
        }
      }
      wrapped_.assign(height_, false);
      width_ = width;
      column_ = std::min(column_, width_ - 1);
      return;
    }
    // Join each line's rows, keep where the cursor is in its line, and wrap again.
    std::vector<std::vector<std::string>> lines;
    std::size_t cursorLine = 0;
    std::size_t cursorOffset = 0;
    for (std::size_t r = 0; r < height_; ++r) {
      const bool continues = r > 0 && wrapped_[r - 1];
      if (!continues) lines.emplace_back();
      std::vector<std::string>& line = lines.back();
      if (r == row_) {
        cursorLine = lines.size() - 1;
        cursorOffset = line.size() + (pending_ ? width_ : column_);
      }
      std::size_t used = width_;
      while (used > 0 && cells_[r][used - 1].empty()) --used;
      if (wrapped_[r]) {
        used = width_;
        while (used > 0 && cells_[r][used - 1].empty()) --used;  // a wide character's gap
      }
      line.insert(line.end(), cells_[r].begin(), cells_[r].begin() + static_cast<long>(used));
      if (r == row_ && cursorOffset > line.size()) {
        line.resize(cursorOffset);
      }
    }
    // Rows that held nothing at the bottom are not lines of their own.
    while (lines.size() > 1 && lines.back().empty() && lines.size() - 1 > cursorLine) {
      lines.pop_back();
    }
    width_ = width;
    cells_.clear();
    wrapped_.clear();
    std::size_t newRow = 0;
    std::size_t newColumn = 0;
    bool newPending = false;
    std::size_t cursorLineTop = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      cells_.emplace_back(width_);
      wrapped_.push_back(false);
      if (l == cursorLine) cursorLineTop = cells_.size() - 1;
      std::size_t column = 0;
      const auto placeCursor = [&] {
        newRow = cells_.size() - 1;
        newColumn = column;
      };
      for (std::size_t k = 0; k < lines[l].size(); ++k) {
        const std::string& cell = lines[l][k];
        if (cell == continuation) continue;
        const std::size_t columns = cell.empty() ? 1 : testCharacterColumns(cell);
        if (column + columns > width_) {
          wrapped_.back() = true;
          cells_.emplace_back(width_);
          wrapped_.push_back(false);
          column = 0;
        }
        if (l == cursorLine && k == cursorOffset) placeCursor();
        cells_.back()[column] = cell;
        if (columns == 2) cells_.back()[column + 1] = continuation;
        column += columns;
      }
      if (l == cursorLine && cursorOffset >= lines[l].size()) {
        placeCursor();
        if (column >= width_) {
          // After the row's last column: the cursor waits on it.
          newColumn = width_ - 1;
          newPending = true;
        }
      }
    }
    if (resizing_ == Resizing::RewrapsCursorToLineTop) {
      newRow = cursorLineTop;
      newColumn = std::min(column_, width_ - 1);
      newPending = pending_;
    }
    while (cells_.size() > height_) {
      cells_.erase(cells_.begin());
      wrapped_.erase(wrapped_.begin());
      ++scrolled_;
      newRow = newRow > 0 ? newRow - 1 : 0;
    }
    while (cells_.size() < height_) {
      cells_.emplace_back(width_);
      wrapped_.push_back(false);
    }
    row_ = newRow;
    column_ = newColumn;
    pending_ = newPending;
  }

  /// The rows as text, each without its trailing blanks; a wide character's second cell adds
  /// nothing.
  std::vector<std::string> rows() const {
    std::vector<std::string> texts;
    for (const auto& row : cells_) {
      std::string text;
      std::size_t blanks = 0;
      for (const std::string& cell : row) {
        if (cell.empty() || cell == " ") {
          ++blanks;
        } else if (cell != continuation) {
          text.append(blanks, ' ');
          blanks = 0;
          text += cell;
        }
      }
      texts.push_back(text);
    }
    return texts;
  }

  /// Where the next character would go: after the last column of a row, the next row's start.
  ScreenPosition cursor() const {
    return pending_ ? ScreenPosition{row_ + 1, 0} : ScreenPosition{row_, column_};
  }
  std::size_t scrolledRows() const { return scrolled_; }
  /// The column (from 0) a cursor position report tells.
  std::size_t toldColumn() const {
    return pending_ && resizing_ == Resizing::Rewraps ? width_ : column_;
  }

  // ConsoleScreen: a console buffer of the same size.
  Info info() override { return {width_, height_, row_, column_}; }
  void setCursor(std::size_t row, std::size_t column) override {
    row_ = row;
    column_ = column;
    pending_ = false;
  }
  void writeAt(std::size_t row, std::size_t column, std::string_view bytes) override {
    for (const std::string& character : utf8Characters(bytes)) {
      const unsigned columns = testCharacterColumns(character);
      if (columns == 0) {
        if (column > 0) cells_[row][column - 1] += character;
        continue;
      }
      if (row >= height_ || column + columns > width_) return;
      cells_[row][column] = character;
      if (columns == 2) cells_[row][column + 1] = continuation;
      column += columns;
    }
  }
  void blank(std::size_t row, std::size_t column, std::size_t count) override {
    for (; count > 0 && row < height_; --count) {
      cells_[row][column] = {};
      if (++column == width_) {
        column = 0;
        ++row;
      }
    }
  }
  void scrollUp(std::size_t rows) override {
    for (std::size_t i = 0; i < rows; ++i) scroll();
    row_ = row_ >= rows ? row_ - rows : 0;
  }

 private:
  static constexpr const char* continuation = "\x01";

  static std::size_t utf8Length(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    if (byte >= 0xC2 && byte <= 0xDF) return 2;
    if (byte >= 0xE0 && byte <= 0xEF) return 3;
    if (byte >= 0xF0 && byte <= 0xF4) return 4;
    return 1;
  }

  void scroll() {
    cells_.erase(cells_.begin());
    cells_.emplace_back(width_);
    wrapped_.erase(wrapped_.begin());
    wrapped_.push_back(false);
    ++scrolled_;
  }

  void lineFeed() {
    pending_ = false;
    if (row_ + 1 == height_) {
      scroll();
    } else {
      ++row_;
    }
  }

  void put(const std::string& character) {
    const unsigned columns = testCharacterColumns(character);
    if (columns == 0) {
      // A combining mark joins the character before the cursor.
      const std::size_t at = pending_ ? column_ : column_ - (column_ > 0 ? 1 : 0);
      cells_[row_][at] += character;
      return;
    }
    if (pending_ || column_ + columns > width_) {
      wrapped_[row_] = true;
      column_ = 0;
      lineFeed();
    }
    cells_[row_][column_] = character;
    if (columns == 2) cells_[row_][column_ + 1] = continuation;
    column_ += columns;
    if (column_ >= width_) {
      column_ = width_ - 1;
      pending_ = true;
    }
  }

  void controlSequence(char final, std::size_t count) {
    switch (final) {
      case 'A':
        row_ -= std::min(row_, count);
        break;
      case 'B':
        row_ = std::min(height_ - 1, row_ + count);
        break;
      case 'C':
        column_ = std::min(width_ - 1, column_ + count);
        break;
      case 'D':
        column_ -= std::min(column_, count);
        break;
      case 'K':
        for (std::size_t c = column_; c < width_; ++c) cells_[row_][c] = {};
        break;
      case 'J':
        for (std::size_t c = column_; c < width_; ++c) cells_[row_][c] = {};
        for (std::size_t r = row_ + 1; r < height_; ++r) cells_[r].assign(width_, {});
        for (std::size_t r = row_; r < height_; ++r) wrapped_[r] = false;
        break;
      case 'n':
        // A report leaves a cursor waiting at a row's end waiting.
        if (count == 6) {
          answers_ +=
              "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(toldColumn() + 1) + "R";
        }
        return;
      default:
        break;
    }
    pending_ = false;
  }

  std::size_t width_;
  std::size_t height_;
  Resizing resizing_;
  bool singleByte_;
  std::vector<std::vector<std::string>> cells_;
  /// Per row: the text goes on in the next row because it wrapped there.
  std::vector<bool> wrapped_;
  std::string carried_;
  std::string answers_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  bool pending_ = false;
  std::size_t scrolled_ = 0;
};

/// How a test names a way of taking a resize.
inline std::string describe(TerminalScreen::Resizing resizing) {
  switch (resizing) {
    case TerminalScreen::Resizing::Rewraps:
      return "rewrapped";
    case TerminalScreen::Resizing::Cuts:
      return "cut";
    case TerminalScreen::Resizing::RewrapsCursorToLineTop:
      return "rewrapped, cursor to its line's first row";
  }
  return {};
}

}  // namespace lvltext::testing
