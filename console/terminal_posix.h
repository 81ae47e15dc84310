#pragma once

#include <string_view>

namespace lvltext {

/// Writes all of `bytes` to the descriptor, repeating short and interrupted writes; gives up
/// silently on an error (a console write that fails is not reported).
void writeAllPosix(int descriptor, std::string_view bytes);

/// Lets SIGPIPE and SIGXFSZ that a write causes fail that write instead of ending the process,
/// for the whole run. Signals the caller ignores stay ignored.
void handleWriteSignals();

/// In raw mode on the terminal `inputDescriptor`: writes `prompt` to `echoDescriptor`, reads one
/// line with echo there until Enter or until the terminal goes away, and writes CR LF. Every
/// signal that ends the process puts the terminal back first; a stop signal puts it back while
/// the process is stopped and the line is drawn again when it continues.
void readLineAtPosixTerminal(int inputDescriptor, int echoDescriptor, std::string_view prompt);

}  // namespace lvltext
