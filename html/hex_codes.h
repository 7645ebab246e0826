#pragma once

#include "html/colour.h"

#include <array>
#include <cstdint>

namespace tintwell {

// Two hexadecimal digits, the more significant first, uppercase.
using TwoDigitHex = std::array<char, 2>;

constexpr TwoDigitHex twoDigitHex(std::uint8_t value)
{
    constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

struct HexCode {
    TwoDigitHex redHex;
    TwoDigitHex greenHex;
    TwoDigitHex blueHex;
};

// The five page colours in tag order: background, text, link, visited link, active link.
using PageColours = std::array<Rgb, 5>;
using HexCodes = std::array<HexCode, 5>;

constexpr HexCodes computeHexCodes(const PageColours& colours)
{
    HexCodes codes{};
    for (std::size_t n = 0; n < colours.size(); ++n)
        codes[n] = {twoDigitHex(colours[n].red), twoDigitHex(colours[n].green),
                    twoDigitHex(colours[n].blue)};
    return codes;
}

} // namespace tintwell
