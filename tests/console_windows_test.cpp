// Drives the real program in a Windows console that it shares with this test: keys go in as
// console input events, the screen is read back from the console's buffer, and the console's
// modes are compared before and after. Run inside a console (under wine, from a terminal).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end.h"
#include "process.h"
#include "process_windows.h"

namespace lvltext::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// True under wine, whose console sends Ctrl+Break to no process group and ends a wait that a
/// Ctrl+C interrupts as if the console had gone away.
bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

BOOL WINAPI survive(DWORD) {
  return TRUE;  // Ctrl+C and Ctrl+Break are meant for the program under test
}

struct SessionOptions {
  bool vt = false;
  bool outputToFile = false;
  SHORT width = 80;
  UINT codePage = 0;
  /// The program gets a process group of its own, which Ctrl+Break can be sent to.
  bool processGroup = false;
};

class ConsoleSession {
 public:
  explicit ConsoleSession(SessionOptions options) : options_(options) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    input_ =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, OPEN_EXISTING, 0, nullptr);
    output_ =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, OPEN_EXISTING, 0, nullptr);
    if (input_ == INVALID_HANDLE_VALUE || output_ == INVALID_HANDLE_VALUE) {
      throw std::runtime_error("no console: run this test in one");
    }
    SetConsoleCtrlHandler(survive, TRUE);
    SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    SetConsoleMode(output_, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT |
                                (options.vt ? ENABLE_VIRTUAL_TERMINAL_PROCESSING : 0));
    GetConsoleMode(input_, &inputModeBefore_);
    GetConsoleMode(output_, &outputModeBefore_);
    if (options.codePage != 0) {
      codePageBefore_ = GetConsoleCP();
      SetConsoleCP(options.codePage);
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output_, &info);
    width_ = info.dwSize.X;
    height_ = info.dwSize.Y;
    if (options.width != width_) {
      SMALL_RECT window{0, 0, static_cast<SHORT>(options.width - 1),
                        static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top)};
      SetConsoleWindowInfo(output_, TRUE, &window);
      if (!SetConsoleScreenBufferSize(output_, COORD{options.width, height_})) {
        throw std::runtime_error("cannot set the console's width");
      }
      width_ = options.width;
    }
    clearScreen();
    FlushConsoleInputBuffer(input_);

    fs::copy(overflowInput, work_.path());
    HANDLE standardOutput = output_;
    if (options.outputToFile) {
      standardOutput = CreateFileW((work_.path() / "stdout").wstring().c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    process_ = startProcess(LVLTEXT5_PATH, {}, work_.path(), input_, standardOutput, standardOutput,
                            options.processGroup ? CREATE_NEW_PROCESS_GROUP : 0);
    if (options.outputToFile) CloseHandle(standardOutput);
  }

  ~ConsoleSession() {
    if (process_.hProcess != nullptr) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, INFINITE);
      }
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    if (codePageBefore_ != 0) SetConsoleCP(codePageBefore_);
    SetConsoleMode(output_,
                   outputModeBefore_ & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING));
    clearScreen();
    CloseHandle(input_);
    CloseHandle(output_);
  }
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  /// The buffer's rows as text, without trailing blanks.
  std::vector<std::string> rows() const {
    std::vector<std::string> texts;
    std::string row(static_cast<std::size_t>(width_), ' ');
    for (SHORT y = 0; y < height_; ++y) {
      DWORD read = 0;
      ReadConsoleOutputCharacterA(output_, row.data(), static_cast<DWORD>(width_), COORD{0, y},
                                  &read);
      std::string text = row.substr(0, read);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      texts.push_back(text);
    }
    return texts;
  }

  COORD cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output_, &info);
    return info.dwCursorPosition;
  }

  /// Waits until a row starts with `text`; returns its index, or -1.
  int waitForRow(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<std::string> shown = rows();
      for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].starts_with(text)) return static_cast<int>(i);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  /// Waits until the rows from `row` on start with `expected` and the cursor is at `cursor`
  /// (relative to `row`); false if they do not in time.
  bool waitForScreen(int row, const std::vector<std::string>& expected, COORD cursor) const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      const std::vector<std::string> shown = rows();
      const COORD now = this->cursor();
      if (static_cast<std::size_t>(row) + expected.size() <= shown.size() &&
          std::equal(expected.begin(), expected.end(), shown.begin() + row) && now.X == cursor.X &&
          now.Y == row + cursor.Y) {
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
  }

  /// Gives the console's buffer a new width, as a user resizing the window does.
  bool setWidth(SHORT width) {
    if (!SetConsoleScreenBufferSize(output_, COORD{width, height_})) return false;
    width_ = width;
    return true;
  }

  void typeText(std::u16string_view text) {
    for (const char16_t c : text) press(0, c);
  }
  void press(WORD virtualKey, char16_t character = 0) {
    INPUT_RECORD records[2]{};
    for (int i = 0; i < 2; ++i) {
      records[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      key.bKeyDown = i == 0;
      key.wRepeatCount = 1;
      key.wVirtualKeyCode = virtualKey;
      key.uChar.UnicodeChar = static_cast<WCHAR>(character);
    }
    DWORD written = 0;
    WriteConsoleInputW(input_, records, 2, &written);
  }

  /// Waits for the program to end; its exit code, or -1 when it had to be ended.
  long long waitForExit() {
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "the program did not end";
      return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

  bool modesRestored() const {
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    GetConsoleMode(input_, &inputMode);
    GetConsoleMode(output_, &outputMode);
    return inputMode == inputModeBefore_ && outputMode == outputModeBefore_;
  }

  /// Processor time the program has used, in 100 ns units.
  ULONGLONG processorTime() const {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process_.hProcess, &created, &exited, &kernel, &user);
    const auto value = [](FILETIME time) {
      return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return value(kernel) + value(user);
  }

  DWORD processId() const { return process_.dwProcessId; }
  std::string outputFile() const { return readFile(work_.path() / "stdout"); }
  fs::path patchScript() const { return work_.path() / "Q5PATCHFILE.TXT"; }

 private:
  void clearScreen() {
    DWORD written = 0;
    FillConsoleOutputCharacterA(output_, ' ', static_cast<DWORD>(width_) * height_, COORD{0, 0},
                                &written);
    SetConsoleCursorPosition(output_, COORD{0, 0});
  }

  SessionOptions options_;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  DWORD inputModeBefore_ = 0;
  DWORD outputModeBefore_ = 0;
  UINT codePageBefore_ = 0;
  SHORT width_ = 80;
  SHORT height_ = 25;
  TemporaryDirectory work_;
  PROCESS_INFORMATION process_{};
};

// In a 40-column console a line of 60 characters takes two rows; every edit leaves exactly the
// prompt and the line, with the cursor in its place, whether the console takes VT sequences or
// shows them as text.
TEST(WindowsConsoleTest, ALineLongerThanARowIsEditedInPlace) {
  const std::string sixty = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
  struct Step {
    std::u16string text;
    WORD key;
    int times;
    std::vector<std::string> rows;
    COORD cursor;  // relative to the prompt's row
  };
  const std::u16string sixtyWide(sixty.begin(), sixty.end());
  const std::string firstRow = "? X" + sixty.substr(0, 37);
  const Step steps[] = {
      {sixtyWide, 0, 1, {"? " + sixty.substr(0, 38), sixty.substr(38)}, {22, 1}},
      {u"", VK_HOME, 1, {"? " + sixty.substr(0, 38), sixty.substr(38)}, {2, 0}},
      {u"X", 0, 1, {firstRow, sixty.substr(37)}, {3, 0}},
      {u"", VK_END, 1, {firstRow, sixty.substr(37)}, {23, 1}},
      {u"", VK_BACK, 23, {firstRow, ""}, {0, 1}},
      {u"", VK_LEFT, 1, {firstRow, ""}, {39, 0}},
      {u"", VK_BACK, 1, {"? X" + sixty.substr(0, 35) + sixty.substr(36, 1), ""}, {38, 0}},
      {u"", VK_RIGHT, 2, {"? X" + sixty.substr(0, 35) + sixty.substr(36, 1), ""}, {39, 0}},
      {u"", VK_ESCAPE, 1, {"?", ""}, {2, 0}},
  };
  for (const bool vt : {false, true}) {
    ConsoleSession session({.vt = vt, .width = 40});
    const int promptRow = session.waitForRow("?");
    ASSERT_GE(promptRow, 0) << "no prompt";
    for (const Step& step : steps) {
      for (int i = 0; i < step.times; ++i) {
        if (step.key != 0) session.press(step.key);
        session.typeText(step.text);
      }
      session.waitForScreen(promptRow, step.rows, step.cursor);
      const std::vector<std::string> rows = session.rows();
      for (std::size_t i = 0; i < step.rows.size(); ++i) {
        EXPECT_EQ(rows[static_cast<std::size_t>(promptRow) + i], step.rows[i])
            << (vt ? "VT" : "console calls") << ", after key " << step.key;
      }
      const COORD cursor = session.cursor();
      EXPECT_EQ(cursor.X, step.cursor.X) << (vt ? "VT" : "console calls") << " " << step.key;
      EXPECT_EQ(cursor.Y, promptRow + step.cursor.Y) << (vt ? "VT" : "console calls");
    }
    session.press(VK_RETURN, u'\r');
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_TRUE(session.modesRestored());
  }
}

// Ctrl+C and Ctrl+Break end the program by their default handling, with the console's input
// and output modes put back first.
TEST(WindowsConsoleTest, CtrlCAndCtrlBreakPutTheModesBack) {
  for (const DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}}) {
    // Ctrl+Break goes to the program's own process group; Ctrl+C, which a new group ignores,
    // to everything in the console (this test lets it pass).
    const bool ownGroup = event == CTRL_BREAK_EVENT;
    ConsoleSession session({.width = 40, .processGroup = ownGroup});
    const int promptRow = session.waitForRow("?");
    ASSERT_GE(promptRow, 0);
    // Two rows, the cursor on the first: the line is left on a row of its own below both.
    const std::string half = "half a line, and long enough to take a second row";
    session.typeText(std::u16string(half.begin(), half.end()));
    session.press(VK_HOME);
    ASSERT_TRUE(session.waitForScreen(promptRow, {"? " + half.substr(0, 38), half.substr(38)},
                                      COORD{2, 0}));
    if (!GenerateConsoleCtrlEvent(event, ownGroup ? session.processId() : 0)) {
      EXPECT_TRUE(underWine() && ownGroup) << "cannot send event " << event;
      std::printf("Ctrl+Break cannot be sent here: not checked\n");
      continue;
    }
    const long long status = session.waitForExit();
    if (!underWine()) {
      EXPECT_EQ(status, static_cast<long long>(STATUS_CONTROL_C_EXIT)) << event;
    }
    EXPECT_NE(status, -1) << event;
    EXPECT_TRUE(session.modesRestored()) << event;
    EXPECT_EQ(session.cursor().X, 0) << event;
    EXPECT_EQ(session.cursor().Y, promptRow + 2) << event;
  }
}

