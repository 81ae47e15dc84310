#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/character_width.h"
#include "console/screen_writers.h"
#include "tests/terminal_screen.h"

namespace lvltext {
namespace {

using testing::TerminalScreen;
using testing::testCharacterColumns;
using testing::utf8Characters;
using Kind = Key::Kind;

const std::string wide = "\xE4\xB8\xAD";       // U+4E2D, two columns
const std::string fullwidth = "\xEF\xBC\xA1";  // U+FF21, two columns
const std::string acute = "\xCC\x81";          // U+0301, combining
const std::string eAcute = "\xC3\xA9";         // U+00E9, one column, two bytes

Key text(std::string_view bytes) {
  return Key::character(bytes);
}
Key key(Kind kind) {
  return Key::of(kind);
}

/// The line as a user expects it after each key, worked out on its characters alone: the
/// reference the editor's line and cursor are checked against.
struct ExpectedLine {
  std::vector<std::string> characters;
  std::size_t cursor = 0;  // in characters

  void apply(const Key& k, std::size_t tabSpaces) {
    switch (k.kind) {
      case Kind::Character:
        characters.insert(characters.begin() + static_cast<std::ptrdiff_t>(cursor++), k.text);
        break;
      case Kind::Tab:
        for (std::size_t i = 0; i < tabSpaces; ++i) apply(text(" "), 0);
        break;
      case Kind::Backspace:
        if (cursor > 0)
          characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(--cursor));
        break;
      case Kind::Delete:
        if (cursor < characters.size()) {
          characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(cursor));
        }
        break;
      case Kind::Left:
        if (cursor > 0) --cursor;
        break;
      case Kind::Right:
        if (cursor < characters.size()) ++cursor;
        break;
      case Kind::Home:
        cursor = 0;
        break;
      case Kind::End:
        cursor = characters.size();
        break;
      case Kind::Escape:
        characters.clear();
        cursor = 0;
        break;
      case Kind::Enter:
        break;
    }
  }
  std::string bytes() const {
    std::string all;
    for (const std::string& c : characters) all += c;
    return all;
  }
  std::size_t cursorBytes() const {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < cursor; ++i) offset += characters[i].size();
    return offset;
  }
};

/// Where a terminal puts "? " and the line `width` columns wide: the rows' texts and the place
/// of the character at `cursor` (or after the last one).
struct ExpectedScreen {
  std::vector<std::string> rows{""};
  ScreenPosition cursor;

  ExpectedScreen(const ExpectedLine& line, std::size_t width) {
    std::vector<std::string> all{"?", " "};
    all.insert(all.end(), line.characters.begin(), line.characters.end());
    std::size_t column = 0;
    for (std::size_t i = 0; i <= all.size(); ++i) {
      if (i == all.size()) {
        if (i == line.cursor + 2)
          cursor = column >= width ? ScreenPosition{rows.size(), 0}
                                   : ScreenPosition{rows.size() - 1, column};
        break;
      }
      const unsigned columns = testCharacterColumns(all[i]);
      if (columns > 0 && column + columns > width) {
        rows.emplace_back();
        column = 0;
      }
      if (i == line.cursor + 2) cursor = {rows.size() - 1, column};
      rows.back() += all[i];
      column += columns;
    }
    // Rows end without trailing blanks, as the screen model gives them.
    for (std::string& row : rows) {
      while (!row.empty() && row.back() == ' ') row.pop_back();
    }
  }
};

/// Spaces that Tab inserts at the cursor of `line`.
std::size_t tabSpaces(const ExpectedLine& line, std::size_t width) {
  const std::size_t column = ExpectedScreen(line, width).cursor.column;
  const std::size_t spaces = 8 - column % 8;
  return column + spaces > width ? (width > column ? width - column : 1) : spaces;
}

/// The editor drawn on a model terminal through VT bytes and on a model console through its own
/// calls, both below one row of earlier output; after every key both must show exactly the
/// prompt and the line, with the cursor in its place.
class Harness {
 public:
  explicit Harness(std::size_t width, std::size_t height = 8)
      : width_(width), terminal_(width, height), console_(width, height), consoleWriter_(init()) {
    show(editor_.begin(width));
    check("begin");
  }

  std::string press(const Key& k) {
    expected_.apply(k, tabSpaces(expected_, width_));
    return show(editor_.apply(k, width_));
  }

  void check(const std::string& what) {
    EXPECT_EQ(editor_.line(), expected_.bytes()) << what;
    EXPECT_EQ(editor_.cursor(), expected_.cursorBytes()) << what;
    const ExpectedScreen screen(expected_, width_);
    for (const TerminalScreen* shown : {&terminal_, &console_}) {
      const char* kind = shown == &terminal_ ? "terminal" : "console";
      const std::size_t scrolled = shown->scrolledRows();
      std::vector<std::string> rows = shown->rows();
      std::vector<std::string> wanted{"earlier"};
      wanted.insert(wanted.end(), screen.rows.begin(), screen.rows.end());
      wanted.erase(wanted.begin(),
                   wanted.begin() + static_cast<std::ptrdiff_t>(std::min(scrolled, wanted.size())));
      wanted.resize(rows.size());
      EXPECT_EQ(rows, wanted) << what << " on the " << kind;
      const ScreenPosition cursor{screen.cursor.row + 1 - scrolled, screen.cursor.column};
      EXPECT_EQ(shown->cursor(), cursor) << what << " on the " << kind << " at "
                                         << shown->cursor().row << "," << shown->cursor().column;
    }
  }

