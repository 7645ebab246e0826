#pragma once

#include "colour/rgb.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tintwell {

// The two WCAG 2 levels for normal text: 4.5:1 and 7:1.
enum class ReadableGoal : std::uint8_t { AA, AAA };

[[nodiscard]] double minimumRatio(ReadableGoal goal) noexcept;

enum class Readability : std::uint8_t {
    AlreadyMet, // nothing to change
    Suggested,  // `colour` reaches the goal
    Unreachable // no colour of this hue does, not even black or white
};

// Ratios of a background are the lowest of its four lines.
struct ReadableColour {
    Readability outcome = Readability::Unreachable;
    Rgb colour;                // the suggestion; the colour itself unless Suggested
    double ratio = 1.0;        // the contrast `colour` gives
    double currentRatio = 1.0; // the contrast the colour gives now
};

// The nearest colour to `line` whose contrast with `background` reaches
// `goal`. Nearest means: only the OKLab lightness moves, by as little as
// needed, the chroma drops only where sRGB cannot hold it, and of the 8-bit
// colours that reach the goal the one closest to that point is taken.
[[nodiscard]] ReadableColour nearestReadableLine(Rgb line, Rgb background, double goal);

// The same for the page: the nearest background with which all four lines
// reach `goal` at once.
[[nodiscard]] ReadableColour nearestReadableBackground(Rgb background, const std::array<Rgb, 4>& lines,
                                                       double goal);

// For one colour of a page, by its place in `page`: a line (1 to 4) against
// the background, or the background (0) against all four lines.
[[nodiscard]] ReadableColour nearestReadable(const PageColours& page, std::size_t colour, ReadableGoal goal);

} // namespace tintwell
