/*
 * Turns picture files and Netpbm streams into RGBA images, and reads colours, alpha and extents
 * back out of them. loadImage lets ImageMagick's convert write any file as a PAM stream, which
 * decodeNetpbm parses and widens to four bytes a pixel. The lookups rely on that layout: `rgba`
 * holds width * height * 4 bytes. Lookups by Point or Rect take screen coordinates and subtract
 * `origin` first, while those by plain x and y count from the picture's own corner.
 */
#include "image.h"

#include "process.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace tintwell {

std::ostream& operator<<(std::ostream& out, Rgb c)
{
    // Without the conversion to int, a stream would print a byte-sized channel as a character.
    return out << '(' << int{c.red} << ',' << int{c.green} << ',' << int{c.blue} << ')';
}

} // namespace tintwell

namespace tintwell::testsupport {

namespace fs = std::filesystem;

std::string hex(Rgb c)
{
    // Six digits and the terminating null fit: a channel up to 255 takes two digits, so (255, 128,
    // 0) gives "FF8000".
    char six[8];
    std::snprintf(six, sizeof six, "%02X%02X%02X", c.red, c.green, c.blue);
    return six;
}

Rgb Image::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("pixel (" + std::to_string(x) + "," + std::to_string(y) + ") outside the image");
    // Widened before multiplying, so a large picture cannot overflow int. In a picture 10 wide,
    // pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(rgba[i + k]); };
    return {byte(0), byte(1), byte(2)};
}

// With `origin` at (100, 50), the screen point (103, 52) is pixel (3, 2). A point outside the
// picture throws in the other overload.
Rgb Image::at(Point onScreen) const { return at(onScreen.x - origin.x, onScreen.y - origin.y); }

int Image::alpha(int x, int y) const
{
    at(x, y); // bounds
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return static_cast<unsigned char>(rgba[i + 3]);
}

Image Image::crop(const Rect& onScreen) const
{
    const Rect r{onScreen.x - origin.x, onScreen.y - origin.y, onScreen.width, onScreen.height};
    // Right and bottom edges are exclusive, so a crop may end exactly at the picture's edge, and
    // one of zero size yields an empty picture.
    if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0 || r.x + r.width > width || r.y + r.height > height)
        throw std::out_of_range("crop outside the image");
    // The part's origin is its place on the screen, so the same screen coordinates find the same
    // pixels in it, even after another crop.
    Image part{r.width, r.height, {}, {onScreen.x, onScreen.y}};
    const auto rowBytes = static_cast<std::size_t>(r.width) * 4;
    for (int y = r.y; y < r.y + r.height; ++y)
        part.rgba.append(rgba, (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(r.x)) * 4,
                         rowBytes);
    return part;
}

int Image::darkest(const Rect& onScreen) const
{
    // An empty rectangle gives 255, and one reaching outside the picture throws from at().
    int darkest = 255;
    for (int y = onScreen.y; y < onScreen.y + onScreen.height; ++y)
        for (int x = onScreen.x; x < onScreen.x + onScreen.width; ++x)
            darkest = std::min(darkest, int{at(Point{x, y}).red});
    return darkest;
}

Image decodeNetpbm(const std::string& bytes)
{
    std::size_t pos = 0;
    auto fail = [](const std::string& why) -> Image { throw std::runtime_error("not a picture: " + why); };
    // One whitespace-separated word of the header, skipping comments.
    auto word = [&]() {
        // Loops because a comment may be followed by more blanks or another comment. At the end of
        // the data the word comes back empty; otherwise `pos` stops on the blank that ended it.
        for (;;) {
            while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos])))
                ++pos;
            if (pos < bytes.size() && bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        const std::size_t start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        return bytes.substr(start, pos - start);
    };

    Image image;
    int channels = 0;
    int maxval = 0;
    const std::string magic = word();
    if (magic == "P6") {
        image.width = std::stoi(word());
        image.height = std::stoi(word());
        maxval = std::stoi(word());
        channels = 3;
    } else if (magic == "P7") {
        for (std::string key = word(); key != "ENDHDR"; key = word()) {
            // An empty word means the data ran out, and without this check the loop would never
            // end.
            if (key.empty())
                return fail("PAM header without ENDHDR");
            const std::string value = word();
            if (key == "WIDTH")
                image.width = std::stoi(value);
            else if (key == "HEIGHT")
                image.height = std::stoi(value);
            else if (key == "DEPTH")
                channels = std::stoi(value);
            else if (key == "MAXVAL")
                maxval = std::stoi(value);
        }
    } else {
        return fail("magic \"" + magic + "\"");
    }
    ++pos; // the single whitespace character before the raster
    if (maxval != 255 || channels < 1 || channels > 4)
        return fail("maxval " + std::to_string(maxval) + ", " + std::to_string(channels) + " channels");
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const auto depth = static_cast<std::size_t>(channels);
    if (bytes.size() < pos + pixels * depth)
        return fail("raster cut short");
    image.rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const char* in = bytes.data() + pos + i * depth;
        char* out = image.rgba.data() + i * 4;
        // One or two channels are grey, copied to red, green and blue; the second or fourth
        // channel is alpha, and without one the pixel is opaque. Grey 80 with alpha 40 becomes 80
        // 80 80 40.
        const bool grey = channels <= 2;
        out[0] = in[0];
        out[1] = grey ? in[0] : in[1];
        out[2] = grey ? in[0] : in[2];
        out[3] = channels == 2 ? in[1] : channels == 4 ? in[3] : static_cast<char>(255);
    }
    return image;
}

Image loadImage(const fs::path& file)
{
    // Eight bits a sample give the maxval of 255 that decodeNetpbm insists on.
    return decodeNetpbm(mustRun({"convert", file.string(), "-depth", "8", "pam:-"}));
}

Rect runThrough(const Image& shot, int cx, int cy, Rgb colour)
{
    if (shot.at(cx, cy) != colour)
        return {cx, cy, 0, 0};
    // Each loop checks the edge before calling at(), which would throw beyond it. Only the row and
    // column through (cx, cy) are looked at, not the rest of the rectangle.
    int left = cx, right = cx, top = cy, bottom = cy;
    while (left > 0 && shot.at(left - 1, cy) == colour)
        --left;
    while (right + 1 < shot.width && shot.at(right + 1, cy) == colour)
        ++right;
    while (top > 0 && shot.at(cx, top - 1) == colour)
        --top;
    while (bottom + 1 < shot.height && shot.at(cx, bottom + 1) == colour)
        ++bottom;
    // Both ends are inclusive, hence the 1: left 3 and right 7 make a width of 5.
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace tintwell::testsupport
