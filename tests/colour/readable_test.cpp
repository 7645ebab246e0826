/*
 * Tests the OKLab conversion and the search for the nearest colour that reaches a contrast goal.
 * The conversion and the move along a hue line come first, because the later checks build on them.
 * Known cases then pin exact results for a line colour and for a page background. Last, random
 * colours from a fixed seed are compared with a slow scan of lightness, which uses the library's
 * own conversions and so checks the search but not the conversions themselves.
 */
#include "colour/contrast.h"
#include "colour/oklab.h"
#include "colour/readable.h"
#include "colour_cases.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

// The expected colours of the known cases were worked out separately, by a
// Python version written from the description alone (sRGB and OKLab from
// their published formulas, a plain scan of lightness in steps of 0.0001 in
// place of the search here, and a brute-force look at every 8-bit colour
// within 3 levels of the point found).

namespace tintwell {
namespace {

using namespace colourcases;

// Colours are compared as text so that a failure prints readable digits. Eight bytes hold the six
// digits and the terminator; the shifts bind tighter than the ors, so 0x12, 0x34, 0x56 gives
// 123456.
std::string hex(Rgb c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(c.red << 16 | c.green << 8 | c.blue));
    return text;
}

// ---------------------------------------------------------------------------

struct OklabCase {
    const char* name;
    Rgb colour;
    Oklab expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const OklabCase& c, std::ostream* os) { *os << c.name; }

class OklabConversion : public testing::TestWithParam<OklabCase> {};

TEST_P(OklabConversion, MatchesThePublishedMatricesAndGoesBack)
{
    const OklabCase& c = GetParam();
    const Oklab lab = toOklab(c.colour);
    EXPECT_NEAR(lab.lightness, c.expected.lightness, 1e-9);
    EXPECT_NEAR(lab.a, c.expected.a, 1e-9);
    EXPECT_NEAR(lab.b, c.expected.b, 1e-9);
    // The way back stops at linear light, before any rounding to 8 bits could hide a small error.
    // The tolerance is looser than above because the errors of both directions meet here.
    const LinearRgb back = toLinear(lab);
    const LinearRgb original = toLinear(c.colour);
    EXPECT_NEAR(back.red, original.red, 1e-6);
    EXPECT_NEAR(back.green, original.green, 1e-6);
    EXPECT_NEAR(back.blue, original.blue, 1e-6);
    // White and the pure primaries lie on the edge of the gamut, so a rounding error can put them
    // a hair outside; inGamut is expected to accept that.
    EXPECT_TRUE(inGamut(back));
}

INSTANTIATE_TEST_SUITE_P(Colours, OklabConversion, testing::Values(
    OklabCase{"White", rgb(0xFFFFFF), {0.9999999935, 0.0000000001, 0.0000000373}},
    OklabCase{"Red", rgb(0xFF0000), {0.6279553606, 0.2248630611, 0.1258462985}},
    OklabCase{"Green", rgb(0x00FF00), {0.8664396115, -0.2338875742, 0.1794984799}},
    OklabCase{"Blue", rgb(0x0000FF), {0.4520137184, -0.0324569842, -0.3115281477}},
    OklabCase{"Teal", rgb(0x008080), {0.5431225655, -0.0896470564, -0.0236338046}}),
    caseName<OklabCase>);

TEST(HueLine, KeepsHueAndLowersChromaOnlyOutsideTheGamut)
{
    const Oklab blue = toOklab(rgb(0x0000FF));
    // Blue is at the edge of the gamut already: lighter, it must lose chroma.
    const Oklab lighter = atLightness(blue, 0.8);
    EXPECT_DOUBLE_EQ(lighter.lightness, 0.8);
    EXPECT_TRUE(inGamut(toLinear(lighter)));
    // The margin asks for a real loss of chroma, not a rounding difference. Blue has about 0.313,
    // so the lighter colour must stay below about 0.213.
    EXPECT_LT(chroma(lighter), chroma(blue) - 0.1);
    EXPECT_NEAR(hueDegrees(lighter), hueDegrees(blue), 1e-9);
    // Just past the reduced chroma it would be out.
    const double more = 1.0 + 1e-6;
    // Scaling a and b by one factor keeps the hue and raises the chroma alone. Being out of gamut
    // here shows that atLightness kept as much chroma as fits, not merely some amount that does.
    EXPECT_FALSE(inGamut(toLinear(Oklab{0.8, lighter.a * more, lighter.b * more})));

    // A muted teal has room: darker, it keeps its chroma exactly.
    const Oklab teal = toOklab(rgb(0x336666));
    const Oklab darker = atLightness(teal, teal.lightness - 0.1);
    EXPECT_EQ(darker.a, teal.a);
    EXPECT_EQ(darker.b, teal.b);

    // At both ends of the lightness scale no chroma fits into the gamut. The comparisons with zero
    // are exact, so a reduction that stops just short of it fails.
    EXPECT_EQ(toLinear(atLightness(teal, 0.0)).red, 0.0);
    EXPECT_EQ(chroma(atLightness(teal, 1.0)), 0.0);
}

// ---------------------------------------------------------------------------

struct LineCase {
    const char* name;
    Rgb line;
    Rgb background;
    ReadableGoal goal;
    Readability outcome;
    Rgb expected; // the line itself unless a colour is suggested
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class NearestReadableLine : public testing::TestWithParam<LineCase> {};

TEST_P(NearestReadableLine, KnownCases)
{
    const LineCase& c = GetParam();
    const double goal = minimumRatio(c.goal);
    const ReadableColour r = nearestReadableLine(c.line, c.background, goal);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(hex(r.colour), hex(c.expected));
    // The reported ratio must belong to the 8-bit colour returned, not to an unrounded point near
    // it. When nothing is suggested, the expected colour is the line itself and both ratios are
    // the same.
    EXPECT_DOUBLE_EQ(r.ratio, contrastRatio(c.expected, c.background));
    EXPECT_DOUBLE_EQ(r.currentRatio, contrastRatio(c.line, c.background));
    // The bounds hold for suggestions alone: a goal already met may be far exceeded, and an
    // unreachable one is missed. For AA the window is 4.5 up to 4.55, which the 4.52 of orange on
    // white fits.
    if (c.outcome == Readability::Suggested) {
        EXPECT_GE(r.ratio, goal);
        EXPECT_LT(r.ratio, goal + 0.05) << "more than just enough";
    }
}

// The trailing notes give the contrast ratio of the line before and after, to two decimals.
INSTANTIATE_TEST_SUITE_P(Cases, NearestReadableLine, testing::Values(
    // On a dark page the line gets lighter ...
    LineCase{"TealOnMaroon_AA", rgb(0x008080), rgb(0x800000), ReadableGoal::AA, Readability::Suggested, rgb(0x52B5B5)},   // 2.29 -> 4.50
    LineCase{"TealOnMaroon_AAA", rgb(0x008080), rgb(0x800000), ReadableGoal::AAA, Readability::Suggested, rgb(0x7CDFDE)}, // 2.29 -> 7.02
    LineCase{"NavyOnBlack_AA", rgb(0x000080), rgb(0x000000), ReadableGoal::AA, Readability::Suggested, rgb(0x3D6DE4)},    // 1.31 -> 4.51
    // ... on a light one darker; orange loses chroma as sRGB narrows.
    LineCase{"OrangeOnWhite_AA", rgb(0xFF8000), rgb(0xFFFFFF), ReadableGoal::AA, Readability::Suggested, rgb(0xBB5C00)},  // 2.52 -> 4.52
    LineCase{"OrangeOnWhite_AAA", rgb(0xFF8000), rgb(0xFFFFFF), ReadableGoal::AAA, Readability::Suggested, rgb(0x8F4400)}, // 2.52 -> 7.01
    LineCase{"BlueGreyOnWhite_AA", rgb(0x7C8FA0), rgb(0xFFFFFF), ReadableGoal::AA, Readability::Suggested, rgb(0x667989)}, // 3.34 -> 4.51
    LineCase{"CyanOnMaroon_AlreadyAAA", rgb(0x00FFFF), rgb(0x800000), ReadableGoal::AAA, Readability::AlreadyMet, rgb(0x00FFFF)},
    // Against mid grey even white (4.48) and black (4.69) fall short of 7:1.
    LineCase{"RedOnMidGrey_AAA", rgb(0xFF0000), rgb(0x777777), ReadableGoal::AAA, Readability::Unreachable, rgb(0xFF0000)}),
    caseName<LineCase>);

// ---------------------------------------------------------------------------

struct PageCase {
    const char* name;
    // Entry 0 is the background, the other four are the colours of the lines on it.
    PageColours page;
    ReadableGoal goal;
    Readability outcome;
    Rgb expected;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class NearestReadableBackground : public testing::TestWithParam<PageCase> {};

// The worst line decides, since one background has to serve all four. The start value 21 is the
// highest ratio there is, 1.05 / 0.05 for white on black. Entry 0 is skipped because the
// background of the page is not one of its lines.
double lowestRatio(const PageColours& page, Rgb background)
{
    double lowest = 21.0;
    for (std::size_t i = 1; i < page.size(); ++i)
        lowest = std::min(lowest, contrastRatio(page[i], background));
    return lowest;
}

TEST_P(NearestReadableBackground, KnownCases)
{
    const PageCase& c = GetParam();
    const ReadableColour r = nearestReadable(c.page, backgroundIndex, c.goal);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(hex(r.colour), hex(c.expected));
    EXPECT_DOUBLE_EQ(r.ratio, lowestRatio(c.page, c.expected));
    EXPECT_DOUBLE_EQ(r.currentRatio, lowestRatio(c.page, c.page[0]));
}

// In the unreachable row teal alone nearly settles it. Its luminance is about 0.17, so even black
// gives it just 0.22 / 0.05 = 4.40, and a lighter page needs at least 4.5 * 0.22 - 0.05 = 0.94.
// Maroon on such a page would be fine, but yellow and cyan are far too light for it.
INSTANTIATE_TEST_SUITE_P(Cases, NearestReadableBackground, testing::Values(
    PageCase{"DarkLines_LighterPage_AA", {rgb(0x336699), rgb(0x000000), rgb(0x000033), rgb(0x1A1A1A), rgb(0x330000)},
             ReadableGoal::AA, Readability::Suggested, rgb(0x5285BB)},  // lowest 2.90 -> 4.50
    PageCase{"LightLines_DarkerPage_AA", {rgb(0x6699CC), rgb(0xFFFFFF), rgb(0xFFFF99), rgb(0xCCFFFF), rgb(0xFFCCCC)},
             ReadableGoal::AA, Readability::Suggested, rgb(0x2F6291)},  // lowest 2.11 -> 4.50
    PageCase{"LightLines_DarkerPage_AAA", {rgb(0x6699CC), rgb(0xFFFFFF), rgb(0xFFFF99), rgb(0xCCFFFF), rgb(0xFFCCCC)},
             ReadableGoal::AAA, Readability::Suggested, rgb(0x114472)}, // lowest 2.11 -> 7.05
    PageCase{"DarkLinesOnWhite_AlreadyAAA", {rgb(0xFFFFFF), rgb(0x000000), rgb(0x000080), rgb(0x800000), rgb(0x333333)},
             ReadableGoal::AAA, Readability::AlreadyMet, rgb(0xFFFFFF)},
    // The start-up page: teal text wants a near-white page, the light links a dark one.
    PageCase{"StartUpColours_AA", {rgb(0x800000), rgb(0x008080), rgb(0x00FFFF), rgb(0xFFFF00), rgb(0xFF00FF)},
             ReadableGoal::AA, Readability::Unreachable, rgb(0x800000)}),
    caseName<PageCase>);

TEST(NearestReadable, ALineIsMeasuredAgainstTheBackgroundOnly)
{
    // The text fails badly against the link; only the background counts.
    const PageColours page{rgb(0xFFFFFF), rgb(0x0000FF), rgb(0x7C8FA0), rgb(0x0000FE), rgb(0x0000FD)};
    // The link and the white background repeat BlueGreyOnWhite_AA, so going through the page must
    // give the same colour as asking for the single line.
    const ReadableColour link = nearestReadable(page, linkIndex, ReadableGoal::AA);
    EXPECT_EQ(link.outcome, Readability::Suggested);
    EXPECT_EQ(hex(link.colour), "667989");
    // Blue on white has a ratio of about 8.6, above the 7 of AAA, although the same blue is hard
    // to read against the link.
    EXPECT_EQ(nearestReadable(page, textIndex, ReadableGoal::AAA).outcome, Readability::AlreadyMet);
}

// ---------------------------------------------------------------------------
// Random pages, a fixed seed.

Rgb randomColour(std::mt19937& engine, int low = 0, int high = 255)
{
    std::uniform_int_distribution<int> channel(low, high);
    // The distribution draws int because the standard does not define it for 8-bit types. The cast
    // loses nothing as long as low and high stay within 0 to 255.
    auto byte = [&] { return static_cast<std::uint8_t>(channel(engine)); };
    // Braces evaluate their items from left to right, so red, green and blue take their draws in a
    // fixed order. Function arguments would give no such guarantee.
    return {byte(), byte(), byte()};
}

double hueDistance(Oklab p, Oklab q)
{
    // Hue is an angle, so the shorter way round counts: 350 and 10 degrees differ by 340, which
    // becomes 20.
    const double d = std::fmod(std::abs(hueDegrees(p) - hueDegrees(q)), 360.0);
    return std::min(d, 360.0 - d);
}

// The least lightness change along the colour's hue line that reaches the
// goal, by stepping out both ways; nothing if neither way does.
template <typename Reaches>
std::optional<double> leastLightnessChange(Rgb colour, Reaches reaches)
{
    const Oklab start = toOklab(colour);
    // The change grows from zero and both directions are tried at each step, so the first hit is
    // the least change to within one step of 0.0001. A direction that leaves the range 0 to 1 is
    // skipped while the other goes on.
    for (double change = 0.0; change <= 1.0; change += 1e-4)
        for (double lightness : {start.lightness + change, start.lightness - change})
            if (lightness >= 0.0 && lightness <= 1.0 && reaches(relativeLuminance(toLinear(atLightness(start, lightness)))))
                return change;
    return std::nullopt;
}

// The contrast ratio from two luminances, in either order. The scan needs it because its points
// are not 8-bit colours that contrastRatio could take.
double ratioOf(double y1, double y2) { return (std::max(y1, y2) + 0.05) / (std::min(y1, y2) + 0.05); }

// Where the original colour has a hue worth keeping and the result still shows it.
constexpr double kChromaWithHue = 0.04;
// Rounding to 8 bits turns the hue a little, and more so at low chroma. At a chroma of 0.04, 5
// degrees is a shift of about 0.0035 in a and b.
constexpr double kHueTolerance = 5.0;   // degrees
// The scan moves through unrounded colours, while a suggestion has to land on an 8-bit one and may
// lie slightly further away.
constexpr double kLightnessSlack = 0.01; // about two 8-bit levels

// Shared by the line and the background test. It must return void because ASSERT_TRUE leaves the
// function with a bare return; the caller's loop then carries on with the next colours.
void expectSuggestionHolds(Rgb original, const ReadableColour& r, double goal, std::optional<double> needed,
                           const std::string& where)
{
    SCOPED_TRACE(where + " -> " + hex(r.colour));
    // Has to stop here, since needed is dereferenced below.
    ASSERT_TRUE(needed) << "the scan finds no colour of this hue reaching the goal";
    EXPECT_NE(r.colour, original);
    EXPECT_GE(r.ratio, goal);
    // The limit is relative here: 4.725 for AA and 7.35 for AAA.
    EXPECT_LT(r.ratio, goal * 1.05) << "more than just enough";
    const Oklab from = toOklab(original);
    const Oklab to = toOklab(r.colour);
    EXPECT_LE(std::abs(to.lightness - from.lightness), *needed + kLightnessSlack);
    // Near grey the hue angle swings widely with a single 8-bit level, so it is compared only
    // while both colours have enough chroma. The result can lose its chroma close to black or
    // white.
    if (chroma(from) >= kChromaWithHue && chroma(to) >= kChromaWithHue) {
        EXPECT_LE(hueDistance(from, to), kHueTolerance);
    }
    EXPECT_LE(chroma(to), chroma(from) + 0.01) << "gained chroma";
}

TEST(NearestReadableProperty, RandomLinesOnRandomPages)
{
    // The seed repeats the same colours on each run, but the standard leaves the distribution's
    // method open, so another standard library may draw different ones.
    std::mt19937 engine(13013);
    int suggested = 0;
    for (int n = 0; n < 300; ++n) {
        const Rgb line = randomColour(engine);
        const Rgb background = randomColour(engine);
        for (ReadableGoal level : {ReadableGoal::AA, ReadableGoal::AAA}) {
            const double goal = minimumRatio(level);
            const std::string where = hex(line) + " on " + hex(background) + (level == ReadableGoal::AA ? " AA" : " AAA");
            const ReadableColour r = nearestReadableLine(line, background, goal);
            switch (r.outcome) {
            case Readability::AlreadyMet:
                EXPECT_GE(contrastRatio(line, background), goal) << where;
                break;
            case Readability::Unreachable:
                // Black and white are the extremes of luminance, so if both fail, every colour
                // does. For 7:1 that happens with backgrounds between 0.1 and 0.3; for 4.5:1 the
                // limits are 0.183 and 0.175, which leave no gap, so AA can be reached on any
                // background.
                EXPECT_LT(contrastRatio(rgb(0x000000), background), goal) << where;
                EXPECT_LT(contrastRatio(rgb(0xFFFFFF), background), goal) << where;
                break;
            case Readability::Suggested: {
                ++suggested;
                const double y = relativeLuminance(background);
                const auto needed = leastLightnessChange(line, [&](double l) { return ratioOf(l, y) >= goal; });
                expectSuggestionHolds(line, r, goal, needed, where);
                EXPECT_DOUBLE_EQ(r.ratio, contrastRatio(r.colour, background));
                break;
            }
            }
        }
    }
    // Out of 600 results. Without this count the test could pass while hardly entering the branch
    // that matters.
    EXPECT_GT(suggested, 300) << "the random pages hardly exercised a suggestion";
}

TEST(NearestReadableProperty, RandomBackgroundsForFourLines)
{
    std::mt19937 engine(13014);
    int suggested = 0;
    int unreachable = 0;
    for (int n = 0; n < 200; ++n) {
        // Lines all dark or all light half the time, so that a page colour often exists.
        const int kind = n % 4;
        // Kind 0 draws dark lines from 0 to 100, kind 1 light ones from 150 to 255, and kinds 2
        // and 3 use the full range.
        const int low = kind == 0 ? 0 : kind == 1 ? 150 : 0;
        const int high = kind == 0 ? 100 : 255;
        PageColours page{randomColour(engine)};
        for (std::size_t i = 1; i < page.size(); ++i)
            page[i] = randomColour(engine, low, high);
        // The luminances are worked out once, as the scan may test them at thousands of points.
        // The index is shifted by one to leave out the background.
        std::array<double, 4> lines{};
        for (std::size_t i = 0; i < lines.size(); ++i)
            lines[i] = relativeLuminance(page[i + 1]);
        for (ReadableGoal level : {ReadableGoal::AA, ReadableGoal::AAA}) {
            const double goal = minimumRatio(level);
            // Builds the test handed to the scan: all four lines must reach the goal plus a
            // margin. The margin is captured by value because it is a parameter of this call and
            // is gone by the time the returned lambda runs.
            auto reachesWith = [&](double margin) {
                return [&lines, goal, margin](double y) {
                    return std::all_of(lines.begin(), lines.end(),
                                       [&](double line) { return ratioOf(line, y) >= goal + margin; });
                };
            };
            std::string where = "page " + hex(page[0]) + " lines";
            for (std::size_t i = 1; i < page.size(); ++i)
                where += " " + hex(page[i]);
            where += level == ReadableGoal::AA ? " AA" : " AAA";
            const ReadableColour r = nearestReadable(page, backgroundIndex, level);
            switch (r.outcome) {
            case Readability::AlreadyMet:
                EXPECT_GE(lowestRatio(page, page[0]), goal) << where;
                break;
            case Readability::Unreachable:
                ++unreachable;
                // A sliver too thin for any 8-bit colour is allowed; a clear way is not.
                EXPECT_FALSE(leastLightnessChange(page[0], reachesWith(0.05))) << where;
                break;
            case Readability::Suggested:
                ++suggested;
                // No margin here: the suggestion is measured against the first point that reaches
                // the bare goal.
                expectSuggestionHolds(page[0], r, goal, leastLightnessChange(page[0], reachesWith(0.0)), where);
                EXPECT_DOUBLE_EQ(r.ratio, lowestRatio(page, r.colour));
                break;
            }
        }
    }
    // Both minimums are out of 400 results and keep the two branches from going untested.
    EXPECT_GT(suggested, 100);
    EXPECT_GT(unreachable, 20);
}

} // namespace
} // namespace tintwell
