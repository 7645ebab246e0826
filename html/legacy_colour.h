#pragma once

#include "colour/rgb.h"

#include <optional>
#include <string_view>

namespace tintwell {

// A BODY tag attribute's value (UTF-8, character references already decoded)
// read by HTML's rules for parsing a legacy colour value, as browsers read
// bgcolor, text, link, vlink and alink: "fff" is #0F0F0F, "chucknorris"
// #C00000. Nothing for an empty value or "transparent", which leave the colour
// as it is. Reads at most the first 128 characters after the leading blanks.
std::optional<Rgb> parseLegacyColour(std::string_view value);

} // namespace tintwell
