/*
 * Shared fixtures for the end-to-end tests: the path of each built program by name, the overflow
 * notice the programs print, each program's entry list and patch script names, and the overflow
 * scenario's input folder and expected script.
 */
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace lvltext::testing {

// LVLTEXT_DATA_DIR and the four *_PATH macros must be defined at build time; every scenario folder
// lives under this path.
inline const std::filesystem::path dataDirectory = LVLTEXT_DATA_DIR;

inline std::filesystem::path programPath(const std::string& name) {
  if (name == "lvltext6") return LVLTEXT6_PATH;
  if (name == "lvltext5") return LVLTEXT5_PATH;
  if (name == "lvltext-check") return LVLTEXT_CHECK_PATH;
  if (name == "lvltext-lists") return LVLTEXT_LISTS_PATH;
  // Any other name, such as a misspelled program file in a scenario, throws and fails that test
  // instead of running nothing.
  throw std::runtime_error("unknown program " + name);
}

// Each line ends in CR LF, so the notice matches the programs' standard output byte for byte.
inline const std::string notice =
    "Level namespace exceeded!\r\n"
    "Your level names and entry texts are too large for the available game space!\r\n"
    "The simplest thing to do is to shorten your level entry texts!\r\n";

struct ProgramFiles {
  const char* program;
  const char* entryList;
  const char* patchScript;
};
// Tests read the digit at index 7 of the program name ("lvltext6"[7] is '6') to build these same
// file names.
inline const ProgramFiles bothPrograms[] = {
    {"lvltext6", "6ENTER.TXT", "Q6PATCHFILE.TXT"},
    {"lvltext5", "5ENTER.TXT", "Q5PATCHFILE.TXT"},
};

/// A scenario whose names overflow the namespace of lvltext5, and the script it leaves.
inline const std::filesystem::path overflowInput = dataDirectory / "limit_1232_5" / "input";
inline const std::filesystem::path overflowScript =
    dataDirectory / "limit_1232_5" / "expected" / "Q5PATCHFILE.TXT";

}  // namespace lvltext::testing
