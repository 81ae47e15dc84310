#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/line_editor.h"

namespace lvltext {

/// How typed characters arrive as bytes: the character set of the locale.
enum class CharacterSet {
  /// Each character is one UTF-8 sequence; a byte that starts or continues none, and a
  /// sequence cut off or malformed, is a character of one column per byte.
  Utf8,
  /// Each byte is one character of one column.
  SingleByte,
};

/// Turns the bytes a terminal sends into keys: printable characters (see CharacterSet),
/// Backspace (DEL or BS), Tab, Enter (CR or LF), and the xterm and VT escape sequences for the
/// arrow, Home, End and Delete keys in both their CSI ("ESC [") and SS3 ("ESC O") forms.
/// Other control bytes and unknown sequences give no key. A cursor position report
/// ("ESC [ row ; column R") is kept apart for whoever asked for it.
class VtKeyDecoder {
 public:
  explicit VtKeyDecoder(CharacterSet characterSet = CharacterSet::Utf8)
      : characterSet_(characterSet) {}

  /// Takes the next byte and appends the keys it completes to `keys`.
  void feed(char byte, std::vector<Key>& keys);
  /// True while the bytes so far may be the start of a sequence: the caller waits briefly for
  /// more, and calls `timeout` if none come, so a lone Esc press is told from a sequence and a
  /// cut-off UTF-8 sequence is shown at once.
  bool waitingForMore() const { return state_ != State::Ground; }
  /// No more bytes came: a lone Esc is the Esc key; a cut-off escape sequence is dropped; the
  /// bytes of a cut-off UTF-8 sequence are characters of one column each.
  void timeout(std::vector<Key>& keys);
  /// The last cursor position report (row and column counted from 0), once.
  std::optional<ScreenPosition> takeCursorReport();

 private:
  enum class State { Ground, Escape, ControlSequence, SingleShift, Utf8 };

  void ground(unsigned char byte, std::vector<Key>& keys);
  void finishControlSequence(unsigned char final, std::vector<Key>& keys);
  /// The pending UTF-8 bytes as characters: one, when they form one, or one per byte.
  void flushUtf8(std::vector<Key>& keys);

  CharacterSet characterSet_;
  std::optional<ScreenPosition> cursorReport_;

  State state_ = State::Ground;
  std::string pending_;  // parameters of a control sequence, or the bytes of a UTF-8 character
  std::size_t utf8Missing_ = 0;
};

}  // namespace lvltext
