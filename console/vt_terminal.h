#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/edit_loop.h"
#include "console/screen_writers.h"
#include "console/vt_key_decoder.h"

namespace lvltext {

/// The system calls behind a terminal: its input bytes, the signals that concern the wait, and
/// the descriptor the echo goes to.
class TerminalDevice {
 public:
  struct Input {
    enum class Kind { Bytes, Timeout, Resized, Continued, Ended };
    Kind kind;
    std::string bytes;
  };
  virtual ~TerminalDevice() = default;
  /// Waits up to `milliseconds` (without limit when negative) for input bytes, a resize or
  /// the process's continuing after a stop.
  virtual Input wait(int milliseconds) = 0;
  virtual void write(std::string_view bytes) = 0;
  /// Writes `bytes`, then keeps `exitBytes` to be written in one piece when a signal ends or
  /// stops the process; a signal is held back meanwhile, so it sees both or neither.
  virtual void writeThenExitWith(std::string_view bytes, std::string_view exitBytes) = 0;
  /// The terminal's width in columns; 0 when it cannot be known.
  virtual std::size_t columns() = 0;
  /// True when the echo reaches the terminal itself (not a file or a pipe): it can then be
  /// asked where its cursor is, and a signal that ends the process leaves it a clean row.
  virtual bool echoIsTerminal() = 0;
};

/// A terminal as the wait's key source and screen: decodes its bytes into keys (a lone Esc is
/// told from a sequence by a short wait), draws with VT sequences, and asks for the cursor's
/// position with a cursor position report, keeping the keys typed meanwhile.
class VtTerminal final : public KeySource, public ScreenSink {
 public:
  /// With `cursorToLinesFirstRow` the terminal may put its cursor on the first row of its line
  /// when it rewraps its rows (see `ScreenSink::mayPutCursorOnItsLinesFirstRow`).
  VtTerminal(TerminalDevice& device, CharacterSet characterSet, bool cursorToLinesFirstRow = false)
      : device_(device), decoder_(characterSet), cursorToLinesFirstRow_(cursorToLinesFirstRow) {}

  WaitEvent next() override;
  std::size_t width() override { return device_.columns(); }
  void show(const std::vector<ScreenStep>& steps,
            const std::vector<ScreenStep>& exitSteps) override;
  std::optional<std::size_t> cursorColumn() override;
  bool holdsCursorAtRowEnd() override { return true; }
  bool mayPutCursorOnItsLinesFirstRow() override { return cursorToLinesFirstRow_; }

 private:
  /// Takes what `wait` brought in: keys, reports and events are kept for later.
  void take(const TerminalDevice::Input& input);

  TerminalDevice& device_;
  VtKeyDecoder decoder_;
  VtScreenWriter writer_;
  std::vector<Key> keys_;
  bool resized_ = false;
  bool continued_ = false;
  bool ended_ = false;
  /// Set once the terminal did not answer a report in time: it is not asked again.
  bool silent_ = false;
  bool cursorToLinesFirstRow_;
};

}  // namespace lvltext
