// Kept in a file of its own, so that the floor is behind a call just as the
// core's builder is and the ratio compares the work, not the inlining.
#include "tag_floor.h"

#include <cstdio>

namespace tintwell::bench {
namespace {

constexpr char tagTemplate[] = "<body bgcolor=\"#000000\" text=\"#000000\" link=\"#000000\" "
                               "vlink=\"#000000\" alink=\"#000000\">";
// sizeof counts the literal's closing NUL, which TagChars has no room for.
static_assert(sizeof tagTemplate - 1 == TagChars{}.size());

// Index of the first digit after each '#', found at compile time: the first '#' is at 15, so its
// offset is 16. A sixth '#' would overrun the array and stop compilation.
constexpr std::array<std::size_t, 5> digitOffsets = [] {
    std::array<std::size_t, 5> offsets{};
    std::size_t found = 0;
    for (std::size_t at = 0; at < sizeof tagTemplate - 1; ++at)
        if (tagTemplate[at] == '#')
            offsets[found++] = at + 1;
    return offsets;
}();

constexpr char nibbles[] = "0123456789ABCDEF";

} // namespace

TagChars floorTag(const PageColours& colours)
{
    TagChars tag;
    for (std::size_t at = 0; at < tag.size(); ++at)
        tag[at] = tagTemplate[at];
    // Slots follow the template's order: background, text, link, visited, active.
    for (std::size_t slot = 0; slot < colours.size(); ++slot) {
        char* out = tag.data() + digitOffsets[slot];
        const Rgb c = colours[slot];
        // The high nibble comes first: 0xA7 gives 10, 'A', then 7, '7'.
        out[0] = nibbles[c.red >> 4];
        out[1] = nibbles[c.red & 0x0F];
        out[2] = nibbles[c.green >> 4];
        out[3] = nibbles[c.green & 0x0F];
        out[4] = nibbles[c.blue >> 4];
        out[5] = nibbles[c.blue & 0x0F];
    }
    return tag;
}

// Returns 86, the length without the NUL, so `size` must be at least 87 for the whole tag to fit.
int snprintfTag(char* out, std::size_t size, const PageColours& c)
{
    return std::snprintf(out, size,
                         "<body bgcolor=\"#%02X%02X%02X\" text=\"#%02X%02X%02X\" "
                         "link=\"#%02X%02X%02X\" vlink=\"#%02X%02X%02X\" alink=\"#%02X%02X%02X\">",
                         c[0].red, c[0].green, c[0].blue, c[1].red, c[1].green, c[1].blue,
                         c[2].red, c[2].green, c[2].blue, c[3].red, c[3].green, c[3].blue,
                         c[4].red, c[4].green, c[4].blue);
}

} // namespace tintwell::bench
