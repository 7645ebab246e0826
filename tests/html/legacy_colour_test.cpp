// HTML's legacy colour rules against the browsers' own test values: WebKit's
// LayoutTests fast/dom/attribute-legacy-colors, and Gecko's test_bug493881
// ("undefined"), each read as a BODY tag's bgcolor.
#include "html/legacy_colour.h"
#include "reading_rows.h"

#include <gtest/gtest.h>

namespace tintwell {
namespace {

struct LegacyRow {
    const char* value;
    std::optional<Rgb> colour; // nothing: the colour is left as it is
};

class LegacyColour : public testing::TestWithParam<LegacyRow> {};

TEST_P(LegacyColour, ReadAsABrowserReadsIt)
{
    EXPECT_EQ(shown(parseLegacyColour(GetParam().value)), shown(GetParam().colour)) << '"' << GetParam().value << '"';
}

// A character outside the Basic Multilingual Plane (U+80FFF), as WebKit's test writes it.
#define ASTRAL "\xF2\x80\xBF\xBF"

const LegacyRow rows[] = {
    // WebKit
    {"", std::nullopt},
    {"transparent", std::nullopt},
    {" transparent ", std::nullopt},
    {"red", Rgb{255, 0, 0}},
    {" red ", Rgb{255, 0, 0}},
    {"#f00", Rgb{255, 0, 0}},
    {" #f00 ", Rgb{255, 0, 0}},
    {"#ff0000", Rgb{255, 0, 0}},
    {" #ff0000 ", Rgb{255, 0, 0}},
    {"#fzz", Rgb{15, 0, 0}},
    {"#ffzzzz", Rgb{255, 0, 0}},
    {"f00", Rgb{15, 0, 0}},
    {"ff0000", Rgb{255, 0, 0}},
    {"#00000000", Rgb{0, 0, 0}},
    {"foo", Rgb{15, 0, 0}},
    {"cheese", Rgb{192, 238, 14}},
    {"ff" ASTRAL "ff", Rgb{255, 0, 255}},
    {"f" ASTRAL "f", Rgb{240, 15, 0}},
    {"rgb(255, 0, 0)", Rgb{0, 85, 0}},
    {"rgba(255,255,255,50%)", Rgb{0, 80, 85}},
    {"hsl(180,100%,50%)", Rgb{0, 1, 80}},
    {"hsla(180,100%,50%,50%)", Rgb{0, 16, 5}},
    {"currentColor", Rgb{192, 224, 0}},
    {"550000001155000000115500000011", Rgb{17, 17, 17}},
    {"550000000155000000015500000001", Rgb{1, 1, 1}},
    {"550000000055000000005500000000", Rgb{0, 0, 0}},
    {"550020001155000000115500000011", Rgb{32, 0, 0}},
    {"55" ASTRAL "20" ASTRAL "1155" ASTRAL ASTRAL "00115500" ASTRAL "0011", Rgb{32, 0, 0}},
    {"#", Rgb{0, 0, 0}},
    {"#5", Rgb{5, 0, 0}},
    {"#55", Rgb{5, 5, 0}},
    {"#555", Rgb{85, 85, 85}},
    {"#5555", Rgb{85, 85, 0}},
    {"#55555", Rgb{85, 85, 80}},
    {"#555555", Rgb{85, 85, 85}},
    {"#5555555", Rgb{85, 85, 80}},
    {"5", Rgb{5, 0, 0}},
    {"55", Rgb{5, 5, 0}},
    {"555", Rgb{5, 5, 5}},
    {"5555", Rgb{85, 85, 0}},
    {"55555", Rgb{85, 85, 80}},
    {"555555", Rgb{85, 85, 85}},
    {"5555555", Rgb{85, 85, 80}},
    {"55555555", Rgb{85, 85, 85}},
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
     "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff000000",
     Rgb{255, 255, 255}},
    {ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL
     ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL
     ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL
     ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL ASTRAL
     "ffffff",
     Rgb{0, 0, 0}},
    {" ", Rgb{0, 0, 0}},
    {" ffffff ", Rgb{255, 255, 255}},
    // Gecko
    {"undefined", Rgb{0, 239, 14}},
    // The examples in docs/reading-colours.md, and the last name CSS added
    {"#fff", Rgb{255, 255, 255}},
    {"fff", Rgb{15, 15, 15}},
    {"chucknorris", Rgb{192, 0, 0}},
    {"   ", Rgb{0, 0, 0}},
    {"RebeccaPurple", Rgb{0x66, 0x33, 0x99}},
    {"TRANSPARENT", std::nullopt},
    // Broken UTF-8: each broken piece is one U+FFFD, so one "0"
    {"ff\xC3(ff", Rgb{255, 0, 255}},
    {"\xFF\xFE\xFD", Rgb{0, 0, 0}},
    {"1\xE2\x82" "2", Rgb{1, 0, 2}},
};

INSTANTIATE_TEST_SUITE_P(Browsers, LegacyColour, testing::ValuesIn(rows),
                         [](const auto& row) { return rowName(row.param.value, row.index); });

} // namespace
} // namespace tintwell
