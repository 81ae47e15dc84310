#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "console/console.h"
#include "console/edit_loop.h"
#include "console/first_item.h"
#include "console/line_editor.h"
#include "console/screen_writers.h"
#include "console/windows_key_mapping.h"

namespace lvltext {
namespace {

// How long one look at the console input waits before looking again.
constexpr DWORD inputWaitMilliseconds = 25;

void movePosition(HANDLE file, LONGLONG distance) {
  if (distance == 0) return;
  LARGE_INTEGER move;
  move.QuadPart = distance;
  SetFilePointerEx(file, move, nullptr, FILE_CURRENT);
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void writeAll(HANDLE handle, std::string_view bytes) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  const bool console = isConsole(handle);
  while (!bytes.empty()) {
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    DWORD written = 0;
    const BOOL done = console ? WriteConsoleA(handle, bytes.data(), size, &written, nullptr)
                              : WriteFile(handle, bytes.data(), size, &written, nullptr);
    if (!done || written == 0) return;
    bytes.remove_prefix(written);
  }
}

// The console modes as they were before the wait; put back by the control handler too, which
// then lets the default handling of Ctrl+C and Ctrl+Break end the process.
HANDLE savedInput = nullptr;
DWORD savedInputMode = 0;
HANDLE savedOutput = nullptr;
DWORD savedOutputMode = 0;
volatile LONG modesChanged = 0;
/// The buffer row below which the line ends, for the control handler to leave the line on a row
/// of its own; -1 when there is none.
volatile LONG exitRow = -1;

void restoreModes() {
  if (InterlockedExchange(&modesChanged, 0) == 0) return;
  SetConsoleMode(savedInput, savedInputMode);
  if (savedOutput != nullptr) SetConsoleMode(savedOutput, savedOutputMode);
}

BOOL WINAPI restoreModesOnControl(DWORD) {
  const LONG row = InterlockedExchange(&exitRow, -1);
  if (row >= 0 && savedOutput != nullptr) {
    SetConsoleCursorPosition(savedOutput, COORD{0, static_cast<SHORT>(row)});
    DWORD written = 0;
    WriteConsoleA(savedOutput, "\r\n", 2, &written, nullptr);
  }
  restoreModes();
  return FALSE;
}

/// Key-at-a-time input without the console's own echo and line editing, for the time of one
/// wait. Ctrl+C and Ctrl+Break keep their default effect.
class RawConsole {
 public:
  RawConsole(HANDLE input, HANDLE output) {
    if (!GetConsoleMode(input, &savedInputMode)) return;
    savedInput = input;
    savedOutput = nullptr;
    if (isConsole(output) && GetConsoleMode(output, &savedOutputMode)) savedOutput = output;
    SetConsoleCtrlHandler(restoreModesOnControl, TRUE);
    InterlockedExchange(&modesChanged, 1);
    // Window input: a change of the buffer's size arrives as an event.
    const DWORD inputMode = (savedInputMode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT) &
                            ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    SetConsoleMode(input, inputMode);
    if (savedOutput != nullptr) SetConsoleMode(output, savedOutputMode | ENABLE_PROCESSED_OUTPUT);
  }
  ~RawConsole() {
    InterlockedExchange(&exitRow, -1);
    restoreModes();
    SetConsoleCtrlHandler(restoreModesOnControl, FALSE);
  }
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;
};

/// A console screen buffer drawn on with the console's own functions, which every console has,
/// also those that show VT sequences as text (before Windows 10, or with VT processing off).
class WindowsConsoleScreen final : public ConsoleScreen {
 public:
  explicit WindowsConsoleScreen(HANDLE output) : output_(output) {}

