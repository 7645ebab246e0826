#pragma once

// Pictures with their alpha channel: the screen of either desktop, the window
// icon and the art they are compared with.

#include "support/geometry.h"
#include "support/picture.h"

#include <filesystem>
#include <string>

namespace tintwell::desktop {

using testsupport::Rect;
using testsupport::Rgb;

// 8-bit RGBA, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::string rgba;

    Rgb at(int x, int y) const;
    int alpha(int x, int y) const;
    Image crop(const Rect& r) const;
    bool operator==(const Image&) const = default;
};

// Decodes a PPM (P6) or PAM (P7, RGB or RGB_ALPHA) stream.
Image decodeNetpbm(const std::string& bytes);
// Any picture file ImageMagick reads.
Image loadImage(const std::filesystem::path& file);

// The rectangle of `colour` through (cx, cy): its extent along that row and that column.
Rect runThrough(const Image& shot, int cx, int cy, Rgb colour);

} // namespace tintwell::desktop
