#pragma once

#include "colour/rgb.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tintwell {

// What a CSS colour value gives a page colour. Invalid is a value no browser
// takes: its declaration drops out of the cascade. Every other kind but
// Opaque is a colour in CSS that has no one opaque sRGB value here (a
// translucent one, transparent, currentcolor, a keyword such as inherit, a
// var() or calc(), a colour space this reader does not compute); it wins the
// cascade and leaves that page colour as it is.
struct CssColour {
    enum class Kind : std::uint8_t { Opaque, NotOpaque, Transparent, CurrentColor, Unresolved, Invalid };
    Kind kind = Kind::Invalid;
    Rgb rgb{};

    friend constexpr bool operator==(const CssColour&, const CssColour&) = default;
};

// A value of `color` or `background-color` by CSS Color 4: #rgb, #rgba,
// #rrggbb, #rrggbbaa, rgb()/rgba(), hsl()/hsla(), hwb(), the named colours.
CssColour parseCssColour(std::string_view value);

// The colour that a value of the `background` shorthand sets; Transparent,
// its initial value, when the value names none.
CssColour parseBackgroundColour(std::string_view value);

// The same, with where the colour stands in the value when it names one.
struct BackgroundColour {
    CssColour colour;
    bool component = false;
    std::size_t begin = 0;
    std::size_t end = 0;
};
BackgroundColour readBackgroundColour(std::string_view value);

// Whether a value holds var(), env() or attr(): known only once substituted.
bool holdsSubstitution(std::string_view value);

} // namespace tintwell
