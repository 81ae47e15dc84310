#include "console/vt_key_decoder.h"

#include <gtest/gtest.h>

namespace lvltext {
namespace {

using Kind = Key::Kind;
using Keys = std::vector<Key>;

Keys decode(std::string_view bytes, bool pauseAtEnd = true) {
  VtKeyDecoder decoder;
  Keys keys;
  for (const char byte : bytes) decoder.feed(byte, keys);
  if (pauseAtEnd && decoder.waitingForMore()) decoder.timeout(keys);
  return keys;
}

TEST(VtKeyDecoderTest, TurnsTerminalBytesIntoKeys) {
  const Key left = Key::of(Kind::Left), right = Key::of(Kind::Right), home = Key::of(Kind::Home),
            end = Key::of(Kind::End);
  struct Case {
    std::string_view bytes;
    Keys keys;
  };
  const Case cases[] = {
      {"a ~", {Key::character("a"), Key::character(" "), Key::character("~")}},
      {"\r", {Key::of(Kind::Enter)}},
      {"\n", {Key::of(Kind::Enter)}},
      {"\x7f\x08", {Key::of(Kind::Backspace), Key::of(Kind::Backspace)}},
      {"\t", {Key::of(Kind::Tab)}},
      {"\x1b[D\x1b[C\x1b[H\x1b[F", {left, right, home, end}},
      {"\x1bOD\x1bOC\x1bOH\x1bOF", {left, right, home, end}},
      {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~\x1b[3~", {home, home, end, end, Key::of(Kind::Delete)}},
      {"\x1b[1;5D\x1b[3;2~", {left, Key::of(Kind::Delete)}},
      {"\x1b", {Key::of(Kind::Escape)}},
      {"\x1b\x1b", {Key::of(Kind::Escape), Key::of(Kind::Escape)}},
      // Ignored: control keys (Ctrl+Z, Ctrl+D, NUL), up and down, Insert, F1, F5, Alt+x.
      {"\x1a\x04", {}},
      {std::string_view("\0", 1), {}},
      {"\x1b[A\x1b[B\x1b[2~\x1bOP\x1b[15~\x1bx", {}},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       {Key::character("\xC3\xA9"), Key::character("\xE2\x82\xAC"),
        Key::character("\xF0\x9F\x98\x80")}},
      {"\xC3"
       "a",
       {Key::character("\xC3"), Key::character("a")}},
      {"\xFF", {Key::character("\xFF")}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

TEST(VtKeyDecoderTest, WaitsForMoreOnlyAfterAnEscape) {
  VtKeyDecoder decoder;
  Keys keys;
  decoder.feed('\x1b', keys);
  EXPECT_TRUE(decoder.waitingForMore());
  decoder.feed('[', keys);
  EXPECT_TRUE(decoder.waitingForMore());
  decoder.feed('D', keys);
  EXPECT_FALSE(decoder.waitingForMore());
  EXPECT_EQ(keys, Keys({Key::of(Kind::Left)}));
  // A sequence cut short by the pause is dropped, not typed.
  EXPECT_EQ(decode("\x1b[1"), Keys());
}

Key cell(char byte) {
  return {Kind::Character, std::string(1, byte), 1};
}

// In a UTF-8 locale a byte that starts a sequence waits briefly for the rest; a sequence that
// is cut off (by the pause or by a byte that cannot continue it) or malformed is shown as
// terminals show it, a cell for each byte. In a single-byte locale every byte is a character.
TEST(VtKeyDecoderTest, FollowsTheLocalesCharacterSet) {
  struct Case {
    CharacterSet set;
    std::string_view bytes;
    Keys keys;
  };
  const Case cases[] = {
      {CharacterSet::Utf8, "\xC3", {cell('\xC3')}},
      {CharacterSet::Utf8, "\xE4\xB8", {cell('\xE4'), cell('\xB8')}},
      {CharacterSet::Utf8, "\xE4\xB8x", {cell('\xE4'), cell('\xB8'), Key::character("x")}},
      {CharacterSet::Utf8, "\xE0\x80\x80", {cell('\xE0'), cell('\x80'), cell('\x80')}},  // overlong
      {CharacterSet::Utf8,
       "\xED\xA0\x80",
       {cell('\xED'), cell('\xA0'), cell('\x80')}},  // surrogate
      {CharacterSet::Utf8, "\x80\xFF", {cell('\x80'), cell('\xFF')}},
      {CharacterSet::Utf8, "\xE4\xB8\xAD", {{Kind::Character, "\xE4\xB8\xAD", 2}}},
      {CharacterSet::SingleByte, "\xE9", {cell('\xE9')}},
      {CharacterSet::SingleByte, "\xE4\xB8\xAD", {cell('\xE4'), cell('\xB8'), cell('\xAD')}},
      {CharacterSet::SingleByte,
       "a\x7f\x1b[D",
       {cell('a'), Key::of(Kind::Backspace), Key::of(Kind::Left)}},
  };
  for (const Case& c : cases) {
    VtKeyDecoder decoder(c.set);
    Keys keys;
    for (const char byte : c.bytes) decoder.feed(byte, keys);
    if (decoder.waitingForMore()) decoder.timeout(keys);
    EXPECT_FALSE(decoder.waitingForMore());
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bytes);
  }
  // The lead byte alone is waited for, briefly: it is not yet a character.
  VtKeyDecoder decoder;
  Keys keys;
  decoder.feed('\xC3', keys);
  EXPECT_TRUE(decoder.waitingForMore());
  EXPECT_EQ(keys, Keys());
}

// A cursor position report is no key; it is kept, counted from 0, for whoever asked.
TEST(VtKeyDecoderTest, KeepsACursorPositionReportApart) {
  VtKeyDecoder decoder;
  Keys keys;
  for (const char byte : std::string_view("a\x1b[12;40Rb")) decoder.feed(byte, keys);
  EXPECT_EQ(keys, Keys({Key::character("a"), Key::character("b")}));
  EXPECT_EQ(decoder.takeCursorReport(), (ScreenPosition{11, 39}));
  EXPECT_EQ(decoder.takeCursorReport(), std::nullopt);
}

}  // namespace
}  // namespace lvltext
