#pragma once

#include "colour/rgb.h"

#include <array>
#include <cstdint>

namespace tintwell {

// How a reader sees colour: normal vision, or one of the four colour-vision
// deficiencies at full severity.
enum class Vision : std::uint8_t { Normal, Protanopia, Deuteranopia, Tritanopia, Achromatopsia };

inline constexpr std::array<Vision, 5> allVisions{Vision::Normal, Vision::Protanopia, Vision::Deuteranopia,
                                                  Vision::Tritanopia, Vision::Achromatopsia};

// The colour as that reader sees it: the dichromacies by the Machado,
// Oliveira and Fernandes (2009) matrices in linear light, achromatopsia as
// the grey of equal WCAG luminance. Normal vision returns the colour itself.
[[nodiscard]] Rgb simulateVision(Vision vision, Rgb colour) noexcept;

} // namespace tintwell