// A change of the buffer's width is followed at once, before any key: the prompt and the line
// are shown once, wrapped at the new width, and typing goes on from there.
TEST(WindowsConsoleTest, AResizeIsFollowedAtOnce) {
  const std::string line = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 50
  for (const bool vt : {false, true}) {
    ConsoleSession session({.vt = vt, .width = 40});
    const int promptRow = session.waitForRow("?");
    ASSERT_GE(promptRow, 0);
    session.typeText(std::u16string(line.begin(), line.end()));
    ASSERT_TRUE(session.waitForScreen(promptRow, {"? " + line.substr(0, 38), line.substr(38)},
                                      COORD{12, 1}));
    ASSERT_TRUE(session.setWidth(60));
    EXPECT_TRUE(session.waitForScreen(promptRow, {"? " + line, ""}, COORD{52, 0}))
        << (vt ? "VT" : "console calls") << ::testing::PrintToString(session.rows());
    session.typeText(u"xyz");
    EXPECT_TRUE(session.waitForScreen(promptRow, {"? " + line + "xyz", ""}, COORD{55, 0}))
        << (vt ? "VT" : "console calls") << ::testing::PrintToString(session.rows());
    session.press(VK_RETURN, u'\r');
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_TRUE(session.modesRestored());
  }
}

