#pragma once

#include <QRect>

namespace tintwell {

// Converts the layout's twips (1/1440 inch) into device-independent pixels.
// Qt scales those to the screen, so 96 dpi here means 15 twips a pixel.
constexpr int twipsToPixels(int twips) { return (twips + 7) / 15; }

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

} // namespace tintwell
