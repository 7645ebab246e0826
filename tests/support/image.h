#pragma once

// Pictures with their alpha channel: part of an X screen or a Wayland output,
// a window icon, and the art they are compared with. Their colours are the
// program's own Rgb, so that a pixel compares with a colour of the core as it is.

#include "geometry.h"
#include "colour/rgb.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace tintwell {

// "(R,G,B)", for failure messages and GoogleTest, which finds it beside Rgb.
std::ostream& operator<<(std::ostream& out, Rgb c);

} // namespace tintwell

namespace tintwell::testsupport {

// Six upper-case hex digits, as the tag writes a colour.
std::string hex(Rgb c);

// 8-bit RGBA, rows top to bottom. `origin` is where its corner was on the
// screen it was taken from, (0, 0) for a whole screen or a file.
struct Image {
    int width = 0;
    int height = 0;
    std::string rgba;
    Point origin = {};

    Rgb at(int x, int y) const; // in the picture's own pixels
    Rgb at(Point onScreen) const;
    int alpha(int x, int y) const;
    // The part at `onScreen`, keeping its place.
    Image crop(const Rect& onScreen) const;
    // The darkest red value in `onScreen`, for indicators drawn in grey.
    int darkest(const Rect& onScreen) const;
};

// Decodes a PPM (P6) or PAM (P7, GRAYSCALE, RGB or RGB_ALPHA) stream.
Image decodeNetpbm(const std::string& bytes);
// Any picture file ImageMagick reads.
Image loadImage(const std::filesystem::path& file);

// The rectangle of `colour` through (cx, cy), in the picture's own pixels:
// its extent along that row and that column.
Rect runThrough(const Image& shot, int cx, int cy, Rgb colour);

} // namespace tintwell::testsupport