TEST(WindowsConsoleTest, WaitingUsesNoProcessorTime) {
  ConsoleSession session({});
  ASSERT_GE(session.waitForRow("?"), 0);
  std::this_thread::sleep_for(200ms);
  const ULONGLONG before = session.processorTime();
  std::this_thread::sleep_for(2s);
  // A spinning wait would use nearly all of the two seconds.
  EXPECT_LT(session.processorTime() - before, 2'000'000u);  // 200 ms
  session.press(VK_RETURN, u'\r');
  EXPECT_EQ(session.waitForExit(), 0);
}

// With standard output sent to a file the file gets the notice, "? ", the echo and CR LF; a
// typed character that the console's code page cannot show is not echoed at all (never as
// "?"), one that it can show is echoed in that code page.
TEST(WindowsConsoleTest, OutputToAFileGetsTheEchoInTheConsolesCodePage) {
  ConsoleSession session({.outputToFile = true, .codePage = 437});
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (session.outputFile().find("? ") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  session.typeText(u"a\u4E2D\u00E9b");
  session.press(VK_RETURN, u'\r');
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.outputFile(), notice +
                                      "? a\x82"
                                      "b\r\n");
  EXPECT_EQ(readFile(session.patchScript()), readFile(overflowScript));
  EXPECT_TRUE(session.modesRestored());
}

}  // namespace
}  // namespace lvltext::testing
