#pragma once

#include <array>
#include <cstdint>

namespace tintwell {

// One colour as its three 8-bit channels; 0 to 255 is all a channel can hold.
// Aligned to 4 bytes so that a colour moves as one word, not three bytes.
struct alignas(4) Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// The five page colours in tag order: background, text, link, visited link, active link.
using PageColours = std::array<Rgb, 5>;

enum class LetterCase : std::uint8_t { Lower, Upper };

} // namespace tintwell
