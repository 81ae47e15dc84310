#pragma once

#include <string_view>

namespace lvltext {

/// Standard output, standard error and standard input of the process. Writes are unbuffered,
/// complete (a short write is repeated with the rest) and untranslated; a write that fails is
/// given up silently.
class Console {
 public:
  virtual ~Console() = default;
  virtual void writeOutput(std::string_view bytes) = 0;
  virtual void writeError(std::string_view bytes) = 0;
  /// True when standard input is an interactive terminal (a console).
  virtual bool inputIsTerminal() = 0;
  /// True when standard output is a terminal that shows UTF-8 text as characters (a UTF-8
  /// locale, or a console set to the UTF-8 code page).
  virtual bool outputShowsUtf8() { return false; }
  /// True when the console was made for this program alone, as when it was started by a
  /// double-click: the window closes as soon as the program ends. Never on POSIX.
  virtual bool consoleIsOwnedAlone() { return false; }
  /// Reads standard input up to the end of its first item (see discardFirstItem) and no
  /// further, and discards it. Returns at once at the end of the input.
  virtual void discardFirstInputItem() = 0;
  /// At the terminal, in raw mode: writes `prompt` to standard output, reads one line with echo
  /// there and editing (LineEditor) until Enter or until the terminal goes away, and writes
  /// CR LF; the line is discarded. Raw mode comes first so that no key typed after the prompt
  /// meets the terminal's own line editing. The terminal's settings are as before afterwards,
  /// also when a signal ends the process meanwhile.
  virtual void readLineAtTerminal(std::string_view prompt) = 0;
};

/// The process's own standard streams.
Console& systemConsole();

/// The line end of messages and reports for people on this system: CR LF on Windows, LF
/// elsewhere.
std::string_view systemLineEnd();

}  // namespace lvltext