  LineEditor& editor() { return editor_; }

 private:
  TerminalScreen& init() {
    terminal_.apply("earlier\r\n");
    console_.apply("earlier\r\n");
    return console_;
  }

  std::string show(const std::vector<ScreenStep>& steps) {
    const std::string bytes = vt_.render(steps);
    terminal_.apply(bytes);
    consoleWriter_.render(steps);
    return bytes;
  }

  std::size_t width_;
  LineEditor editor_{"? "};
  ExpectedLine expected_;
  TerminalScreen terminal_;
  TerminalScreen console_;
  VtScreenWriter vt_;
  ConsoleScreenWriter consoleWriter_;
};

std::string repeated(std::size_t count, const std::string& unit) {
  std::string result;
  for (std::size_t i = 0; i < count; ++i) result += unit;
  return result;
}

// Every editing key, at the start, the middle and the end of lines that are empty, one
// character, shorter than a row, exactly a row, several rows, and with wide characters where
// rows end, at three widths: the screen always shows the prompt and the line and nothing else.
TEST(LineEditorTest, EveryKeyAnywhereLeavesTheScreenShowingPromptAndLine) {
  const Key keys[] = {text("x"),         text(wide),      text(eAcute),      key(Kind::Backspace),
                      key(Kind::Delete), key(Kind::Left), key(Kind::Right),  key(Kind::Home),
                      key(Kind::End),    key(Kind::Tab),  key(Kind::Escape), key(Kind::Enter)};
  for (const std::size_t width : {10u, 40u, 80u}) {
    const std::string lines[] = {
        "",
        "a",
        "short",
        std::string(width - 2, 'r'),               // fills the first row exactly
        std::string(width - 1, 'o'),               // one past the first row
        std::string(width - 2, 'g') + wide + "t",  // one less and a wide one no longer fits
        std::string(width * 5 / 2, 'm'),           // several rows
        std::string(width - 3, 'w') + wide + wide + "tail",  // a wide character at a row end
        repeated(width, fullwidth),                          // rows of wide characters only
        "caf" + eAcute + " " + repeated(width / 2, wide),
    };
    for (const std::string& line : lines) {
      const std::size_t length = utf8Characters(line).size();
      for (const std::size_t place : {std::size_t{0}, length / 2, length}) {
        for (const Key& k : keys) {
          // At width 10 the longest lines reach the bottom row: the screen scrolls.
          Harness harness(width, width == 10 ? 4 : 8);
          const std::string what = "width " + std::to_string(width) + ", line of " +
                                   std::to_string(length) + ", cursor at " + std::to_string(place) +
                                   ", key " + std::to_string(static_cast<int>(k.kind)) + " " +
                                   k.text;
          for (const std::string& c : utf8Characters(line)) harness.press(text(c));
          harness.press(key(Kind::Home));
          for (std::size_t i = 0; i < place; ++i) harness.press(key(Kind::Right));
          harness.check(what + " (before)");
          harness.press(k);
          harness.check(what);
          // The same key again, then typing, goes on from the new state.
          harness.press(k);
          harness.press(text("z"));
          harness.check(what + " (again, then typing)");
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

// Typing at the end of the line writes just the typed bytes, also where a row fills and the
// next character wraps; the screen stays right.
TEST(LineEditorTest, TypingAtTheEndWritesOnlyTheTypedBytes) {
  Harness harness(10);
  for (const std::string& c : utf8Characters("abcdefgh" + wide + "ij" + eAcute + "kl")) {
    EXPECT_EQ(harness.press(text(c)), c);
  }
  harness.check("typed");
}

// Left, Right, Home and End cross rows; a resized screen is followed from the next key on; and
// the whole line is drawn again after the program continued.
TEST(LineEditorTest, MovesAcrossRowsFollowsResizesAndRedraws) {
  LineEditor editor("? ");
  VtScreenWriter vt;
  TerminalScreen screen(10, 6);
  screen.apply(vt.render(editor.begin(10)));
  for (const std::string& c : utf8Characters("abcdefghijklmnopq")) {
    screen.apply(vt.render(editor.apply(text(c), 10)));
  }
  EXPECT_EQ(screen.rows()[0], "? abcdefgh");
  EXPECT_EQ(screen.rows()[1], "ijklmnopq");
  for (int i = 0; i < 10; ++i) screen.apply(vt.render(editor.apply(key(Kind::Left), 10)));
  EXPECT_EQ(screen.cursor(), (ScreenPosition{0, 9}));
  screen.apply(vt.render(editor.apply(key(Kind::Right), 10)));
  EXPECT_EQ(screen.cursor(), (ScreenPosition{1, 0}));
  screen.apply(vt.render(editor.apply(key(Kind::Home), 10)));
  EXPECT_EQ(screen.cursor(), (ScreenPosition{0, 2}));
  screen.apply(vt.render(editor.apply(key(Kind::End), 10)));
  EXPECT_EQ(screen.cursor(), (ScreenPosition{1, 9}));

  // Wider now: the line fits one row, and the terminal has reflowed it there.
  TerminalScreen wider(40, 6);
  wider.apply("? abcdefghijklmnopq");
  wider.apply(vt.render(editor.apply(text("r"), 40)));
  EXPECT_EQ(wider.rows()[0], "? abcdefghijklmnopqr");
  EXPECT_EQ(wider.rows()[1], "");
  EXPECT_EQ(wider.cursor(), (ScreenPosition{0, 20}));

  TerminalScreen disturbed(40, 6);
  disturbed.apply("[1]+ Stopped\r\n$ fg\r\nlvltext6\r\n");
  disturbed.apply(vt.render(editor.redraw(40)));
  EXPECT_EQ(disturbed.rows()[3], "? abcdefghijklmnopqr");
  EXPECT_EQ(disturbed.cursor(), (ScreenPosition{3, 20}));
}

// A combining mark stays with its character: the cursor never rests between them, and
// Backspace and Delete take both.
TEST(LineEditorTest, CombiningMarksGoWithTheirCharacter) {
  LineEditor editor("? ");
  editor.begin(80);
  for (const std::string& c : {std::string("e"), acute, std::string("x")}) {
    editor.apply(text(c), 80);
  }
  editor.apply(key(Kind::Left), 80);
  editor.apply(key(Kind::Left), 80);
  EXPECT_EQ(editor.cursor(), 0u);
  editor.apply(key(Kind::Right), 80);
  EXPECT_EQ(editor.cursor(), 3u);
  editor.apply(key(Kind::Backspace), 80);
  EXPECT_EQ(editor.line(), "x");
  editor.apply(key(Kind::Escape), 80);
  for (const std::string& c : {std::string("e"), acute}) editor.apply(text(c), 80);
  editor.apply(key(Kind::Home), 80);
  editor.apply(key(Kind::Delete), 80);
  EXPECT_EQ(editor.line(), "");
}

TEST(CharacterWidthTest, WideNarrowAndCombining) {
  const std::pair<std::string, unsigned> cases[] = {
      {"a", 1},
      {eAcute, 1},
      {wide, 2},
      {fullwidth, 2},
      {acute, 0},
      {"\xEA\xB0\x80", 2},      // Hangul syllable
      {"\xF0\x9F\x98\x80", 2},  // emoji
      {"\xE2\x82\xAC", 1},      // euro sign
      {"\xFF", 1},              // not UTF-8: one column
      {"\xC0\xAF", 1},          // overlong: not a character, one column
  };
  for (const auto& [bytes, columns] : cases) EXPECT_EQ(Key::character(bytes).columns, columns);
  EXPECT_EQ(Key::character("\x82", U'\u00E9').columns, 1u);  // code page bytes, width by character
  EXPECT_EQ(Key::character("\x92\x86", U'\u4E2D').columns, 2u);
}

// The first and last character of ranges of the width table, and those just outside them.
TEST(CharacterWidthTest, TheEndsOfTheTablesRanges) {
  const std::pair<char32_t, unsigned> cases[] = {
      {0x10FF, 1},  {0x1100, 2},  {0x115F, 2},  {0x1160, 1},  {0x2E7F, 1},  {0x2E80, 2},
      {0x303E, 2},  {0x303F, 1},  {0x4DBF, 2},  {0x9FFF, 2},  {0xA4CF, 2},  {0xA4D0, 1},
      {0xABFF, 1},  {0xAC00, 2},  {0xD7A3, 2},  {0xD7A4, 1},  {0xF8FF, 1},  {0xF900, 2},
      {0xFAFF, 2},  {0xFB00, 1},  {0xFEFF, 0},  {0xFF00, 2},  {0xFF60, 2},  {0xFF61, 1},
      {0xFFDF, 1},  {0xFFE0, 2},  {0xFFE6, 2},  {0xFFE7, 1},  {0x1F2FF, 1}, {0x1F300, 2},
      {0x1F64F, 2}, {0x1F650, 1}, {0x1FFFF, 1}, {0x20000, 2}, {0x2FFFD, 2}, {0x2FFFE, 1},
      {0x0300, 0},  {0x036F, 0},  {0x0370, 1},  {0x02FF, 1},  {0x200A, 1},  {0x200B, 0},
      {0x200F, 0},  {0x2010, 1},
  };
  for (const auto& [codePoint, columns] : cases) {
    EXPECT_EQ(characterWidth(codePoint), columns) << std::hex << static_cast<unsigned>(codePoint);
  }
}

}  // namespace
}  // namespace lvltext
