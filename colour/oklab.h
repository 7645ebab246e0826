#pragma once

#include "colour/rgb.h"
#include "colour/srgb.h"

namespace tintwell {

// Björn Ottosson's perceptual space: L from 0 (black) to 1 (white), a and b
// the opponent axes, so that chroma is hypot(a, b) and hue atan2(b, a).
struct Oklab {
    double lightness = 0;
    double a = 0;
    double b = 0;
};

[[nodiscard]] LinearRgb toLinear(Rgb colour) noexcept;
[[nodiscard]] Oklab toOklab(LinearRgb colour) noexcept;
[[nodiscard]] Oklab toOklab(Rgb colour) noexcept;
[[nodiscard]] LinearRgb toLinear(Oklab colour) noexcept;

[[nodiscard]] double chroma(Oklab colour) noexcept;
// Degrees, -180 to 180.
[[nodiscard]] double hueDegrees(Oklab colour) noexcept;

// Within 0..1 on every channel, allowing for the rounding of the conversion.
[[nodiscard]] bool inGamut(LinearRgb colour) noexcept;

// The colour's hue line at another lightness: the same hue and chroma where
// sRGB can show them, the chroma lowered just enough where it cannot.
// Lightness 0 is black, 1 white.
[[nodiscard]] Oklab atLightness(Oklab colour, double lightness) noexcept;

} // namespace tintwell
