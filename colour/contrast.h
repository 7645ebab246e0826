#pragma once

#include <string>

#include "colour/rgb.h"

namespace tintwell {

// WCAG 2 thresholds. Verdicts compare the unrounded ratio, so a pair shown
// as "4.50:1" can still fail AA.
inline constexpr double kMinimumRatioAA = 4.5;
inline constexpr double kMinimumRatioAAA = 7.0;
inline constexpr double kMinimumRatioLinkToText = 3.0;

// 0 for black, 1 for white.
[[nodiscard]] double relativeLuminance(Rgb colour) noexcept;

// Between 1 and 21; the order of the arguments does not matter.
[[nodiscard]] double contrastRatio(Rgb first, Rgb second) noexcept;

struct ContrastVerdict {
    double ratio = 1.0;
    bool passesAA = false;
    bool passesAAA = false;
};

[[nodiscard]] ContrastVerdict judgeTextContrast(Rgb foreground, Rgb background) noexcept;

// Whether links can be told from the surrounding text by colour alone.
[[nodiscard]] bool linkStandsOut(Rgb link, Rgb text) noexcept;

// "8.59:1": always two decimals, rounded half away from zero.
// Expects a ratio as returned by contrastRatio (finite, >= 1).
[[nodiscard]] std::string ratioText(double ratio);

} // namespace tintwell
