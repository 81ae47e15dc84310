/*
 * Checks TextLineReader against lists held in a MemoryFileSystem: how list data split into lines,
 * how 0x1A and trailing NUL bytes end the data, how lines longer than a read block come out whole,
 * and how missing, failing and differently cased lists behave. Most tests go through readAll,
 * which opens a list and calls readLine until atEnd, the same loop the reader's other callers use.
 * The cases trace the reader's rules byte by byte, so a change to line ends or padding shows up
 * here first.
 */
#include "textfiles/text_line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textfiles/memory_file_system.h"

namespace lvltext {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// A missing list still yields an empty vector here, since atEnd is true for a reader that never
// opened.
Lines readAll(MemoryFileSystem& fileSystem, std::string_view name) {
  TextLineReader reader(fileSystem);
  reader.open(name);
  Lines lines;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  return lines;
}

// The data go under one fixed name, so only their bytes vary between cases.
Lines readAll(const std::string& data) {
  MemoryFileSystem fileSystem;
  fileSystem.files["LIST.TXT"] = data;
  return readAll(fileSystem, "LIST.TXT");
}

TEST(TextLineReaderTest, SplitsListDataIntoLines) {
  struct Case {
    std::string data;
    Lines lines;
  };
  // "A\r\r\r\n" gives "A\r" because only the last CR CR LF is the line end; "A\r\0" gives "A"
  // because the trailing NUL is dropped first and then the final CR; "A\0\x1A" "B" gives "A"
  // because the data stop at 0x1A and the NUL before it is then trailing.
  const Case cases[] = {
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},
      {"A\r\r\n", {"A"}},
      {"A\r\r\r\n", {"A\r"}},
      {"A\rB\n", {"A\rB"}},
      {"A\r", {"A"}},
      {"A\r\r", {"A\r"}},
      {"\n\n", {"", ""}},
      {"\r\n", {""}},
      {"", {}},
      {"A\r\n\x1A"
       "B\n",
       {"A"}},
      {"A\nB\x1A\n", {"A", "B"}},
      {"\x1A"
       "A\n",
       {}},
      {"A\n\r\nB\r\r\nC", {"A", "", "B", "C"}},
      {"A\nB\n\n", {"A", "B", ""}},
      {"\xEF\xBB\xBFHello\n", {"\xEF\xBB\xBFHello"}},
      {"  spaced \t\n", {"  spaced \t"}},
      {"\x80\xFF\n", {"\x80\xFF"}},
      // NUL bytes before a line end stay; NUL bytes at the very end of the data are padding.
      {"A\0\nB\0"s, {"A\0"s, "B"}},
      {"A\0\0"s, {"A"}},
      {"A\n\0\0\0"s, {"A"}},
      {"A\r\0"s, {"A"}},
      {"\0A"s, {"\0A"s}},
      {"\0\0\n"s, {"\0\0"s}},
      {"A\0\x1A"
       "B"s,
       {"A"}},
  };
  // PrintToString shows the input bytes with a failing case, since CR, NUL and 0x1A are invisible
  // in plain output.
  for (const Case& c : cases) EXPECT_EQ(readAll(c.data), c.lines) << testing::PrintToString(c.data);
}

// Lines far longer than a read block, with their line ends split across blocks.
TEST(TextLineReaderTest, ReadsLongLinesWhole) {
  // The lengths fall on both sides of 65536 and far beyond it, so line ends and CR CR LF can fall
  // across the edge of a read.
  for (const std::size_t length : {2000u, 65535u, 65536u, 65537u, 300000u, 2u << 20}) {
    const std::string line(length, 'x');
    EXPECT_EQ(readAll(line + "\r\n" + line + "\r\r\n" + line), Lines({line, line, line})) << length;
    // The 100000 NUL bytes of padding take more than one read and must all be dropped, leaving the
    // single line.
    EXPECT_EQ(readAll(line + std::string(100000, '\0')), Lines({line})) << length;
    EXPECT_EQ(readAll("short\r\n" + line + "\r\nend"), Lines({"short", line, "end"})) << length;
  }
  const std::string manyLines = [] {
    std::string data;
    // 50000 short CR LF lines test many lines rather than long ones; the last must be "49999".
    for (int i = 0; i < 50000; ++i) data += std::to_string(i) + "\r\n";
    return data;
  }();
  const Lines lines = readAll(manyLines);
  ASSERT_EQ(lines.size(), 50000u);
  EXPECT_EQ(lines[49999], "49999");
}

