/*
 * Checks splitScriptLines and visitScriptDirectives against small scripts: the bytes and addresses
 * each value form gives, values carried over later lines, lines that join back to the script byte
 * for byte, the fault and place told for each malformed "%patch", stray lines, spans and the
 * callback reading. Each test builds a script string, reads it and compares directives, lines or
 * faults with expected values. Written and writtenBy cut a PatchWrite down to address, bytes, kind
 * and column, so one-line cases need not repeat the line number. PrintTo lets gtest show a
 * mismatching Written readably.
 */
#include "generator/script_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lvltext {
namespace {

/// A write as the tests give it: address, bytes and the column of its value on line 1.
struct Written {
  std::uint64_t address;
  std::string bytes;
  ValueKind kind;
  std::size_t column;
};

// Drops each write's line, which every case of the first test shares as 1.
std::vector<Written> writtenBy(const ScriptDirective& directive) {
  std::vector<Written> written;
  for (const PatchWrite& write : directive.writes) {
    written.push_back({write.address, write.bytes, write.kind, write.column});
  }
  return written;
}

// Found by gtest through argument-dependent lookup, as Written has no defaulted comparison of its
// own.
bool operator==(const Written& a, const Written& b) {
  return a.address == b.address && a.bytes == b.bytes && a.kind == b.kind && a.column == b.column;
}

// The mask turns a negative char into its byte value, so 0xAB prints as ab in hex and not as a
// sign-extended number.
void PrintTo(const Written& w, std::ostream* out) {
  *out << std::hex << w.address << ":";
  for (const char c : w.bytes) *out << " " << (static_cast<unsigned>(c) & 0xFF);
  *out << std::dec << " kind " << static_cast<int>(w.kind) << " col " << w.column;
}

// Every form of value a "%patch" line takes, with the bytes it writes and where they go.
TEST(ScriptLinesTest, EachFormWritesItsBytes) {
  using enum ValueKind;
  struct Case {
    std::string line;
    std::vector<Written> writes;
  };
  // Worked example: "Hi" at column 15 writes two bytes at 0x1EF40, so $0A lands at 0x1EF42 and $00
  // at 0x1EF43; $1E000F40RL gives the offset 0F40 low byte first, then the segment 1E00: 40 0F 00
  // 1E.
  const std::vector<Case> cases = {
      {"%patch $1EF40 \"Hi\" $0A $00",
       {{0x1EF40, "Hi", Quoted, 15},
        {0x1EF42, "\x0A", Byte, 20},
        {0x1EF43, std::string(1, '\0'), Byte, 24}}},
      {"%patch $32516 $1E000F40RL",
       {{0x32516, std::string("\x40\x0F\x00\x1E", 4), FarPointer, 15}}},
      {"%patch $32516 $1e000f40rl",
       {{0x32516, std::string("\x40\x0F\x00\x1E", 4), FarPointer, 15}}},
      {"%patch $4A10 $0010W", {{0x4A10, std::string("\x10\x00", 2), Word, 14}}},
      {"%patch $4A10 $00ABw $01",
       {{0x4A10, std::string("\xAB\x00", 2), Word, 14}, {0x4A12, "\x01", Byte, 21}}},
      {"%patch $4A10 $12345678L", {{0x4A10, "\x78\x56\x34\x12", Long, 14}}},
      {"%patch $4A10 $00000001l", {{0x4A10, std::string("\x01\x00\x00\x00", 4), Long, 14}}},
      // A "#" inside quotes is text; after the quotes it starts a comment.
      {"%patch $10 \"a#b\" #c \"d\"", {{0x10, "a#b", Quoted, 12}}},
      {"%patch $10 \"\" $00", {{0x10, "", Quoted, 12}, {0x10, std::string(1, '\0'), Byte, 15}}},
      {"%PATCH\t$10\t\"x y\"", {{0x10, "x y", Quoted, 12}}},
      {"  %Patch $10 $41#no blank before the comment", {{0x10, "A", Byte, 14}}},
  };
  for (const Case& c : cases) {
    const ScriptLines script = splitScriptLines(c.line);
    ASSERT_EQ(script.directives.size(), 1u) << c.line;
    const ScriptDirective& directive = script.directives[0];
    EXPECT_EQ(directive.kind, DirectiveKind::Patch) << c.line;
    EXPECT_EQ(directive.normalName, "%patch") << c.line;
    // The streamed message dereferences fault only when the expectation fails, which is when a
    // fault is present.
    EXPECT_FALSE(directive.fault) << c.line << ": " << directive.fault->what;
    EXPECT_EQ(writtenBy(directive), c.writes) << c.line;
  }
}

TEST(ScriptLinesTest, ValuesGoOnOverFollowingLinesUntilTheNextDirective) {
  const ScriptLines script = splitScriptLines(
      "%ext VX6 # episode six\r\n"
      "%patch $1EF40 \"Hi\"\r\n"
      "\r\n"
      "# the line break\r\n"
      "\t$0A \"you\"\r\n"
      "  $00\r\n"
      "# after the values\r\n"
      "%version 1.4\r\n"
      "%END # done\r\n");
  ASSERT_EQ(script.directives.size(), 4u);
  const ScriptDirective& patch = script.directives[1];
  EXPECT_EQ(patch.firstLine, 2u);
  EXPECT_EQ(patch.lastLine, 6u);
  std::string bytes;
  for (const PatchWrite& write : patch.writes) bytes += write.bytes;
  // "Hi", $0A, "you" and $00 give seven bytes; the length is given because of the trailing NUL.
  EXPECT_EQ(bytes, std::string("Hi\nyou\0", 7));
  EXPECT_EQ(patch.writes[1].line, 5u);
  EXPECT_EQ(patch.writes[1].column, 2u);
  // 0x1EF40 plus the two bytes of "Hi".
  EXPECT_EQ(patch.writes[1].address, 0x1EF42u);
  EXPECT_EQ(patch.tabs, (std::vector<ScriptPlace>{{5, 1}}));
  EXPECT_EQ(patch.continuations, (std::vector<ScriptPlace>{{5, 2}, {6, 3}}));

  std::vector<LineRole> roles;
  std::vector<std::optional<std::size_t>> owners;
  for (const ScriptLine& line : script.lines) {
    roles.push_back(line.role);
    owners.push_back(line.directive);
  }
  using enum LineRole;
  EXPECT_EQ(roles, (std::vector<LineRole>{Directive, Directive, Blank, Comment, Continuation,
                                          Continuation, Comment, Directive, Directive}));
  EXPECT_EQ(owners,
            (std::vector<std::optional<std::size_t>>{0, 1, 1, 1, 1, 1, std::nullopt, 2, 3}));

  EXPECT_EQ(script.directives[0].kind, DirectiveKind::Ext);
  EXPECT_EQ(script.directives[0].argument, "VX6");
  EXPECT_EQ(script.directives[2].kind, DirectiveKind::Other);
  EXPECT_EQ(script.directives[2].normalName, "%version");
  EXPECT_EQ(script.directives[2].argument, "1.4");
  EXPECT_EQ(script.directives[3].kind, DirectiveKind::End);
  EXPECT_EQ(script.directives[3].name, "%END");
  EXPECT_EQ(script.directives[3].argument, "");
}

// The lines give the script back byte for byte, whatever its line ends.
TEST(ScriptLinesTest, LinesKeepEveryByteAndLineEnd) {
  // The byte order mark puts the "%" at column 4; "\r\r\n" is one line end; the CR inside quotes
  // stays in the written bytes; the last line has no LF, so its CR stays in its text.
  const std::string script =
      "\xEF\xBB\xBF%ext VX6\r\r\n"
      "%patch $10 \"a\rb\" $00\n"
      "\r\n"
      "%end\r";
  const ScriptLines lines = splitScriptLines(script);
  EXPECT_EQ(joinScriptLines(lines.lines), script);
  ASSERT_EQ(lines.lines.size(), 4u);
  EXPECT_TRUE(lines.byteOrderMark);
  std::vector<std::string_view> ends;
  for (const ScriptLine& line : lines.lines) ends.push_back(line.lineEnd);
  EXPECT_EQ(ends, (std::vector<std::string_view>{"\r\r\n", "\n", "\r\n", ""}));
  EXPECT_EQ(lines.lines[3].number, 4u);
  ASSERT_EQ(lines.directives.size(), 3u);
  EXPECT_EQ(lines.directives[0].column, 4u);
  EXPECT_EQ(lines.directives[0].argument, "VX6");
  EXPECT_EQ(lines.directives[1].writes[0].bytes, "a\rb");
  // A CR left at the end of the last line is no part of the directive.
  EXPECT_EQ(lines.directives[2].kind, DirectiveKind::End);

  // Edge cases: the empty script has no lines, and in "a\rb\n\r" the last line is "\r" with an
  // empty line end.
  for (const std::string other : {"", "\n", "x", "\n\n", "a\rb\n\r"}) {
    EXPECT_EQ(joinScriptLines(splitScriptLines(other).lines), other);
  }
  EXPECT_TRUE(splitScriptLines("").lines.empty());
  EXPECT_EQ(splitScriptLines("\n").lines.size(), 1u);
}

TEST(ScriptLinesTest, TellsWhyAPatchCannotBeRead) {
  struct Case {
    std::string script;
    ScriptFault fault;
    std::size_t writesKept;
  };
  // Columns are 1-based at the piece's first character. "$0" at column 19 fails after "x" was
  // written, so one write is kept; a bare "%patch" is faulted just past its name, column 7; an
  // address with no values is faulted at the address, column 8.
  const std::vector<Case> cases = {
      {"%patch $1EF40 \"x $00", {{1, 15}, "a quoted piece that does not end on its line"}, 0},
      {"%patch $1EF40 \"x\" $0", {{1, 19}, "two hexadecimal digits for each byte"}, 1},
      {"%patch $10 $ABW", {{1, 12}, "a value is"}, 0},
      {"%patch $10 $1L", {{1, 12}, "a value is"}, 0},
      {"%patch $10 $1E000F4RL", {{1, 12}, "a value is"}, 0},
      {"%patch $10 $123", {{1, 12}, "a value is"}, 0},
      {"%patch $10 $12345W", {{1, 12}, "a value is"}, 0},
      {"%patch $10 $123456789L", {{1, 12}, "a value is"}, 0},
      {"%patch $10 $12G", {{1, 12}, "a value is"}, 0},
      {"%patch $10 $", {{1, 12}, "a value is"}, 0},
      {"%patch 1EF40 \"x\"", {{1, 8}, "needs an address"}, 0},
      {"%patch", {{1, 7}, "needs an address"}, 0},
      {"%patch $123456789 \"x\"", {{1, 8}, "one to eight"}, 0},
      {"%patch $1EF40W \"x\"", {{1, 8}, "one to eight"}, 0},
      {"%patch $1EF40", {{1, 8}, "nothing to write"}, 0},
      {"%patch $1EF40 \"x\"$00", {{1, 18}, "a blank must come"}, 1},
      {"%patch $1EF40 x", {{1, 15}, "unexpected \"x\""}, 0},
      {"%patch $1EF40 \x01", {{1, 15}, "unexpected $01"}, 0},
      {"%patch $1EF40 $00\n\"a\n", {{2, 1}, "does not end on its line"}, 1},
  };
  for (const Case& c : cases) {
    const ScriptLines script = splitScriptLines(c.script);
    ASSERT_EQ(script.directives.size(), 1u) << c.script;
    const ScriptDirective& directive = script.directives[0];
    ASSERT_TRUE(directive.fault) << c.script;
    EXPECT_EQ(directive.fault->place, c.fault.place) << c.script;
    EXPECT_NE(directive.fault->what.find(c.fault.what), std::string::npos)
        << c.script << ": " << directive.fault->what;
    EXPECT_EQ(directive.writes.size(), c.writesKept) << c.script;
  }
}

// Lines before the first directive that start none are stray; a directive's span covers every
// byte it writes.
TEST(ScriptLinesTest, StrayLinesAndSpans) {
  // The TAB after "%Level.Entry" stands at column 13, and the "#" inside quotes stays in the
  // argument while the one after them starts the comment.
  const ScriptLines script = splitScriptLines(
      "hello\n"
      "%patch $1EF40 \"ab\" $00\n"
      "%patch $10 $00\n"
      "%patch $20 \"\"\n"
      "%Level.Entry\t3 \"A # B\" # set by number\n");
  EXPECT_EQ(script.lines[0].role, LineRole::Stray);
  EXPECT_FALSE(script.lines[0].directive);
  ASSERT_EQ(script.directives.size(), 4u);
  // "ab" and $00 cover 0x1EF40 up to one past 0x1EF42; the empty quoted piece of the third patch
  // writes nothing, so it has no span.
  EXPECT_EQ(script.directives[0].span(),
            (std::pair<std::uint64_t, std::uint64_t>{0x1EF40, 0x1EF43}));
  EXPECT_EQ(script.directives[1].span(), (std::pair<std::uint64_t, std::uint64_t>{0x10, 0x11}));
  EXPECT_FALSE(script.directives[2].span());
  EXPECT_EQ(script.directives[3].normalName, "%level.entry");
  EXPECT_EQ(script.directives[3].argument, "3 \"A # B\"");
  EXPECT_EQ(script.directives[3].tabs, (std::vector<ScriptPlace>{{5, 13}}));
}

// Visiting reads the same directives as splitting, handing on the stray lines.
TEST(ScriptLinesTest, VisitingGivesWhatSplittingGives) {
  const std::string script =
      "\xEF\xBB\xBFstray\n%ext VX6\n%patch $10\n$00 $01\n#x\n$0002W\n%end\nstray again\n";
  const ScriptLines split = splitScriptLines(script);
  std::vector<ScriptDirective> visited;
  std::vector<std::size_t> strayLines;
  const bool byteOrderMark = visitScriptDirectives(
      script, [&](const ScriptDirective& directive) { visited.push_back(directive); },
      [&](const ScriptLine& line) { strayLines.push_back(line.number); });
  EXPECT_TRUE(byteOrderMark);
  EXPECT_EQ(strayLines, std::vector<std::size_t>{1});
  ASSERT_EQ(visited.size(), split.directives.size());
  // Only lines and writes are compared, since the visited directives' views and the split ones
  // point into the same script.
  for (std::size_t i = 0; i < visited.size(); ++i) {
    EXPECT_EQ(visited[i].firstLine, split.directives[i].firstLine);
    EXPECT_EQ(visited[i].lastLine, split.directives[i].lastLine);
    EXPECT_EQ(visited[i].writes, split.directives[i].writes);
  }
  EXPECT_EQ(split.directives[1].lastLine, 6u);
  EXPECT_EQ(split.directives[2].lastLine, 8u);  // "stray again" continues "%end"
  EXPECT_EQ(split.lines[7].role, LineRole::Continuation);
}

}  // namespace
}  // namespace lvltext
