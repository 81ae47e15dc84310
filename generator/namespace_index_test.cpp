#include "generator/namespace_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "generator/level_namespace.h"
#include "generator/text_search.h"

namespace lvltext {
namespace {

using namespace std::string_literals;

/// Where the game would show `text`: the plain search the index stands in for.
std::size_t searchedOffset(const std::string& content, std::size_t prefix,
                           const std::string& text) {
  return findLeftmost(content, std::string_view(text.c_str(), text.size() + 1), prefix);
}

// The index, and the namespace's own search of a small content, answer as the plain search
// does, for texts with and without NUL bytes, whole
// stored texts, their tails, texts across several stored ones, and texts found nowhere; few
// letters make many texts share tails and pieces.
TEST(NamespaceIndexTest, AnswersAsTheSearchOfTheWholeContent) {
  std::mt19937 random(1234);
  const std::string letters = "ab\0"s;
  const auto randomText = [&](std::size_t longest) {
    std::string text(random() % (longest + 1), ' ');
    for (char& c : text) c = letters[random() % letters.size()];
    return text;
  };
  for (int round = 0; round < 200; ++round) {
    const std::size_t prefix = round % 3 == 0 ? 0 : 4;
    std::string content(prefix, ' ');
    NamespaceIndex index(prefix);
    LevelNamespace levelNamespace(prefix);
    for (int stored = 0; stored < 30; ++stored) {
      const std::string storedText = randomText(6);
      content += storedText + '\0';
      levelNamespace.append(storedText);
      index.update(content);
      for (int query = 0; query < 10; ++query) {
        std::string text = randomText(8);
        if (text.empty()) continue;
        const NamespaceIndex::Answer answer = index.find(content, text);
        ASSERT_TRUE(answer.known);
        const std::size_t searched = searchedOffset(content, prefix, text);
        ASSERT_EQ(answer.offset, searched)
            << "round " << round << " text of " << text.size() << " bytes";
        // A namespace this small searches its content itself.
        ASSERT_EQ(levelNamespace.find(text), searched == std::string::npos ? 0 : searched + 1);
      }
    }
  }
}

// Past the size where the namespace builds its index, finding still gives the leftmost place,
// also from a given offset and for a text stored again further right.
TEST(NamespaceIndexTest, ALargeNamespaceFindsAsASmallOneDoes) {
  LevelNamespace levelNamespace(0x40, true);
  std::vector<std::string> texts;
  for (int i = 0; levelNamespace.length() < 200000; ++i) {
    texts.push_back("Level " + std::to_string(i) + (i % 7 == 0 ? "\0x"s : "_the end"));
    levelNamespace.append(texts.back());
  }
  const std::string content(levelNamespace.content());
  for (const std::string& text : {texts[5], texts[7], texts.back(), "the end"s, "x"s, "\0x"s,
                                  "e end"s, "Level 12"s, "missing"s, "\0Level 15_the end"s}) {
    EXPECT_EQ(levelNamespace.find(text), searchedOffset(content, 0x40, text) + 1) << text;
  }
  EXPECT_EQ(levelNamespace.find("the end", 100000), searchedOffset(content, 100000, "the end") + 1);
}

}  // namespace
}  // namespace lvltext
