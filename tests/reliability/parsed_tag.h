#pragma once

// A copied tag read back into its colours and case, to hold against the screen.

#include "support/image.h"

#include <array>
#include <optional>
#include <string>

namespace tintwell::reliability {

// The five colours and the case of a well-formed tag.
struct ParsedTag {
    std::array<Rgb, 5> colours; // bgcolor, text, link, vlink, alink
    bool upperWords = false;
    std::optional<bool> upperHex; // nothing when no hex digit is a letter
};
// The tag's colours, or the reason it is not a well-formed 86-character tag.
std::optional<ParsedTag> parseTag(const std::string& tag, std::string* why = nullptr);
// Whether `seen` on the screen shows `colour`: light grey from a pick is 195
// on the bars and in the tag, but 192 on the screen.
bool shows(Rgb seen, Rgb colour);
// The same for the sample window, which the View menu may show as a reader
// with a colour-vision deficiency sees it.
bool showsToSomeReader(Rgb seen, Rgb colour);

} // namespace tintwell::reliability