  Info info() override {
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    Info result;
    if (GetConsoleScreenBufferInfo(output_, &buffer)) {
      result.width = static_cast<std::size_t>(std::max<SHORT>(buffer.dwSize.X, 1));
      result.height = static_cast<std::size_t>(std::max<SHORT>(buffer.dwSize.Y, 1));
      result.cursorRow = static_cast<std::size_t>(buffer.dwCursorPosition.Y);
      result.cursorColumn = static_cast<std::size_t>(buffer.dwCursorPosition.X);
      attributes_ = buffer.wAttributes;
    }
    return result;
  }
  void setCursor(std::size_t row, std::size_t column) override {
    SetConsoleCursorPosition(output_, cell(row, column));
  }
  void writeAt(std::size_t row, std::size_t column, std::string_view bytes) override {
    DWORD written = 0;
    WriteConsoleOutputCharacterA(output_, bytes.data(), static_cast<DWORD>(bytes.size()),
                                 cell(row, column), &written);
  }
  void blank(std::size_t row, std::size_t column, std::size_t count) override {
    DWORD written = 0;
    FillConsoleOutputCharacterA(output_, ' ', static_cast<DWORD>(count), cell(row, column),
                                &written);
    FillConsoleOutputAttribute(output_, attributes_, static_cast<DWORD>(count), cell(row, column),
                               &written);
  }
  void scrollUp(std::size_t rows) override {
    const Info now = info();
    SMALL_RECT moved{0, static_cast<SHORT>(rows), static_cast<SHORT>(now.width - 1),
                     static_cast<SHORT>(now.height - 1)};
    CHAR_INFO fill{};
    fill.Char.AsciiChar = ' ';
    fill.Attributes = attributes_;
    ScrollConsoleScreenBuffer(output_, &moved, nullptr, COORD{0, 0}, &fill);
  }

 private:
  static COORD cell(std::size_t row, std::size_t column) {
    return COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)};
  }

  HANDLE output_;
  WORD attributes_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
};

std::string encodeForConsole(std::u16string_view text) {
  const UINT codePage = GetConsoleCP();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  BOOL lossy = FALSE;
  // UTF-8 and some other code pages take no default-character arguments.
  const bool reportsLoss = codePage != CP_UTF8 && codePage != 65000;
  const int length = WideCharToMultiByte(codePage, 0, wide, size, nullptr, 0, nullptr,
                                         reportsLoss ? &lossy : nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide, size, bytes.data(), length, nullptr,
                      reportsLoss ? &lossy : nullptr);
  return lossy ? std::string() : bytes;
}

/// Standard input when it is not a console.
class WindowsRedirectedInput final : public RedirectedInput {
 public:
  explicit WindowsRedirectedInput(HANDLE input) : input_(input) {}
  std::size_t read(char* buffer, std::size_t size) override {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
    if (!ReadFile(input_, buffer, wanted, &count, nullptr)) return 0;
    return count;
  }
  bool canPutBack() override { return GetFileType(input_) == FILE_TYPE_DISK; }
  void putBack(std::size_t count) override { movePosition(input_, -static_cast<LONGLONG>(count)); }
  bool peek(char& byte) override {
    DWORD available = 0;
    return GetFileType(input_) == FILE_TYPE_PIPE &&
           PeekNamedPipe(input_, &byte, 1, &available, nullptr, nullptr) && available == 1;
  }

 private:
  HANDLE input_;
};

/// The console as the wait's key source and screen. On a console its own functions draw the
/// line: every console has them, with or without VT processing. Into a file or a pipe the
/// editor's VT bytes go as they are.
class WindowsConsoleTerminal final : public KeySource, public ScreenSink {
 public:
  WindowsConsoleTerminal(HANDLE input, HANDLE output)
      : input_(input),
        output_(output),
        onConsole_(isConsole(output)),
        consoleScreen_(output),
        mapper_(encodeForConsole) {
    if (onConsole_) consoleWriter_.emplace(consoleScreen_);
  }

