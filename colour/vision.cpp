/*
 * Simulates a colour by decoding it to linear light, mixing the channels there and encoding the
 * result back to 8 bits. The three dichromacies share one routine and differ only in the matrix
 * passed to it.
 */
#include "colour/vision.h"

#include "colour/contrast.h"
#include "colour/srgb.h"

namespace tintwell {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Each row holds the red, green and blue weights of one output channel and sums to about 1, so
// greys come out practically unchanged.
constexpr Matrix protanopia{{{0.152286, 1.052583, -0.204868},
                             {0.114503, 0.786281, 0.099216},
                             {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix deuteranopia{{{0.367322, 0.860646, -0.227968},
                               {0.280085, 0.672501, 0.047413},
                               {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix tritanopia{{{1.255528, -0.076749, -0.178779},
                             {-0.078411, 0.930809, 0.147602},
                             {0.004733, 0.691367, 0.303900}}};

Rgb throughMatrix(const Matrix& m, Rgb colour) noexcept
{
    const double r = linearFromChannel(colour.red);
    const double g = linearFromChannel(colour.green);
    const double b = linearFromChannel(colour.blue);
    // Negative weights can take a sum below 0, which channelFromLinear clamps: pure blue through
    // the protanopia matrix gives red -0.204868, stored as 0.
    auto row = [&](std::size_t i) { return channelFromLinear(m[i][0] * r + m[i][1] * g + m[i][2] * b); };
    return {row(0), row(1), row(2)};
}

} // namespace

Rgb simulateVision(Vision vision, Rgb colour) noexcept
{
    switch (vision) {
    case Vision::Normal:
        return colour;
    case Vision::Protanopia:
        return throughMatrix(protanopia, colour);
    case Vision::Deuteranopia:
        return throughMatrix(deuteranopia, colour);
    case Vision::Tritanopia:
        return throughMatrix(tritanopia, colour);
    case Vision::Achromatopsia: {
        const std::uint8_t grey = channelFromLinear(relativeLuminance(colour));
        return {grey, grey, grey};
    }
    }
    return colour;
}

} // namespace tintwell