TEST(TextLineReaderTest, AMissingListIsClosedAndEmpty) {
  MemoryFileSystem fileSystem;
  TextLineReader reader(fileSystem);
  reader.open("MISSING.TXT");
  EXPECT_FALSE(reader.isOpen());
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.readLine(), "");
  reader.close();
  EXPECT_TRUE(reader.atEnd());
}

// FIRST.TXT's second line is still served after the second open, because open does nothing on an
// open reader; only after close does SECOND.TXT open.
TEST(TextLineReaderTest, ServesOneListAfterAnother) {
  MemoryFileSystem fileSystem;
  fileSystem.files["FIRST.TXT"] = "one\r\nleft unread\r\n";
  fileSystem.files["SECOND.TXT"] = "two";
  TextLineReader reader(fileSystem);
  reader.open("FIRST.TXT");
  EXPECT_EQ(reader.readLine(), "one");
  reader.open("SECOND.TXT");  // open already: no effect
  EXPECT_EQ(reader.readLine(), "left unread");
  reader.close();
  reader.open("SECOND.TXT");
  EXPECT_TRUE(reader.isOpen());
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.readLine(), "two");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_TRUE(reader.isOpen());
  EXPECT_EQ(reader.readLine(), "");
}

// A read that fails ends the list where it broke: the line it cut is not handed out whole or
// in part, and the next list starts without the failure.
TEST(TextLineReaderTest, AFailedReadEndsTheListAndIsTold) {
  MemoryFileSystem fileSystem;
  // firstBlock is 5 + 65531 = 65536 bytes, so the line of x's has no line end inside it and
  // readLine must read on into "yz\r\n", which is where the failing read comes in.
  const std::string firstBlock = "one\r\n" + std::string(64 * 1024 - 5, 'x');
  fileSystem.files["LIST.TXT"] = firstBlock + "yz\r\nthree\r\n";
  fileSystem.files["NEXT.TXT"] = "next";
  fileSystem.failingRead = 2;
  TextLineReader reader(fileSystem);
  reader.open("LIST.TXT");
  EXPECT_EQ(reader.readLine(), "one");
  EXPECT_EQ(reader.failure(), "");
  EXPECT_FALSE(reader.atEnd());
  // The cut line of x's is not handed out; the reader returns an empty line and reports the end.
  EXPECT_EQ(reader.readLine(), "");
  EXPECT_EQ(reader.failure(), "Input/output error");
  EXPECT_TRUE(reader.atEnd());
  reader.close();
  reader.open("NEXT.TXT");
  // Opening another list clears the failure left by the last one.
  EXPECT_EQ(reader.failure(), "");
  EXPECT_EQ(reader.readLine(), "next");
}

// A list is found under its name in any case; the exact name wins, and of several others the
// first in byte order.
TEST(TextLineReaderTest, FindsAListWhateverTheCaseOfItsName) {
  // Each file holds its own name, so the line read back tells which file was opened; "6Enter.Txt"
  // wins over "6eNTER.TXT" because 'E' (0x45) sorts before 'e' (0x65), and the last case has only
  // near names, so nothing opens.
  struct Case {
    std::vector<std::string> names;
    std::string found;
  };
  const Case cases[] = {
      {{"6ENTER.TXT", "6enter.txt"}, "6ENTER.TXT"},
      {{"6enter.txt"}, "6enter.txt"},
      {{"6Enter.Txt", "6eNTER.TXT", "6enter.txt"}, "6Enter.Txt"},
      {{"6ENTER.TX", "6ENTER.TXT.BAK", "7enter.txt"}, ""},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fileSystem;
    for (const std::string& name : c.names) fileSystem.files[name] = name;
    TextLineReader reader(fileSystem);
    reader.open("6ENTER.TXT");
    EXPECT_EQ(reader.isOpen() ? reader.readLine() : "", c.found);
  }
}

}  // namespace
}  // namespace lvltext
