/*
 * Checks how a colour is written as text at two levels: one byte as a pair of hex digits, and
 * three channels as a code such as #01ABCD. Each test reads a table row holding an input and the
 * exact text wanted.
 */
#include "colour/hex_code.h"

#include <gtest/gtest.h>

#include <string>

namespace tintwell {
namespace {

struct HexRow {
    int value;
    const char* code;
};

class TwoDigitHexTest : public testing::TestWithParam<HexRow> {};

TEST_P(TwoDigitHexTest, IsTwoUppercaseDigits)
{
    const HexRow row = GetParam();
    // The cast narrows modulo 256, so a row's value must stay within 0 to 255; 256 would be tested
    // as 0.
    const TwoDigitHex hex = twoDigitHex(static_cast<std::uint8_t>(row.value));
    EXPECT_EQ(std::string(hex.begin(), hex.end()), row.code);
}

// The rows sit where a digit changes kind or carries: 9 to 10 goes from 9 to A, 15 to 16 carries
// into the high digit, and 171 is 10 * 16 + 11, hence AB.
INSTANTIATE_TEST_SUITE_P(Boundaries, TwoDigitHexTest,
                         testing::Values(HexRow{0, "00"}, HexRow{5, "05"}, HexRow{9, "09"},
                                         HexRow{10, "0A"}, HexRow{15, "0F"}, HexRow{16, "10"},
                                         HexRow{128, "80"}, HexRow{171, "AB"},
                                         HexRow{254, "FE"}, HexRow{255, "FF"}),
                         [](const auto& p) { return "value_" + std::to_string(p.param.value); });

struct CodeRow {
    const char* name;
    Rgb colour;
    LetterCase digits;
    const char* code;
};

class HexCodeTest : public testing::TestWithParam<CodeRow> {};

TEST_P(HexCodeTest, IsHashAndSixDigitsRedFirst)
{
    const CodeRow& row = GetParam();
    EXPECT_EQ(hexCode(row.colour, row.digits).text(), row.code);
}

// Three different channel values make a swapped order show, and the 1 needs its leading zero.
INSTANTIATE_TEST_SUITE_P(Channels, HexCodeTest,
                         testing::Values(CodeRow{"EveryChannelInOrder", {1, 171, 205}, LetterCase::Upper, "#01ABCD"},
                                         CodeRow{"LowerLettersOnly", {1, 171, 205}, LetterCase::Lower, "#01abcd"},
                                         CodeRow{"DigitsKeepTheirCase", {0, 5, 9}, LetterCase::Lower, "#000509"},
                                         CodeRow{"White", {255, 254, 253}, LetterCase::Upper, "#FFFEFD"},
                                         CodeRow{"Black", {0, 0, 0}, LetterCase::Upper, "#000000"}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace tintwell
