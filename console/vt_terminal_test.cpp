#include "console/vt_terminal.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace lvltext {
namespace {

using Kind = TerminalDevice::Input::Kind;

/// A terminal device that hands out a script of inputs; when the script is used up, every wait
/// times out.
class ScriptedDevice final : public TerminalDevice {
 public:
  explicit ScriptedDevice(std::deque<Input> inputs, bool echoIsTerminal = true)
      : inputs_(std::move(inputs)), echoIsTerminal_(echoIsTerminal) {}

  Input wait(int milliseconds) override {
    waits.push_back(milliseconds);
    if (inputs_.empty()) return {Kind::Timeout, {}};
    Input input = std::move(inputs_.front());
    inputs_.pop_front();
    return input;
  }
  void write(std::string_view bytes) override { written += bytes; }
  void writeThenExitWith(std::string_view bytes, std::string_view exit) override {
    written += bytes;
    exitBytes = exit;
  }
  std::size_t columns() override { return 40; }
  bool echoIsTerminal() override { return echoIsTerminal_; }

  std::vector<int> waits;
  std::string written;
  std::string exitBytes;

 private:
  std::deque<Input> inputs_;
  bool echoIsTerminal_;
};

std::vector<Key> keysOf(std::string_view text) {
  std::vector<Key> keys;
  for (const char c : text) keys.push_back(Key::character(std::string(1, c)));
  return keys;
}

// Asked where its cursor is, the terminal answers after keys typed meanwhile: the keys are
// kept, in order, and so are a resize and a continue that came meanwhile.
TEST(VtTerminalTest, KeysAndEventsThatComeBeforeACursorReportAreKept) {
  ScriptedDevice device(
      {{Kind::Bytes, "ab"}, {Kind::Resized, {}}, {Kind::Bytes, "c\x1b[7;"}, {Kind::Bytes, "13Rd"}});
  VtTerminal terminal(device, CharacterSet::Utf8);
  EXPECT_EQ(terminal.cursorColumn(), std::optional<std::size_t>(12));
  EXPECT_EQ(device.written, "\x1b[6n");
  const WaitEvent keys = terminal.next();
  EXPECT_EQ(keys.kind, WaitEvent::Kind::Keys);
  EXPECT_EQ(keys.keys, keysOf("abcd"));
  EXPECT_EQ(terminal.next().kind, WaitEvent::Kind::Resized);
}

// A terminal that does not answer in time is not asked again; one whose echo goes to a file is
// never asked.
TEST(VtTerminalTest, ATerminalThatDoesNotAnswerIsAskedOnce) {
  ScriptedDevice device({});
  VtTerminal terminal(device, CharacterSet::Utf8);
  EXPECT_EQ(terminal.cursorColumn(), std::nullopt);
  EXPECT_EQ(terminal.cursorColumn(), std::nullopt);
  EXPECT_EQ(device.written, "\x1b[6n");

  ScriptedDevice file({{Kind::Bytes, "\x1b[1;1R"}}, false);
  VtTerminal toFile(file, CharacterSet::Utf8);
  EXPECT_EQ(toFile.cursorColumn(), std::nullopt);
  EXPECT_EQ(file.written, "");
}

// Waits are short only while a sequence may go on: a lone Esc and a cut-off UTF-8 sequence
// become keys when the short wait ends; otherwise the wait has no limit.
TEST(VtTerminalTest, WaitsBrieflyOnlyInsideASequence) {
  ScriptedDevice device({{Kind::Bytes, "x"},
                         {Kind::Bytes, "\x1b"},
                         {Kind::Timeout, {}},
                         {Kind::Bytes, "\xC3"},
                         {Kind::Timeout, {}},
                         {Kind::Continued, {}},
                         {Kind::Ended, {}}});
  VtTerminal terminal(device, CharacterSet::Utf8);
  EXPECT_EQ(terminal.next().keys, keysOf("x"));
  EXPECT_EQ(terminal.next().keys, std::vector<Key>{Key::of(Key::Kind::Escape)});
  EXPECT_EQ(terminal.next().keys, (std::vector<Key>{{Key::Kind::Character, "\xC3", 1}}));
  EXPECT_EQ(terminal.next().kind, WaitEvent::Kind::Continued);
  EXPECT_EQ(terminal.next().kind, WaitEvent::Kind::Ended);
  EXPECT_EQ(terminal.next().kind, WaitEvent::Kind::Ended);
  ASSERT_EQ(device.waits.size(), 7u);
  EXPECT_EQ(device.waits[0], -1);
  EXPECT_GT(device.waits[2], 0);
  EXPECT_GT(device.waits[4], 0);
  EXPECT_EQ(device.waits[5], -1);
}

// What is shown goes to the device with the bytes that leave the line, worked out for the
// screen after it; on a file there are none.
TEST(VtTerminalTest, ShowKeepsTheWayOutForTheScreenAfterIt) {
  ScriptedDevice device({});
  VtTerminal terminal(device, CharacterSet::Utf8);
  LineEditor editor("? ");
  terminal.show(editor.begin(10), editor.leave());
  for (const char c : std::string("abcdefghijkl")) {
    terminal.show(editor.apply(Key::character(std::string(1, c)), 10), editor.leave());
  }
  terminal.show(editor.apply(Key::of(Key::Kind::Home), 10), editor.leave());
  // Down to the last row, to its start, and a line end.
  EXPECT_EQ(device.exitBytes, "\n\r\r\n");
}

}  // namespace
}  // namespace lvltext
