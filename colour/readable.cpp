#include "colour/readable.h"

#include "colour/contrast.h"
#include "colour/oklab.h"
#include "colour/srgb.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace tintwell {
namespace {

// The luminances a colour must not have to reach the goal against another
// of luminance y: strictly between `below` and `above` the ratio falls short.
struct Forbidden {
    double below;
    double above;
};

Forbidden forbiddenAround(double y, double goal)
{
    return {(y + 0.05) / goal - 0.05, goal * (y + 0.05) - 0.05};
}

enum class Direction : std::uint8_t { Lighter, Darker };

// The luminance nearest to y in that direction that no interval forbids, if
// it is still a colour (0 to 1).
std::optional<double> nearestAllowed(double y, std::span<const Forbidden> forbidden, Direction direction)
{
    bool moved = true;
    while (moved) {
        moved = false;
        for (const Forbidden& f : forbidden)
            if (f.below < y && y < f.above) {
                y = direction == Direction::Lighter ? f.above : f.below;
                moved = true;
            }
    }
    if (y < 0.0 || y > 1.0)
        return std::nullopt;
    return y;
}

double luminanceAt(Oklab original, double lightness)
{
    return relativeLuminance(toLinear(atLightness(original, lightness)));
}

// The point of the colour's hue line whose luminance is `target`, taken on
// the far side of it so that it reaches the goal. Luminance rises with
// lightness along the line, so halving the interval finds it.
Oklab pointWithLuminance(Oklab original, double target, Direction direction)
{
    double near = original.lightness; // short of the target
    double far = direction == Direction::Lighter ? 1.0 : 0.0;
    for (int step = 0; step < 48; ++step) {
        const double middle = (near + far) / 2.0;
        const double y = luminanceAt(original, middle);
        const bool reached = direction == Direction::Lighter ? y >= target : y <= target;
        (reached ? far : near) = middle;
    }
    return atLightness(original, far);
}

double distanceSquared(Oklab p, Oklab q)
{
    const double dl = p.lightness - q.lightness;
    const double da = p.a - q.a;
    const double db = p.b - q.b;
    return dl * dl + da * da + db * db;
}

// The 8-bit colour nearest to `point` (in OKLab) that reaches the goal,
// looked for in ever larger cubes around the point's own rounding.
template <typename Reaches>
std::optional<Rgb> nearestEightBit(Oklab point, Reaches reaches)
{
    const LinearRgb linear = toLinear(point);
    const double centre[] = {encodedChannel(linear.red), encodedChannel(linear.green),
                             encodedChannel(linear.blue)};
    auto around = [&](std::size_t i, int radius) {
        const int c = static_cast<int>(std::lround(centre[i]));
        return std::pair{std::max(0, c - radius), std::min(255, c + radius)};
    };
    for (int radius = 2; radius <= 16; radius *= 2) {
        std::optional<Rgb> best;
        double bestDistance = 0.0;
        const auto [r0, r1] = around(0, radius);
        const auto [g0, g1] = around(1, radius);
        const auto [b0, b1] = around(2, radius);
        for (int r = r0; r <= r1; ++r)
            for (int g = g0; g <= g1; ++g)
                for (int b = b0; b <= b1; ++b) {
                    const Rgb candidate{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                        static_cast<std::uint8_t>(b)};
                    if (!reaches(candidate))
                        continue;
                    const double distance = distanceSquared(toOklab(candidate), point);
                    if (!best || distance < bestDistance) {
                        best = candidate;
                        bestDistance = distance;
                    }
                }
        if (best)
            return best;
    }
    return std::nullopt;
}

// Moves `colour` in lightness to the nearest luminance that no interval
// forbids, then to 8 bits.
template <typename Reaches>
std::optional<Rgb> nearestReaching(Rgb colour, std::span<const Forbidden> forbidden, Reaches reaches)
{
    const Oklab original = toOklab(colour);
    const double y = relativeLuminance(colour);
    struct Way {
        Direction direction;
        Oklab point;
    };
    std::optional<Way> ways[2];
    std::size_t count = 0;
    for (Direction direction : {Direction::Lighter, Direction::Darker})
        if (const std::optional<double> target = nearestAllowed(y, forbidden, direction))
            ways[count++] = Way{direction, pointWithLuminance(original, *target, direction)};
    if (count == 2 && std::abs(ways[1]->point.lightness - original.lightness) <
                          std::abs(ways[0]->point.lightness - original.lightness))
        std::swap(ways[0], ways[1]);
    // The far way only when no 8-bit colour lies near the nearer point.
    for (std::size_t i = 0; i < count; ++i)
        if (const std::optional<Rgb> found = nearestEightBit(ways[i]->point, reaches))
            return found;
    return std::nullopt;
}

} // namespace

double minimumRatio(ReadableGoal goal) noexcept
{
    return goal == ReadableGoal::AAA ? kMinimumRatioAAA : kMinimumRatioAA;
}

ReadableColour nearestReadableLine(Rgb line, Rgb background, double goal)
{
    auto reaches = [&](Rgb candidate) { return contrastRatio(candidate, background) >= goal; };
    const double now = contrastRatio(line, background);
    if (now >= goal)
        return {Readability::AlreadyMet, line, now, now};
    const Forbidden forbidden[] = {forbiddenAround(relativeLuminance(background), goal)};
    if (const std::optional<Rgb> found = nearestReaching(line, forbidden, reaches))
        return {Readability::Suggested, *found, contrastRatio(*found, background), now};
    return {Readability::Unreachable, line, now, now};
}

ReadableColour nearestReadableBackground(Rgb background, const std::array<Rgb, 4>& lines, double goal)
{
    auto lowest = [&](Rgb candidate) {
        double ratio = contrastRatio(lines[0], candidate);
        for (std::size_t i = 1; i < lines.size(); ++i)
            ratio = std::min(ratio, contrastRatio(lines[i], candidate));
        return ratio;
    };
    auto reaches = [&](Rgb candidate) { return lowest(candidate) >= goal; };
    const double now = lowest(background);
    if (now >= goal)
        return {Readability::AlreadyMet, background, now, now};
    std::array<Forbidden, 4> forbidden{};
    for (std::size_t i = 0; i < lines.size(); ++i)
        forbidden[i] = forbiddenAround(relativeLuminance(lines[i]), goal);
    if (const std::optional<Rgb> found = nearestReaching(background, forbidden, reaches))
        return {Readability::Suggested, *found, lowest(*found), now};
    return {Readability::Unreachable, background, now, now};
}

ReadableColour nearestReadable(const PageColours& page, std::size_t colour, ReadableGoal goal)
{
    const double ratio = minimumRatio(goal);
    if (colour == 0)
        return nearestReadableBackground(page[0], {page[1], page[2], page[3], page[4]}, ratio);
    return nearestReadableLine(page.at(colour), page[0], ratio);
}

} // namespace tintwell
