/*
 * Checks relative luminance, contrast ratios, the AA, AAA and link verdicts, and the rounded text
 * of a ratio against tables of precomputed values. Each table feeds one parameterised fixture, so
 * a row becomes a test of its own, named after its case. A pair row goes through three tests:
 * ratio and text, verdicts, and both again with the colours swapped. The tests share no state and
 * can run in any order; a luminance error will usually show up in the pair rows too, since the
 * WCAG ratio is built from two luminances.
 */
#include "colour/contrast.h"
#include "colour_cases.h"

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

// Expected luminances and ratios were worked out separately (Python, straight
// from the sRGB/WCAG formulas), not taken from this code.

namespace tintwell {
namespace {

using namespace colourcases;

// ---------------------------------------------------------------------------

struct LuminanceCase {
    // Becomes part of the test's name through caseName, so it has to be unique within its table
    // and hold only letters, digits and underscores.
    const char* name;
    Rgb colour;
    double luminance;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const LuminanceCase& c, std::ostream* os) { *os << c.name; }

class RelativeLuminance : public testing::TestWithParam<LuminanceCase> {};

TEST_P(RelativeLuminance, MatchesSrgbFormula)
{
    // The tolerance has to be this tight: at 10/255 the linear segment and the power curve differ
    // by less than 1e-6, so a looser one would not notice the wrong branch being taken.
    EXPECT_NEAR(relativeLuminance(GetParam().colour), GetParam().luminance, 1e-12);
}

// The rows cross-check each other. The three weights add up to 1, so Grey80 gives the linear value
// of level 0x80 itself, 0.21586; Maroon is that times 0.2126, 0.04589, and Teal is that times
// 0.7152 + 0.0722, 0.16997.
INSTANTIATE_TEST_SUITE_P(Colours, RelativeLuminance, testing::Values(
    LuminanceCase{"Black", rgb(0x000000), 0.0},
    LuminanceCase{"White", rgb(0xFFFFFF), 1.0},
    // The pure primaries expose the channel weights.
    LuminanceCase{"Red", rgb(0xFF0000), 0.2126},
    LuminanceCase{"Green", rgb(0x00FF00), 0.7152},
    LuminanceCase{"Blue", rgb(0x0000FF), 0.0722},
    // 10/255 is the last level on the linear segment, 11/255 the first on the curve.
    LuminanceCase{"Grey0A_LinearSegment", rgb(0x0A0A0A), 0.003035269835488375},
    LuminanceCase{"Grey0B_PowerCurve", rgb(0x0B0B0B), 0.0033465357638991604},
    LuminanceCase{"Grey80", rgb(0x808080), 0.21586050011389923},
    LuminanceCase{"Maroon", rgb(0x800000), 0.045891942324214986},
    LuminanceCase{"Teal", rgb(0x008080), 0.16996855778968425}),
    caseName<LuminanceCase>);

// ---------------------------------------------------------------------------

struct PairCase {
    const char* name;
    Rgb foreground;
    // For linkStandsOut this column holds the text colour the link is compared with, not a page
    // background.
    Rgb background;
    double ratio;       // unrounded
    const char* shown;  // as ratioText displays it
    // Decided by the unrounded ratio, with limits of 4.5 for AA and 7 for AAA, so a row can show
    // 4.50:1 and still expect false.
    bool passesAA;
    bool passesAAA;
    bool standsOut;     // >= 3:1, the link-against-text check
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class ColourPair : public testing::TestWithParam<PairCase> {};

TEST_P(ColourPair, RatioAndItsText)
{
    const PairCase& c = GetParam();
    const double ratio = contrastRatio(c.foreground, c.background);
    EXPECT_NEAR(ratio, c.ratio, 1e-9);
    EXPECT_EQ(ratioText(ratio), c.shown);
}

TEST_P(ColourPair, VerdictsUseUnroundedRatio)
{
    const PairCase& c = GetParam();
    const ContrastVerdict verdict = judgeTextContrast(c.foreground, c.background);
    // 1e-9 is far finer than the closest row's distance from a limit, about 1.3e-7, so a ratio
    // accepted here is also on the right side of 4.5, 7 or 3.
    EXPECT_NEAR(verdict.ratio, c.ratio, 1e-9);
    EXPECT_EQ(verdict.passesAA, c.passesAA);
    EXPECT_EQ(verdict.passesAAA, c.passesAAA);
    EXPECT_EQ(linkStandsOut(c.foreground, c.background), c.standsOut);
}

TEST_P(ColourPair, ArgumentOrderDoesNotMatter)
{
    const PairCase& c = GetParam();
    // Exact equality is intended: the lighter colour must go on top whichever argument it is.
    // Dividing in argument order would give 21 for black and white one way round and 1/21 the
    // other.
    EXPECT_EQ(contrastRatio(c.background, c.foreground), contrastRatio(c.foreground, c.background));
    const ContrastVerdict swapped = judgeTextContrast(c.background, c.foreground);
    EXPECT_NEAR(swapped.ratio, c.ratio, 1e-9);
    EXPECT_EQ(swapped.passesAA, c.passesAA);
    EXPECT_EQ(swapped.passesAAA, c.passesAAA);
    EXPECT_EQ(linkStandsOut(c.background, c.foreground), c.standsOut);
}

// A ratio is (lighter + 0.05) / (darker + 0.05). Blue on red is 0.2626 / 0.1222 = 2.1489, shown as
// 2.15:1. A colour's ratios against white and against black multiply to 21, which is why 33642C
// lies just above 7 on white and just below 3 on black.
INSTANTIATE_TEST_SUITE_P(Pairs, ColourPair, testing::Values(
    //       name                          foreground     background     ratio                shown      AA     AAA    >=3
    PairCase{"BlackOnWhite",               rgb(0x000000), rgb(0xFFFFFF), 21.0,                "21.00:1", true,  true,  true},
    PairCase{"WhiteOnWhite",               rgb(0xFFFFFF), rgb(0xFFFFFF), 1.0,                 "1.00:1",  false, false, false},
    PairCase{"BlueOnWhite",                rgb(0x0000FF), rgb(0xFFFFFF), 8.592471358428805,   "8.59:1",  true,  true,  true},
    PairCase{"BlueOnRed",                  rgb(0x0000FF), rgb(0xFF0000), 2.148936170212766,   "2.15:1",  false, false, false},
    PairCase{"Grey777777OnWhite",          rgb(0x777777), rgb(0xFFFFFF), 4.478089453577214,   "4.48:1",  false, false, true},

    // Start-up colours: everything against the maroon background ...
    PairCase{"StartupTextOnBackground",    rgb(0x008080), rgb(0x800000), 2.2939211831371673,  "2.29:1",  false, false, false},
    PairCase{"StartupLinkOnBackground",    rgb(0x00FFFF), rgb(0x800000), 8.73274625274262,    "8.73:1",  true,  true,  true},
    PairCase{"StartupVisitedOnBackground", rgb(0xFFFF00), rgb(0x800000), 10.196894298939258,  "10.20:1", true,  true,  true},
    PairCase{"StartupActiveOnBackground",  rgb(0xFF00FF), rgb(0x800000), 3.4914299563150575,  "3.49:1",  false, false, true},
    // ... and the link colours against the teal text.
    PairCase{"StartupLinkAgainstText",     rgb(0x00FFFF), rgb(0x008080), 3.8069077163321343,  "3.81:1",  false, false, true},
    PairCase{"StartupVisitedAgainstText",  rgb(0xFFFF00), rgb(0x008080), 4.4451807559464545,  "4.45:1",  false, false, true},
    PairCase{"StartupActiveAgainstText",   rgb(0xFF00FF), rgb(0x008080), 1.5220357098495323,  "1.52:1",  false, false, false},

    // 4.5 (AA). The two closest colours on either side against white both show 4.50:1.
    PairCase{"AA_JustBelow",               rgb(0x9A6C5A), rgb(0xFFFFFF), 4.499999851006519,   "4.50:1",  false, false, true},  // 4.5 - 1.5e-7
    PairCase{"AA_JustAbove",               rgb(0x7C7290), rgb(0xFFFFFF), 4.500000635232021,   "4.50:1",  true,  false, true},  // 4.5 + 6.4e-7
    PairCase{"AA_GreyAbove",               rgb(0x767676), rgb(0xFFFFFF), 4.542224959605253,   "4.54:1",  true,  false, true},  // lightest grey that passes; 777777 fails

    // 7 (AAA).
    PairCase{"AAA_JustBelow",              rgb(0x960FB1), rgb(0xFFFFFF), 6.999998690908576,   "7.00:1",  true,  false, true},  // 7 - 1.3e-6
    PairCase{"AAA_JustAbove",              rgb(0x33642C), rgb(0xFFFFFF), 7.000000294670113,   "7.00:1",  true,  true,  true},  // 7 + 2.9e-7
    PairCase{"AAA_GreyBelow",              rgb(0x5A5A5A), rgb(0xFFFFFF), 6.896926215312931,   "6.90:1",  true,  false, true},
    PairCase{"AAA_GreyAbove",              rgb(0x595959), rgb(0xFFFFFF), 7.004729208035935,   "7.00:1",  true,  true,  true},

    // 3 (link against text), here against black text; the same two colours
    // swap sides of the AAA line against white above.
    PairCase{"Three_JustBelow",            rgb(0x33642C), rgb(0x000000), 2.999999873712814,   "3.00:1",  false, false, false}, // 3 - 1.3e-7
    PairCase{"Three_JustAbove",            rgb(0x960FB1), rgb(0x000000), 3.0000005610392866,  "3.00:1",  false, false, true},  // 3 + 5.6e-7
    PairCase{"Three_GreyBelow",            rgb(0x959595), rgb(0xFFFFFF), 2.9953461357088114,  "3.00:1",  false, false, false},
    PairCase{"Three_GreyAbove",            rgb(0x949494), rgb(0xFFFFFF), 3.0334698257384747,  "3.03:1",  false, false, true}),
    caseName<PairCase>);

// ---------------------------------------------------------------------------

struct TextCase {
    const char* name;
    double ratio;
    const char* shown;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class RatioText : public testing::TestWithParam<TextCase> {};

// Takes plain numbers rather than colours, so that rounding is tested at values no convenient
// colour pair would give.
TEST_P(RatioText, TwoDecimalsHalfAwayFromZero)
{
    EXPECT_EQ(ratioText(GetParam().ratio), GetParam().shown);
}

// Rounding is to whole hundredths: 9.996 is 999.6 hundredths, which becomes 1000 and must carry to
// 10.00. The ties are eighths, which a double holds exactly, so 1.125 really is 112.5 hundredths
// and goes up to 1.13; a decimal such as 1.005 would not be a true tie.
INSTANTIATE_TEST_SUITE_P(Values, RatioText, testing::Values(
    TextCase{"Maximum", 21.0, "21.00:1"},
    TextCase{"Minimum", 1.0, "1.00:1"},
    TextCase{"RoundsUp", 4.499, "4.50:1"},
    TextCase{"RoundsDown", 4.494, "4.49:1"},
    TextCase{"CarriesIntoWholePart", 9.996, "10.00:1"},
    TextCase{"LeadingZeroInFraction", 3.04, "3.04:1"},
    // Exact binary ties: printf("%.2f") would round these to even.
    TextCase{"TieUpFromEven_1_125", 1.125, "1.13:1"},
    TextCase{"TieUpFromEven_4_625", 4.625, "4.63:1"},
    TextCase{"TieUpFromEven_8_125", 8.125, "8.13:1"}),
    caseName<TextCase>);

} // namespace
} // namespace tintwell
