#include "colour/contrast.h"

#include "colour/srgb.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace tintwell {

double relativeLuminance(Rgb colour) noexcept
{
    // Table lookups: luminance is recomputed on every step of a bar drag.
    return relativeLuminance(LinearRgb{linearFromChannel(colour.red), linearFromChannel(colour.green),
                                       linearFromChannel(colour.blue)});
}

double contrastRatio(Rgb first, Rgb second) noexcept
{
    double lighter = relativeLuminance(first);
    double darker = relativeLuminance(second);
    if (lighter < darker)
        std::swap(lighter, darker);
    return (lighter + 0.05) / (darker + 0.05);
}

ContrastVerdict judgeTextContrast(Rgb foreground, Rgb background) noexcept
{
    const double ratio = contrastRatio(foreground, background);
    return {ratio, ratio >= kMinimumRatioAA, ratio >= kMinimumRatioAAA};
}

bool linkStandsOut(Rgb link, Rgb text) noexcept
{
    return contrastRatio(link, text) >= kMinimumRatioLinkToText;
}

std::string ratioText(double ratio)
{
    // Work in whole hundredths so the rounding is decided once, by llround
    // (half away from zero), rather than again by a printf-style formatter.
    const long long hundredths = std::llround(ratio * 100.0);
    const long long whole = hundredths / 100;
    const long long fraction = hundredths % 100;

    char buffer[32];
    char* end = std::to_chars(buffer, buffer + sizeof buffer - 5, whole).ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + fraction / 10);
    *end++ = static_cast<char>('0' + fraction % 10);
    *end++ = ':';
    *end++ = '1';
    return std::string(buffer, end);
}

} // namespace tintwell
