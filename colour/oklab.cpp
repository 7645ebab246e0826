#include "colour/oklab.h"

#include "colour/srgb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tintwell {

LinearRgb toLinear(Rgb colour) noexcept
{
    return {linearFromChannel(colour.red), linearFromChannel(colour.green), linearFromChannel(colour.blue)};
}

Oklab toOklab(LinearRgb c) noexcept
{
    const double l = std::cbrt(0.4122214708 * c.red + 0.5363325363 * c.green + 0.0514459929 * c.blue);
    const double m = std::cbrt(0.2119034982 * c.red + 0.6806995451 * c.green + 0.1073969566 * c.blue);
    const double s = std::cbrt(0.0883024619 * c.red + 0.2817188376 * c.green + 0.6299787005 * c.blue);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Oklab toOklab(Rgb colour) noexcept { return toOklab(toLinear(colour)); }

LinearRgb toLinear(Oklab c) noexcept
{
    const double l = c.lightness + 0.3963377774 * c.a + 0.2158037573 * c.b;
    const double m = c.lightness - 0.1055613458 * c.a - 0.0638541728 * c.b;
    const double s = c.lightness - 0.0894841775 * c.a - 1.2914855480 * c.b;
    const double l3 = l * l * l;
    const double m3 = m * m * m;
    const double s3 = s * s * s;
    return {4.0767416621 * l3 - 3.3077115913 * m3 + 0.2309699292 * s3,
            -1.2684380046 * l3 + 2.6097574011 * m3 - 0.3413193965 * s3,
            -0.0041960863 * l3 - 0.7034186147 * m3 + 1.7076147010 * s3};
}

double chroma(Oklab c) noexcept { return std::hypot(c.a, c.b); }

double hueDegrees(Oklab c) noexcept { return std::atan2(c.b, c.a) * 180.0 / std::numbers::pi; }

bool inGamut(LinearRgb c) noexcept
{
    // The published matrices are rounded to ten digits, so a colour comes
    // back up to about 3e-7 off: far below one 8-bit level.
    constexpr double slack = 1e-6;
    auto inside = [](double v) { return v >= -slack && v <= 1.0 + slack; };
    return inside(c.red) && inside(c.green) && inside(c.blue);
}

Oklab atLightness(Oklab colour, double lightness) noexcept
{
    if (lightness <= 0.0)
        return {0.0, 0.0, 0.0};
    if (lightness >= 1.0)
        return {1.0, 0.0, 0.0};
    const Oklab full{lightness, colour.a, colour.b};
    if (inGamut(toLinear(full)))
        return full;
    // The grey of that lightness is always inside; halve the interval
    // between it and the full chroma until the step is far below one 8-bit level.
    double inside = 0.0;
    double outside = 1.0;
    for (int step = 0; step < 32; ++step) {
        const double middle = (inside + outside) / 2.0;
        if (inGamut(toLinear(Oklab{lightness, middle * colour.a, middle * colour.b})))
            inside = middle;
        else
            outside = middle;
    }
    return {lightness, inside * colour.a, inside * colour.b};
}

} // namespace tintwell
