#include "generator/patch_loaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lvltext {
namespace {

using namespace std::string_literals;
using Kind = LoaderHazardKind;

struct Placed {
  Kind kind;
  std::size_t column;
  bool operator==(const Placed&) const = default;
};

void PrintTo(const Placed& placed, std::ostream* out) {
  *out << static_cast<int>(placed.kind) << "@" << placed.column;
}

std::vector<Placed> placesOf(const std::vector<LoaderHazard>& hazards) {
  std::vector<Placed> places;
  for (const LoaderHazard& hazard : hazards) places.push_back({hazard.kind, hazard.column});
  return places;
}

// Each case is one script line, as its writer meant it, against what a loader that splits at
// spaces only, stops at a NUL, reads "#" as a comment anywhere, turns "\n" into a line break
// after "\n " and reads 254 bytes of a line whole, makes of it.
TEST(PatchLoadersTest, FindsWhereALoaderReadsALineOtherwise) {
  struct Case {
    std::string line;
    std::vector<Placed> expected;
  };
  const Case cases[] = {
      // Read as meant.
      {"%patch $1EF40 \"Hi\" $00", {}},
      {"", {}},
      {"  # a comment with \"#\", \\n and \t tabs", {}},
      {"%patch $1EF40 \"a\tb\" $00", {}},
      {"%patch $1EF40 \"Hi\" $00\t", {}},
      {"%patch $1EF40 \"Hi\" $00\t\t# done", {}},
      {"%patch $1EF40 \"Hi\" $00 #\"#\" \\n", {}},
      {"%patch $1EF40 \"Hi\" $00 # line\\n break", {}},
      {"%patch $1EF40 \"Hi\" $00\0"s, {}},
      {"%patch $1EF40 \"Hi\" $00 #\0"s, {}},
      {"%version 1.4\t# beta", {}},
      // TABs where the writer split pieces.
      {"%patch $1EF40\t\"Hi\" $00", {{Kind::Tab, 14}}},
      {"%patch $1EF40 \"Hi\" $0A\t\"you\" $00", {{Kind::Tab, 23}}},
      {"%patch\t$1EF40 \"Hi\" $00", {{Kind::Tab, 7}}},
      {"\t%patch $1EF40 \"Hi\" $00", {{Kind::Tab, 1}}},
      {"%patch \t$1EF40 \"Hi\" $00", {{Kind::Tab, 8}}},
      {"%ext\tVX6", {{Kind::Tab, 5}}},
      {"%Patch $1ef40 \"Hi\" \t$00", {{Kind::Tab, 20}}},
      {"\"Hi\"\t$00", {{Kind::Tab, 5}}},
      {"%patch $4A10 $0010W\t$12345678L $0BADF00DRL", {{Kind::Tab, 20}}},
      // Lines too long to be read whole.
      {"%patch $1EF40 \"" + std::string(234, 'x') + "\" $00", {}},
      {"%patch $1EF40 \"" + std::string(235, 'x') + "\" $00", {{Kind::LongLine, 255}}},
      // "#", "\n " and NUL bytes.
      {"%patch $1EF40 \"Room #1\" $00", {{Kind::HashInQuotes, 21}}},
      {"%patch $1EF40 \"Press \\n to go\" $00", {{Kind::BackslashNSpace, 22}}},
      {"%patch $1EF40 \"C:\\new\" $00 # \\n ", {{Kind::BackslashNSpace, 30}}},
      {"%patch $1EF40 \"Mid\0dle\" $00"s, {{Kind::Nul, 19}}},
      {"%patch $1EF40 $41\0 $00"s, {{Kind::Nul, 18}}},
      // Several at once, each at its first place.
      {"%patch $1EF40\t\"#1 \0 #2\" $00"s,
       {{Kind::Tab, 14}, {Kind::HashInQuotes, 16}, {Kind::Nul, 19}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.line));
    EXPECT_EQ(placesOf(loaderHazards(c.line)), c.expected);
  }
}

// The message says what the loader writes, against what the line means.
TEST(PatchLoadersTest, ATabIsToldWithWhatALoaderMakesOfTheLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"%patch $1EF40\t\"Hi\" $00",
       "a TAB between pieces: patch loaders split pieces only at spaces, so they write $00 at "
       "$1EF40, where the line means \"Hi\" $00 at $1EF40"},
      {"%patch $1EF40 \"Hi\" $0A\t\"you\" $00",
       "a TAB between pieces: patch loaders split pieces only at spaces, so they write \"Hi\" $0A "
       "$00 at $1EF40, where the line means \"Hi\" $0A \"you\" $00 at $1EF40"},
      {"%patch\t$1EF40 \"Hi\" $00",
       "a TAB inside \"%patch<09>$1EF40\": patch loaders split pieces only at spaces, so they "
       "take it for the name of a directive they do not know, and skip the whole line"},
      {"\t%PATCH $1EF40 \"Hi\" $00",
       "a TAB before \"%PATCH\": patch loaders split pieces only at spaces, so they do not take "
       "the line for a directive and do not apply it as written"},
      {"%patch \t$1EF40 \"Hi\" $00",
       "a TAB before the address: patch loaders split pieces only at spaces, so they find no "
       "address and apply nothing of the line, where the line means \"Hi\" $00 at $1EF40"},
      {"%patch $4A10 $0010W\t$12345678L $0BADF00DRL",
       "a TAB between pieces: patch loaders split pieces only at spaces, so they write $10 $00 "
       "$0D $F0 $AD $0B at $4A10, where the line means $10 $00 \"xV4\" $12 $0D $F0 $AD $0B at "
       "$4A10"},
      {"  \"Hi\"\t$00",
       "a TAB between pieces: patch loaders split pieces only at spaces, so they take \"Hi\" "
       "from the line, where it means \"Hi\" $00"},
  };
  for (const auto& [line, what] : cases) {
    const std::vector<LoaderHazard> hazards = loaderHazards(line);
    ASSERT_EQ(hazards.size(), 1u) << line;
    EXPECT_EQ(hazards.front().what, what);
  }
}

TEST(PatchLoadersTest, QuotedTextHazardsAreThoseOfTheTextLine) {
  // A text as the programs quote it in its text line: the line's hazards are the text's.
  for (const std::string& text :
       {"plain"s, "Room #1"s, "a\\n b"s, "a\\nb"s, "Mid\0dle"s, "#\\n \0"s}) {
    const QuotedTextHazards own = quotedTextHazards(text);
    std::vector<Kind> expected;
    if (own.hash) expected.push_back(Kind::HashInQuotes);
    if (own.backslashNSpace) expected.push_back(Kind::BackslashNSpace);
    if (own.nul) expected.push_back(Kind::Nul);
    std::vector<Kind> found;
    for (const LoaderHazard& hazard : loaderHazards("%patch $1EF40 \"" + text + "\" $00")) {
      found.push_back(hazard.kind);
    }
    EXPECT_EQ(found, expected) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace lvltext
