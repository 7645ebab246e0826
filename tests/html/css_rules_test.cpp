/*
 * Checks the CSS text that buildCssRules gives for five page colours, character by character up to
 * the last newline. Each row pairs a palette and a letter case for the hex digits with the whole
 * text expected, and one parameterised test compares the two. The first two colours share the body
 * rule and the other three get a link rule each, so five slots make four lines.
 */
#include "html/css_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace tintwell {
namespace {

struct CssRow {
    const char* name;
    PageColours colours;
    LetterCase digits;
    const char* css;
};

class CssRulesTest : public testing::TestWithParam<CssRow> {};

TEST_P(CssRulesTest, FourLinesInTagOrder)
{
    const CssRow& row = GetParam();
    EXPECT_EQ(buildCssRules(row.colours, row.digits), row.css);
}

// Slots run background, text, link, visited link, active link: the fifth, {255, 0, 255}, must end
// up in a:active.
const PageColours startUp{{{128, 0, 0}, {0, 128, 128}, {0, 255, 255}, {255, 255, 0}, {255, 0, 255}}};
// Every slot different, and every digit from 0 to F somewhere, so a swapped
// slot or channel or a digit in the wrong case shows.
const PageColours allDifferent{{{0x01, 0x23, 0x45}, {0x67, 0x89, 0xAB}, {0xCD, 0xEF, 0x10}, {0xFE, 0xDC, 0xBA},
                                {0x0F, 0xA0, 0x5C}}};
// Slots repeat here, so this palette is for the digits more than the order; 9, 10 and 11 cross
// from digits to letters as 090A0B.
const PageColours extremes{{{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {9, 10, 11}}};

// Upper and lower case differ only in the digits: #00FFFF becomes #00ffff while the words of the
// rules stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Colours, CssRulesTest,
    testing::Values(
        CssRow{"StartUpUpper", startUp, LetterCase::Upper,
               "body { background-color: #800000; color: #008080; }\n"
               "a:link { color: #00FFFF; }\n"
               "a:visited { color: #FFFF00; }\n"
               "a:active { color: #FF00FF; }\n"},
        CssRow{"StartUpLower", startUp, LetterCase::Lower,
               "body { background-color: #800000; color: #008080; }\n"
               "a:link { color: #00ffff; }\n"
               "a:visited { color: #ffff00; }\n"
               "a:active { color: #ff00ff; }\n"},
        CssRow{"AllDifferentUpper", allDifferent, LetterCase::Upper,
               "body { background-color: #012345; color: #6789AB; }\n"
               "a:link { color: #CDEF10; }\n"
               "a:visited { color: #FEDCBA; }\n"
               "a:active { color: #0FA05C; }\n"},
        CssRow{"AllDifferentLower", allDifferent, LetterCase::Lower,
               "body { background-color: #012345; color: #6789ab; }\n"
               "a:link { color: #cdef10; }\n"
               "a:visited { color: #fedcba; }\n"
               "a:active { color: #0fa05c; }\n"},
        CssRow{"BlackAndWhite", extremes, LetterCase::Upper,
               "body { background-color: #000000; color: #FFFFFF; }\n"
               "a:link { color: #000000; }\n"
               "a:visited { color: #FFFFFF; }\n"
               "a:active { color: #090A0B; }\n"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tintwell
