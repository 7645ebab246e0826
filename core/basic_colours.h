#pragma once

#include "colour/rgb.h"

#include <array>
#include <stdexcept>

namespace tintwell {

// Index 0 to 15 of a basic colour swatch; any other value is refused on construction.
class BasicColourIndex {
public:
    constexpr explicit BasicColourIndex(int index) : index_(checked(index)) {}
    constexpr int value() const { return index_; }
    friend constexpr bool operator==(BasicColourIndex, BasicColourIndex) = default;

private:
    static constexpr int checked(int index)
    {
        if (index < 0 || index > 15)
            throw std::out_of_range("basic colour index must be 0 to 15");
        return index;
    }
    int index_;
};

// The colours the sixteen swatches are painted in, which the preview and the
// sample also show right after a swatch click: the 16-colour text-mode
// palette (bit 1 blue, 2 green, 4 red, 8 bright).
inline constexpr std::array<Rgb, 16> basicColoursShown{{
    {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
    {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
    {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
}};

// The colours a swatch click puts on the bars and so into the tag. They differ
// from the shown ones in one row: light grey is 195 on the bars while its
// swatch shows 192.
inline constexpr std::array<Rgb, 16> basicColoursOnBars = [] {
    auto rows = basicColoursShown;
    rows[7] = {195, 195, 195};
    return rows;
}();

} // namespace tintwell
