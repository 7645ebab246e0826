#pragma once

#include <cstdint>

namespace tintwell {

// Linear-light sRGB; in gamut while every channel lies in 0..1.
struct LinearRgb {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// The sRGB transfer curve. Decoding goes through a 256-entry table: every
// luminance and every simulated colour starts from one.
[[nodiscard]] double linearFromChannel(std::uint8_t channel) noexcept;

// Clamps to 0..1, encodes and rounds half up to 8 bits.
[[nodiscard]] std::uint8_t channelFromLinear(double linear) noexcept;

// The encoded value before rounding, 0 to 255.
[[nodiscard]] double encodedChannel(double linear) noexcept;

// WCAG 2 relative luminance, 0 for black and 1 for white; a point outside
// the gamut is clamped into it first.
[[nodiscard]] double relativeLuminance(LinearRgb colour) noexcept;

} // namespace tintwell
