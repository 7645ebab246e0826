#pragma once

#include "colour/rgb.h"

#include <string>

namespace tintwell {

// The five colours as the CSS rules that give a page what the BODY tag's
// attributes give it: four lines, each ending in a line feed. CSS words are
// always lower case; `digits` is the case of the letters A to F.
std::string buildCssRules(const PageColours& colours, LetterCase digits);

} // namespace tintwell
