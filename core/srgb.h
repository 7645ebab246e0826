#pragma once

#include <cstdint>

namespace tintwell {

// The sRGB transfer curve. Decoding goes through a 256-entry table: every
// luminance and every simulated colour starts from one.
[[nodiscard]] double linearFromChannel(std::uint8_t channel) noexcept;

// Clamps to 0..1, encodes and rounds half up to 8 bits.
[[nodiscard]] std::uint8_t channelFromLinear(double linear) noexcept;

// The encoded value before rounding, 0 to 255.
[[nodiscard]] double encodedChannel(double linear) noexcept;

} // namespace tintwell
