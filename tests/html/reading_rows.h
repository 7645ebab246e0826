#pragma once

#include "colour/rgb.h"

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// A test row's name from the text it reads: letters and digits kept, the
// rest as '_', and its index after, so that every name is unique.
inline std::string rowName(std::string_view text, std::size_t index)
{
    std::string name;
    for (char c : text.substr(0, 40)) {
        const bool keep = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (keep || (!name.empty() && name.back() != '_'))
            name += keep ? c : '_';
    }
    return name + "_" + std::to_string(index);
}

// "#RRGGBB" for a colour, "-" for none: what a failed row prints.
inline std::string shown(const std::optional<Rgb>& colour)
{
    if (!colour)
        return "-";
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour->red, colour->green, colour->blue);
    return text;
}

} // namespace tintwell
