#pragma once

// A small model of a terminal screen for tests: a grid of cells with the wrapping rules of
// terminals, driven by the bytes a program writes (text, CR, LF, BS and the CSI sequences A, B,
// C, D, J and K), or by the calls of a console without VT sequences.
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
  TerminalScreen(std::size_t width, std::size_t height)
      : width_(width), height_(height), cells_(height, std::vector<std::string>(width)) {}

  /// Applies what a program wrote to the terminal.
  void apply(std::string_view bytes) {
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
      } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
        const std::string digits(bytes.substr(i + 2, end - i - 2));
        const std::size_t count = digits.empty() ? 1 : std::stoul(digits);
        controlSequence(end < bytes.size() ? bytes[end] : '\0', count);
        i = end + 1;
      } else {
        std::size_t length = 1;
        while (i + length < bytes.size() &&
               (static_cast<unsigned char>(bytes[i + length]) & 0xC0) == 0x80) {
          ++length;
        }
        put(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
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

  void scroll() {
    cells_.erase(cells_.begin());
    cells_.emplace_back(width_);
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
        break;
      default:
        break;
    }
    pending_ = false;
  }

  std::size_t width_;
  std::size_t height_;
  std::vector<std::vector<std::string>> cells_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  bool pending_ = false;
  std::size_t scrolled_ = 0;
};

}  // namespace lvltext::testing
