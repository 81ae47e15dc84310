#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace lvltext {

/// Standard output and error, kept; no input.
class RecordingConsole final : public Console {
 public:
  std::string output;
  std::string error;
  void writeOutput(std::string_view bytes) override { output.append(bytes); }
  void writeError(std::string_view bytes) override { error.append(bytes); }
  bool inputIsTerminal() override { return false; }
  void discardFirstInputItem() override {}
  void readLineAtTerminal(std::string_view) override {}
};

/// The lines as a list with CR LF line ends.
inline std::string listOf(const std::vector<std::string>& lines) {
  std::string list;
  for (const std::string& line : lines) list += line + "\r\n";
  return list;
}

}  // namespace lvltext
