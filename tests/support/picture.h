#pragma once

// Colours on the screen and a grabbed part of it.

#include "geometry.h"

#include <ostream>
#include <string>

namespace tintwell::testsupport {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, Rgb c);
// Six upper-case hex digits, as the tag writes a colour.
std::string hex(Rgb c);

// Part of the screen, 3 bytes a pixel, rows top to bottom.
struct Picture {
    Rect area;
    std::string rgb;
    Rgb at(Point absolute) const;
    // The darkest red value in `r`, for indicators drawn in grey.
    int darkest(Rect r) const;
};

} // namespace tintwell::testsupport
