/*
 * Pins the text that buildBodyTag gives for five page colours and two letter cases, one for the
 * tag's words and one for its hex digits. A table takes one palette through the four pairs of
 * cases, since neither setting may affect the other. Two further tests check leading zeros and
 * letter digits, and sweep a channel through its range to look for gaps in the tag.
 */
#include "html/body_tag.h"

#include <gtest/gtest.h>

#include <string>

namespace tintwell {
namespace {

// Slots run background, text, link, visited link, active link: {128, 0, 0} in the first becomes
// bgcolor="#800000".
const PageColours startUpColours{{{128, 0, 0}, {0, 128, 128}, {0, 255, 255}, {255, 255, 0}, {255, 0, 255}}};

struct CaseRow {
    const char* name;
    LetterCase words;
    LetterCase digits;
    const char* tag;
};

class BodyTagCaseTest : public testing::TestWithParam<CaseRow> {};

TEST_P(BodyTagCaseTest, StartUpColoursInEachLetterCase)
{
    const CaseRow row = GetParam();
    const BodyTag tag = buildBodyTag(startUpColours, row.words, row.digits);
    EXPECT_EQ(tag.text(), row.tag);
}

INSTANTIATE_TEST_SUITE_P(
    AllFour, BodyTagCaseTest,
    testing::Values(
        CaseRow{"lower_words_lower_digits", LetterCase::Lower, LetterCase::Lower,
                R"(<body bgcolor="#800000" text="#008080" link="#00ffff" vlink="#ffff00" alink="#ff00ff">)"},
        CaseRow{"upper_words_upper_digits", LetterCase::Upper, LetterCase::Upper,
                R"(<BODY BGCOLOR="#800000" TEXT="#008080" LINK="#00FFFF" VLINK="#FFFF00" ALINK="#FF00FF">)"},
        CaseRow{"lower_words_upper_digits", LetterCase::Lower, LetterCase::Upper,
                R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)"},
        CaseRow{"upper_words_lower_digits", LetterCase::Upper, LetterCase::Lower,
                R"(<BODY BGCOLOR="#800000" TEXT="#008080" LINK="#00ffff" VLINK="#ffff00" ALINK="#ff00ff">)"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BodyTag, DigitsKeepLeadingZeroAndOnlyLettersChangeCase)
{
    // The first two colours use each letter from a to f, and 10 must become 0a, not a, or the
    // later characters would shift.
    const PageColours colours{{{10, 11, 12}, {171, 205, 239}, {0, 0, 0}, {255, 255, 255}, {1, 2, 3}}};
    EXPECT_EQ(buildBodyTag(colours, LetterCase::Lower, LetterCase::Lower).text(),
              R"(<body bgcolor="#0a0b0c" text="#abcdef" link="#000000" vlink="#ffffff" alink="#010203">)");
    EXPECT_EQ(buildBodyTag(colours, LetterCase::Lower, LetterCase::Upper).text(),
              R"(<body bgcolor="#0A0B0C" text="#ABCDEF" link="#000000" vlink="#FFFFFF" alink="#010203">)");
}

TEST(BodyTag, EveryTagFillsItsBufferWhateverTheColours)
{
    // Sweep a channel through all values in every slot position and case; the
    // buffer's length is fixed, so what counts is that no character is left out.
    for (int v = 0; v < 256; ++v) {
        const auto c = static_cast<std::uint8_t>(v);
        // With v = 10 and lower-case digits the slots read #0a0000, #000a00, #00000a, #0a0a0a and
        // #0aff00.
        const PageColours colours{{{c, 0, 0}, {0, c, 0}, {0, 0, c}, {c, c, c}, {c, 255, 0}}};
        for (LetterCase words : {LetterCase::Lower, LetterCase::Upper})
            for (LetterCase digits : {LetterCase::Lower, LetterCase::Upper}) {
                const BodyTag tag = buildBodyTag(colours, words, digits);
                const std::string_view text = tag.text();
                ASSERT_EQ(text.front(), '<');
                ASSERT_EQ(text.back(), '>');
                // A position left at zero shows as a null character; an ASSERT ends the sweep of
                // 1,024 tags at the first failure.
                ASSERT_EQ(text.find('\0'), std::string_view::npos) << text;
            }
    }
}

} // namespace
} // namespace tintwell
