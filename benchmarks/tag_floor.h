#pragma once

#include "colour/hex_code.h"

#include <array>
#include <cstddef>

namespace tintwell::bench {

using TagChars = std::array<char, 86>;

// The least work that writes the tag from its 15 channel bytes: a fixed
// template and a nibble table, lowercase words and uppercase digits.
TagChars floorTag(const PageColours& colours);

// The same tag through the C library's formatter, for reference.
int snprintfTag(char* out, std::size_t size, const PageColours& colours);

} // namespace tintwell::bench
