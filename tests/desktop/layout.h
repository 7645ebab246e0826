#pragma once

// Where the layout puts things, in device-independent pixels (its twips / 15),
// relative to the client area below the menu bar.

#include "image.h"

namespace tintwell::desktop {

inline constexpr int clientWidth = 417;
inline constexpr int clientHeight = 449;
inline constexpr int menuBarHeight = 19;
inline constexpr int clientLeft = 57; // 855 twips from the screen's corner
inline constexpr int clientTop = 70;  // 1050 twips
// Picture13, light red: Basic Colors frame at (8, 8), the swatch at (168, 48).
inline constexpr Rect lightRedSwatch{8 + 168, 8 + 48, 25, 25};
// Picture17's colour, inside its 2-pixel sunken border: Choose Color frame
// at (8, 152), the box at (16, 24, 73, 65).
inline constexpr Rect previewColour{8 + 16 + 2, 152 + 24 + 2, 73 - 4, 65 - 4};
// The About logo inside the About window: 2-pixel window border, frame at
// (8, 0), picture box at (24, 16) with a 2-pixel line, the 200x100 picture.
inline constexpr Rect aboutLogo{2 + 8 + 24 + 2, 2 + 0 + 16 + 2, 200, 100};

// The rectangle of `colour` through (cx, cy): its extent along that row and that column.
inline Rect runThrough(const Image& shot, int cx, int cy, Rgb colour)
{
    if (shot.at(cx, cy) != colour)
        return {cx, cy, 0, 0};
    int left = cx, right = cx, top = cy, bottom = cy;
    while (left > 0 && shot.at(left - 1, cy) == colour)
        --left;
    while (right + 1 < shot.width && shot.at(right + 1, cy) == colour)
        ++right;
    while (top > 0 && shot.at(cx, top - 1) == colour)
        --top;
    while (bottom + 1 < shot.height && shot.at(cx, bottom + 1) == colour)
        ++bottom;
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace tintwell::desktop
