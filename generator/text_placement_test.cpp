#include "generator/text_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lvltext {
namespace {

using namespace std::string_literals;

/// Each text's place as "64 new" or "74 reused 1" (with the index of the placed text).
std::vector<std::string> placesOf(std::vector<std::string> texts, std::size_t prefix = 64) {
  TextPlacement placement(prefix);
  std::vector<std::string> places;
  for (std::string& text : texts) {
    const TextPlace place = placement.place(text);
    places.push_back(std::to_string(place.offset) + (place.isNew ? " new " : " reused ") +
                     std::to_string(place.textIndex));
  }
  return places;
}

TEST(TextPlacementTest, ReusesStoredTextsAndTheirTailsAndStoresTheRest) {
  EXPECT_EQ(placesOf({"Almost at the top!", "the top!", "", "the top!", "top!", "New name", ""}),
            (std::vector<std::string>{"64 new 0", "74 reused 1", "83 new 2", "74 reused 1",
                                      "78 reused 3", "84 new 4", "93 new 5"}));
}

// A repeated text with a NUL byte takes a place further left once one opens across the NUL
// byte of a text stored since; the earlier line keeps its index and place.
TEST(TextPlacementTest, ARepeatedTextWithANulMovesToAPlaceThatOpensFurtherLeft) {
  EXPECT_EQ(placesOf({"a", "\0\0"s, "\0\0"s}, 0),
            (std::vector<std::string>{"0 new 0", "2 new 1", "1 reused 2"}));
  EXPECT_EQ(placesOf({"\0\0"s, "a", "\0\0"s}, 0),
            (std::vector<std::string>{"0 new 0", "3 new 1", "0 reused 0"}));
}

// A list far past any room is placed as a short one would be: every new text at the end,
// every repeat at its first place.
TEST(TextPlacementTest, AVeryLongListPlacesEveryTextWhereTheShortSearchWould) {
  TextPlacement placement(0, true);
  std::size_t expectedEnd = 0;
  std::vector<std::size_t> offsets;
  for (int i = 0; i < 50000; ++i) {
    std::string text = "Text number " + std::to_string(i);
    const std::size_t length = text.size();
    const TextPlace place = placement.place(text);
    ASSERT_TRUE(place.isNew);
    ASSERT_EQ(place.offset, expectedEnd);
    offsets.push_back(expectedEnd);
    expectedEnd += length + 1;
  }
  for (const int i : {0, 1, 49999}) {
    std::string again = "Text number " + std::to_string(i);
    EXPECT_EQ(placement.place(again).offset, offsets[static_cast<std::size_t>(i)]);
    std::string tail = "number " + std::to_string(i);
    EXPECT_EQ(placement.place(tail).offset, offsets[static_cast<std::size_t>(i)] + 5);
  }
}

}  // namespace
}  // namespace lvltext
