#pragma once

// Places on an X screen, in its device pixels.

#include <ostream>

namespace tintwell::testsupport {

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

// As X geometry strings read: WIDTHxHEIGHT+X+Y.
inline std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.width << 'x' << r.height << '+' << r.x << '+' << r.y;
}

// The window itself in absolute coordinates, not the frame around it.
struct WindowGeometry : Rect {
    bool overrideRedirect = false; // a menu or tooltip, which no window manager frames
    bool operator==(const WindowGeometry&) const = default;
};

} // namespace tintwell::testsupport
