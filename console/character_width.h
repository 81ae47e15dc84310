#pragma once

#include <cstddef>
#include <string_view>

namespace lvltext {

/// Screen columns a terminal gives the character `codePoint`: 2 for East Asian wide and
/// fullwidth characters, 0 for combining marks and other zero-width characters, 1 for all
/// others. From a small table in the code, whatever the locale says.
unsigned characterWidth(char32_t codePoint);

/// The code point of the UTF-8 sequence `bytes`, or none (returns false) when it is not one
/// whole, well-formed sequence.
bool decodeUtf8(std::string_view bytes, char32_t& codePoint);

}  // namespace lvltext
