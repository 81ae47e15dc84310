#include "console/vt_terminal.h"

#include <chrono>

namespace lvltext {
namespace {

// How long to wait for the rest of an escape sequence before taking ESC as the Esc key, and for
// the rest of a UTF-8 sequence before showing its bytes as they are.
constexpr int sequenceWaitMilliseconds = 25;
// How long a terminal may take to answer where its cursor is, on a loaded machine too.
constexpr auto reportWait = std::chrono::milliseconds(500);

}  // namespace

void VtTerminal::take(const TerminalDevice::Input& input) {
  switch (input.kind) {
    case TerminalDevice::Input::Kind::Bytes:
      for (const char byte : input.bytes) decoder_.feed(byte, keys_);
      break;
    case TerminalDevice::Input::Kind::Timeout:
      decoder_.timeout(keys_);
      break;
    case TerminalDevice::Input::Kind::Resized:
      resized_ = true;
      break;
    case TerminalDevice::Input::Kind::Continued:
      continued_ = true;
      break;
    case TerminalDevice::Input::Kind::Ended:
      ended_ = true;
      break;
  }
}

WaitEvent VtTerminal::next() {
  for (;;) {
    if (!keys_.empty()) {
      WaitEvent event{WaitEvent::Kind::Keys, std::move(keys_)};
      keys_.clear();
      return event;
    }
    if (continued_) {
      // Drawing anew follows a resize during the stop too.
      continued_ = false;
      resized_ = false;
      return {WaitEvent::Kind::Continued, {}};
    }
    if (resized_) {
      resized_ = false;
      return {WaitEvent::Kind::Resized, {}};
    }
    if (ended_) return {WaitEvent::Kind::Ended, {}};
    take(device_.wait(decoder_.waitingForMore() ? sequenceWaitMilliseconds : -1));
    // A report that came late is no key.
    decoder_.takeCursorReport();
  }
}

void VtTerminal::show(const std::vector<ScreenStep>& steps,
                      const std::vector<ScreenStep>& exitSteps) {
  const std::string bytes = writer_.render(steps);
  if (!device_.echoIsTerminal()) {
    device_.write(bytes);
    return;
  }
  // Worked out on a copy: the writer itself stays where the screen is.
  VtScreenWriter afterwards = writer_;
  device_.writeThenExitWith(bytes, afterwards.render(exitSteps));
}

std::optional<std::size_t> VtTerminal::cursorColumn() {
  if (silent_ || ended_ || !device_.echoIsTerminal()) return std::nullopt;
  decoder_.takeCursorReport();
  device_.write("\x1b[6n");
  const auto deadline = std::chrono::steady_clock::now() + reportWait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const TerminalDevice::Input input = device_.wait(static_cast<int>(left.count()));
    if (input.kind == TerminalDevice::Input::Kind::Timeout) break;
    take(input);
    if (const std::optional<ScreenPosition> report = decoder_.takeCursorReport()) {
      return report->column;
    }
    if (ended_) return std::nullopt;
  }
  silent_ = true;
  return std::nullopt;
}

}  // namespace lvltext
