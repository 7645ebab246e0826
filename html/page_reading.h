#pragma once

// Between the readers in this folder: how a colour read from CSS becomes a
// note, and the page model's reading of a page or of CSS rules.

#include "html/colour_reading.h"
#include "html/css_colour.h"

#include <optional>
#include <string_view>

namespace tintwell {

ReadNote cssNote(std::optional<std::size_t> slot, CssColour colour, ReadFrom from, std::string_view source);
void take(ColourReading& reading, ReadNote note);

// A page (a BODY tag or <style> elements) or CSS rules in one text, read
// as the page model reads them; kind Nothing when the text is neither.
ColourReading readPageColours(std::string_view text);

} // namespace tintwell
