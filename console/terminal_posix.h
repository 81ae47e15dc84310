#pragma once

#include <string_view>

#include "console/vt_key_decoder.h"

namespace lvltext {

/// The character set of the locale's LC_CTYPE, as the environment sets it; the process's own
/// locale is left as it was.
CharacterSet localeCharacterSet();

/// Writes all of `bytes` to the descriptor, repeating short and interrupted writes; gives up
/// silently on an error (a console write that fails is not reported).
void writeAllPosix(int descriptor, std::string_view bytes);

/// For the whole run: a SIGPIPE or SIGXFSZ that a write of this process causes makes that write
/// fail instead of ending the process; sent by another process, it ends the process by its
/// default action. Signals the caller ignores stay ignored.
void handleWriteSignals();

/// In raw mode on the terminal `inputDescriptor`: writes `prompt` to `echoDescriptor`, reads one
/// line with echo there until Enter or until the terminal goes away, and writes CR LF. Every
/// signal that ends the process puts the cursor on a row of its own below the line and the
/// terminal back first; a stop signal does so while the process is stopped, and the line is
/// drawn again when it continues; a resize is followed at once.
void readLineAtPosixTerminal(int inputDescriptor, int echoDescriptor, std::string_view prompt);

}  // namespace lvltext