  WaitEvent next() override {
    if (!typedAfterResize_.empty()) {
      WaitEvent keys{WaitEvent::Kind::Keys, std::move(typedAfterResize_)};
      typedAfterResize_.clear();
      return keys;
    }
    for (;;) {
      const DWORD ready = WaitForSingleObject(input_, inputWaitMilliseconds);
      if (ready == WAIT_TIMEOUT) continue;
      if (ready != WAIT_OBJECT_0) return {WaitEvent::Kind::Ended, {}};
      INPUT_RECORD records[64];
      DWORD count = 0;
      if (!ReadConsoleInputW(input_, records, 64, &count)) {
        return {WaitEvent::Kind::Ended, {}};  // the console went away
      }
      std::vector<Key> keys;
      bool resized = false;
      for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
        if (records[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        mapper_.map({key.bKeyDown != FALSE, key.wVirtualKeyCode,
                     static_cast<char16_t>(key.uChar.UnicodeChar), key.wRepeatCount},
                    keys);
      }
      // The resize first: keys that came with it are drawn after the line is at its new width.
      if (resized) {
        typedAfterResize_ = std::move(keys);
        return {WaitEvent::Kind::Resized, {}};
      }
      if (!keys.empty()) return {WaitEvent::Kind::Keys, std::move(keys)};
    }
  }

  std::size_t width() override {
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    if (onConsole_ && GetConsoleScreenBufferInfo(output_, &buffer) && buffer.dwSize.X > 0) {
      return static_cast<std::size_t>(buffer.dwSize.X);
    }
    return 0;
  }

  void show(const std::vector<ScreenStep>& steps,
            const std::vector<ScreenStep>& exitSteps) override {
    if (consoleWriter_) {
      consoleWriter_->render(steps);
    } else {
      writeAll(output_, vtWriter_.render(steps));
    }
    prepareExit(exitSteps);
  }

  std::optional<std::size_t> cursorColumn() override {
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    if (!onConsole_ || !GetConsoleScreenBufferInfo(output_, &buffer)) return std::nullopt;
    return static_cast<std::size_t>(buffer.dwCursorPosition.X);
  }

  /// Keeps the buffer row below which the line ends for the control handler.
  void prepareExit(const std::vector<ScreenStep>& steps) {
    LONG row = -1;
    if (consoleWriter_ && !steps.empty() && steps.back().kind == ScreenStep::Kind::LineEnd) {
      const long long bufferRow = consoleWriter_->bufferRowOf(steps.back().position.row);
      if (bufferRow >= 0 && bufferRow < 0x7FFF) row = static_cast<LONG>(bufferRow);
    }
    InterlockedExchange(&exitRow, row);
  }

 private:
  HANDLE input_;
  HANDLE output_;
  bool onConsole_;
  WindowsConsoleScreen consoleScreen_;
  std::optional<ConsoleScreenWriter> consoleWriter_;
  VtScreenWriter vtWriter_;
  WindowsKeyMapper mapper_;
  std::vector<Key> typedAfterResize_;
};

class WindowsConsole final : public Console {
 public:
  WindowsConsole() {
    // Whatever reaches the C runtime's streams goes out untranslated too.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
  }

  void writeOutput(std::string_view bytes) override {
    writeAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
  }
  void writeError(std::string_view bytes) override {
    writeAll(GetStdHandle(STD_ERROR_HANDLE), bytes);
  }
  bool inputIsTerminal() override { return isConsole(GetStdHandle(STD_INPUT_HANDLE)); }
  bool outputShowsUtf8() override {
    return isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) && GetConsoleOutputCP() == CP_UTF8;
  }
  bool consoleIsOwnedAlone() override {
    // Started from a command prompt or a batch file, the shell shares the console too.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
  }

  void discardFirstInputItem() override {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return;
    WindowsRedirectedInput redirected(input);
    discardFirstItem(redirected);
  }

  void readLineAtTerminal(std::string_view prompt) override {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const RawConsole raw(input, output);
    WindowsConsoleTerminal terminal(input, output);
    editLine(prompt, terminal, terminal);
  }
};

}  // namespace

Console& systemConsole() {
  static WindowsConsole console;
  return console;
}

std::string_view systemLineEnd() {
  return "\r\n";
}

}  // namespace lvltext
