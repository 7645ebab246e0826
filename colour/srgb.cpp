/*
 * Converts between 8-bit sRGB channels and linear light, and weighs linear channels into a
 * luminance. Decoding reads a table filled on first use, while encoding works out the curve on
 * each call, after clamping its input.
 */
#include "colour/srgb.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tintwell {
namespace {

const std::array<double, 256>& linearChannelTable() noexcept
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double c = static_cast<double>(i) / 255.0;
            // Values near black take the straight piece of the curve: channel 10 is 0.0392 and is
            // divided, channel 11 is 0.0431 and goes through the power.
            values[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table;
}

} // namespace

double linearFromChannel(std::uint8_t channel) noexcept { return linearChannelTable()[channel]; }

double encodedChannel(double linear) noexcept
{
    const double v = std::clamp(linear, 0.0, 1.0);
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    return encoded * 255.0;
}

std::uint8_t channelFromLinear(double linear) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(std::floor(encodedChannel(linear) + 0.5), 0.0, 255.0));
}

double relativeLuminance(LinearRgb c) noexcept
{
    return 0.2126 * std::clamp(c.red, 0.0, 1.0) + 0.7152 * std::clamp(c.green, 0.0, 1.0) +
           0.0722 * std::clamp(c.blue, 0.0, 1.0);
}

} // namespace tintwell
