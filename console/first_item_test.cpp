#include "console/first_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace lvltext {
namespace {

/// Input held in memory: a file, whose bytes can be given back, or a pipe, of which only the
/// first `arrived` bytes are there yet to be looked at.
class MemoryInput final : public RedirectedInput {
 public:
  MemoryInput(std::string bytes, bool file, std::size_t arrived)
      : bytes_(std::move(bytes)), file_(file), arrived_(arrived) {}

  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, count, buffer);
    position_ += count;
    return count;
  }
  bool canPutBack() override { return file_; }
  void putBack(std::size_t count) override {
    EXPECT_TRUE(file_) << "a pipe cannot give bytes back";
    EXPECT_LE(count, position_);
    position_ -= std::min(count, position_);
  }
  bool peek(char& byte) override {
    if (position_ >= std::min(arrived_, bytes_.size())) return false;
    byte = bytes_[position_];
    return true;
  }
  std::string rest() const { return bytes_.substr(position_); }

 private:
  std::string bytes_;
  bool file_;
  std::size_t arrived_;
  std::size_t position_ = 0;
};

TEST(FirstItemTest, ReadsUpToTheEndOfTheFirstItemAndNoFurther) {
  const std::string block(65535, 'x');  // a CR as the last byte of the first block read
  struct Case {
    std::string input;
    std::string rest;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", ""},
      {"abc\ndef", "def"},
      {"abc\r\ndef", "def"},
      {"abc\rdef", "def"},
      {"abc\r\r\ndef", "\r\ndef"},
      {"abc\r", ""},
      {"\n\n", "\n"},
      {"abc, def\n", " def\n"},
      {"\"a,b\",c", "c"},
      {"\"a,b\nc", "c"},  // a line end ends the item inside quotes too
      {"\"\"a,b", "b"},
      {block + "\r\nrest", "rest"},
      {block + "\rZ", "Z"},
      {block + "x,rest", "rest"},
  };
  for (const bool file : {true, false}) {
    for (const Case& c : cases) {
      MemoryInput input(c.input, file, c.input.size());
      discardFirstItem(input);
      EXPECT_EQ(input.rest(), c.rest)
          << (file ? "file " : "pipe ") << ::testing::PrintToString(c.input.substr(0, 20));
    }
  }
}

// From a pipe or a socket the byte after a CR is only looked at: it is taken when it is an LF
// that is already there, and left for whoever reads next otherwise.
TEST(FirstItemTest, FromAPipeTheByteAfterACrIsOnlyLookedAt) {
  struct Case {
    std::string input;
    std::size_t arrived;
    std::string rest;
  };
  const Case cases[] = {
      {"abc\r\nnext", 5, "next"},
      {"abc\rnext", 8, "next"},
      {"abc\r\nnext", 4, "\nnext"},  // the LF had not come yet
  };
  for (const Case& c : cases) {
    MemoryInput input(c.input, false, c.arrived);
    discardFirstItem(input);
    EXPECT_EQ(input.rest(), c.rest) << ::testing::PrintToString(c.input);
  }
}

}  // namespace
}  // namespace lvltext
