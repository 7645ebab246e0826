/*
 * Looks up colours in a grabbed part of the screen by absolute position, subtracting the corner of
 * `area` before indexing its 3-byte pixels.
 */
#include "picture.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tintwell::testsupport {

std::ostream& operator<<(std::ostream& out, Rgb c)
{
    return out << '(' << c.red << ',' << c.green << ',' << c.blue << ')';
}

std::string hex(Rgb c)
{
    char six[8];
    std::snprintf(six, sizeof six, "%02X%02X%02X", c.red, c.green, c.blue);
    return six;
}

Rgb Picture::at(Point absolute) const
{
    if (!area.contains(absolute))
        throw std::out_of_range("pixel outside the picture");
    // With `area` at (100, 50) and 10 wide, (103, 52) starts at byte (2 * 10 + 3) * 3 = 69.
    const std::size_t i = (static_cast<std::size_t>(absolute.y - area.y) * static_cast<std::size_t>(area.width) +
                           static_cast<std::size_t>(absolute.x - area.x)) * 3;
    // Through unsigned char, or a byte of 0xFF could read as -1.
    auto byte = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(rgb[i + k])); };
    return {byte(0), byte(1), byte(2)};
}

int Picture::darkest(Rect r) const
{
    int darkest = 255;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            darkest = std::min(darkest, at({x, y}).red);
    return darkest;
}

} // namespace tintwell::testsupport
