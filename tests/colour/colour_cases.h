#pragma once

// What the colour-maths tables share: colours written as 0xRRGGBB, and each
// row named after its case.

#include "colour/rgb.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace tintwell {

// A colour in a failure message as #RRGGBB, the way the tables write it.
inline void PrintTo(Rgb c, std::ostream* os)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    *os << text;
}

} // namespace tintwell

namespace tintwell::colourcases {

// Places in PageColours.
constexpr std::size_t backgroundIndex = 0;
constexpr std::size_t textIndex = 1;
constexpr std::size_t linkIndex = 2;

constexpr Rgb rgb(std::uint32_t hex)
{
    return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
            static_cast<std::uint8_t>(hex)};
}

template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

} // namespace tintwell::colourcases
