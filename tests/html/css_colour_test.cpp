// CSS colour values against web-platform-tests' css/css-color/parsing cases
// (color-valid-rgb, -hsl, -hwb, color-computed, -named-color, color-invalid,
// -named-color): what each gives a page colour.
#include "html/css_colour.h"
#include "reading_rows.h"

#include <gtest/gtest.h>

namespace tintwell {
namespace {

using Kind = CssColour::Kind;

// One CSS value with the kind of colour it must be read as, and the channels where that kind has
// them.
struct CssColourRow {
    // Commas and blanks are two syntaxes that do not mix: rgb(1, 2 3) and rgb(1 2 3, 0.5) are
    // invalid. With commas hsl needs its percent signs, though hsl(120 30 50) does without them.
    const char* value;
    // The alpha settles whether a colour is opaque: leaving it out, or writing 100% or ff, gives
    // Opaque, while none, 0.5 and a negative alpha give NotOpaque.
    Kind kind;
    // The default lets rows of the other kinds stop after the kind; the test does not look at the
    // channels there.
    Rgb rgb{}; // for Opaque and NotOpaque
};

class CssColourValue : public testing::TestWithParam<CssColourRow> {};

// The index is the enumerator's value, so the six names must keep the order of CssColour::Kind; a
// new kind needs a name added, or the lookup runs past the array.
const char* kindName(Kind kind)
{
    constexpr const char* names[] = {"opaque", "not opaque", "transparent", "currentcolor", "unresolved", "invalid"};
    return names[static_cast<int>(kind)];
}

// Checks the kind first and the channels only where they count. Unresolved and Invalid are kept
// apart: calc(infinity) in a channel, lab(50% -20 0), var(--page) and inherit are CSS that the
// parser gives no fixed colour for, while rgb(1) and "red blue" are not colours at all.
TEST_P(CssColourValue, ReadAsCssColour4ReadsIt)
{
    const CssColourRow& row = GetParam();
    // The parser gets the value as written, with its blanks, comments and escapes. In the row that
    // starts with a backslash and 72, hex 72 is the letter r and the blank ends the escape, so the
    // value reads as red. The rgb row that lacks its bracket is closed by the end of the text.
    const CssColour colour = parseCssColour(row.value);
    // Compared as words, by content and not by pointer, so that a failure names both kinds.
    EXPECT_STREQ(kindName(colour.kind), kindName(row.kind)) << row.value;
    // Transparent, currentcolor, unresolved and invalid values have no channels to expect, so for
    // them the kind is the whole check.
    if (row.kind == Kind::Opaque || row.kind == Kind::NotOpaque) {
        // Alpha is not compared: hsl(120 100% 50% / 0) must still give {0, 255, 0}, though nothing
        // of it would be seen.
        EXPECT_EQ(shown(colour.rgb), shown(row.rgb)) << row.value;
    }
}

// Channels out of range are clamped: rgb(-20% 20% 40%) gives 0, 51 and 102. hsl(120 30% 50%) runs
// from 0.35 to 0.65, so 89.25 rounds to 89 and 165.75 to 166. In hwb(0 100% 50% / 0) white and
// black add up to 150%, so the grey is 100 / 150 of 255, which is 170. The lightness rows
// 49.99999% and 49.999999% both come to just under 127.5 on paper, yet give 127 and 128, so a
// change of number type or rounding can break them.
const CssColourRow rows[] = {
    // color-valid-rgb
    {"rgb(none none none)", Kind::Opaque, {0, 0, 0}},
    {"rgb(none none none / none)", Kind::NotOpaque, {0, 0, 0}},
    {"rgb(128 none none)", Kind::Opaque, {128, 0, 0}},
    {"rgb(128 none none / none)", Kind::NotOpaque, {128, 0, 0}},
    {"rgb(none none none / .5)", Kind::NotOpaque, {0, 0, 0}},
    {"rgb(20% none none)", Kind::Opaque, {51, 0, 0}},
    {"rgb(20% none none / none)", Kind::NotOpaque, {51, 0, 0}},
    {"rgb(none none none / 50%)", Kind::NotOpaque, {0, 0, 0}},
    {"rgba(none none none)", Kind::Opaque, {0, 0, 0}},
    {"rgba(128 none none)", Kind::Opaque, {128, 0, 0}},
    {"rgba(20% none none)", Kind::Opaque, {51, 0, 0}},
    {"rgb(-2 3 4)", Kind::Opaque, {0, 3, 4}},
    {"rgb(-20% 20% 40%)", Kind::Opaque, {0, 51, 102}},
    {"rgb(257 30 40)", Kind::Opaque, {255, 30, 40}},
    {"rgb(250% 20% 40%)", Kind::Opaque, {255, 51, 102}},
    {"rgba(-2 3 4)", Kind::Opaque, {0, 3, 4}},
    {"rgba(-20% 20% 40%)", Kind::Opaque, {0, 51, 102}},
    {"rgba(257 30 40)", Kind::Opaque, {255, 30, 40}},
    {"rgba(250% 20% 40%)", Kind::Opaque, {255, 51, 102}},
    {"rgba(-2 3 4 / .5)", Kind::NotOpaque, {0, 3, 4}},
    {"rgba(-20% 20% 40% / 50%)", Kind::NotOpaque, {0, 51, 102}},
    {"rgba(257 30 40 / 50%)", Kind::NotOpaque, {255, 30, 40}},
    {"rgba(250% 20% 40% / .5)", Kind::NotOpaque, {255, 51, 102}},
    {"rgb(calc(infinity), 0, 0)", Kind::Unresolved},
    // color-valid-hsl
    {"hsl(120 30% 50%)", Kind::Opaque, {89, 166, 89}},
    {"hsl(120 30% 50% / 0.5)", Kind::NotOpaque, {89, 166, 89}},
    {"hsl(none none none)", Kind::Opaque, {0, 0, 0}},
    {"hsl(0 0% 0%)", Kind::Opaque, {0, 0, 0}},
    {"hsl(0 0% 0% / 0)", Kind::NotOpaque, {0, 0, 0}},
    {"hsla(0 0% 0%)", Kind::Opaque, {0, 0, 0}},
    {"hsl(120 0% 0%)", Kind::Opaque, {0, 0, 0}},
    {"hsl(120 80% 0%)", Kind::Opaque, {0, 0, 0}},
    {"hsl(120 0% 50%)", Kind::Opaque, {128, 128, 128}},
    {"hsl(120 100% 50% / 0)", Kind::NotOpaque, {0, 255, 0}},
    {"hsl(0 100% 50%)", Kind::Opaque, {255, 0, 0}},
    {"hsl(10 100% 50%)", Kind::Opaque, {255, 43, 0}},
    {"hsl(0 0% 49.99999%)", Kind::Opaque, {127, 127, 127}},
    {"hsl(0 0% 49.999999%)", Kind::Opaque, {128, 128, 128}},
    {"hsl(120 30 50)", Kind::Opaque, {89, 166, 89}},
    {"hsl(120 30 50 / 0.5)", Kind::NotOpaque, {89, 166, 89}},
    {"hsl(120 30% 50)", Kind::Opaque, {89, 166, 89}},
    {"hsl(120 30 50%)", Kind::Opaque, {89, 166, 89}},
    {"hsl(0 -50% 40%)", Kind::Opaque, {102, 102, 102}},
    {"hsl(30 -50% 60)", Kind::Opaque, {153, 153, 153}},
    {"hsl(0 -50 40%)", Kind::Opaque, {102, 102, 102}},
    {"hsl(30 -50 60)", Kind::Opaque, {153, 153, 153}},
    {"hsl(calc(infinity) 100% 50%)", Kind::Unresolved},
    {"hsl(90 50% 50% / calc(0 / 0))", Kind::Unresolved},
    // color-valid-hwb
    {"hwb(120 30% 50%)", Kind::Opaque, {77, 128, 77}},
    {"hwb(120 30% 50% / 0.5)", Kind::NotOpaque, {77, 128, 77}},
    {"hwb(none none none)", Kind::Opaque, {255, 0, 0}},
    {"hwb(0 0% 0%)", Kind::Opaque, {255, 0, 0}},
    {"hwb(0 0% 0% / 0)", Kind::NotOpaque, {255, 0, 0}},
    {"hwb(120 0% 0%)", Kind::Opaque, {0, 255, 0}},
    {"hwb(120 80% 0%)", Kind::Opaque, {204, 255, 204}},
    {"hwb(120 0% 50%)", Kind::Opaque, {0, 128, 0}},
    {"hwb(0 100% 50% / 0)", Kind::NotOpaque, {170, 170, 170}},
    {"hwb(120 30 50)", Kind::Opaque, {77, 128, 77}},
    {"hwb(120 30% 50 / 0.5)", Kind::NotOpaque, {77, 128, 77}},
    {"hwb(320deg 30% 40%)", Kind::Opaque, {153, 77, 128}},
    {"hwb(0deg 10% 50%)", Kind::Opaque, {128, 26, 26}},
    {"hwb(120deg 10% 50%)", Kind::Opaque, {26, 128, 26}},
    {"hwb(0 20% 100%)", Kind::Opaque, {43, 43, 43}},
    // color-computed
    {"currentcolor", Kind::CurrentColor},
    {"transparent", Kind::Transparent},
    {"red", Kind::Opaque, {255, 0, 0}},
    {"magenta", Kind::Opaque, {255, 0, 255}},
    {"#234", Kind::Opaque, {34, 51, 68}},
    {"#FEDCBA", Kind::Opaque, {254, 220, 186}},
    {"rgb(2, 3, 4)", Kind::Opaque, {2, 3, 4}},
    {"rgb(100%, 0%, 0%)", Kind::Opaque, {255, 0, 0}},
    {"rgba(2, 3, 4, 0.5)", Kind::NotOpaque, {2, 3, 4}},
    {"rgba(2, 3, 4, 50%)", Kind::NotOpaque, {2, 3, 4}},
    {"hsl(120, 100%, 50%)", Kind::Opaque, {0, 255, 0}},
    {"hsla(120, 100%, 50%, 0.25)", Kind::NotOpaque, {0, 255, 0}},
    {"rgb(-2, 3, 4)", Kind::Opaque, {0, 3, 4}},
    {"rgb(100, 200, 300)", Kind::Opaque, {100, 200, 255}},
    {"rgb(20, 10, 0, -10)", Kind::NotOpaque, {20, 10, 0}},
    {"rgb(100%, 200%, 300%)", Kind::Opaque, {255, 255, 255}},
    {"color(srgb 10% 10% 10%)", Kind::Unresolved},
    {"lab(50% -20 0)", Kind::Unresolved},
    {"oklch(10% 20 20deg / 110%)", Kind::Unresolved},
    // color-computed-named-color
    {"/**/transparent", Kind::Transparent},
    {" transparent\n", Kind::Transparent},
    {"TransParent", Kind::Transparent},
    {"currentColor", Kind::CurrentColor},
    {"CURRENTcolor", Kind::CurrentColor},
    {"black", Kind::Opaque, {0, 0, 0}},
    {"white", Kind::Opaque, {255, 255, 255}},
    {"fuchsia", Kind::Opaque, {255, 0, 255}},
    {"cyan", Kind::Opaque, {0, 255, 255}},
    {"CyAn", Kind::Opaque, {0, 255, 255}},
    // color-invalid
    {"auto", Kind::Invalid},
    {"123", Kind::Invalid},
    {"#12", Kind::Invalid},
    {"#123456789", Kind::Invalid},
    {"rgb", Kind::Invalid},
    {"rgb(1)", Kind::Invalid},
    {"rgb(1,2,3,4,5)", Kind::Invalid},
    {"hsla(1,2,3,4,5)", Kind::Invalid},
    {"rgb(10%, 20, 30%)", Kind::Invalid},
    {"rgba(-2, 300, 400%, -0.5)", Kind::Invalid},
    {"hwba(120 30% 50%)", Kind::Invalid},
    {"hwba(120 30% 50% / 0.5)", Kind::Invalid},
    // color-invalid-named-color
    {"", Kind::Invalid},
    {" /* hey */\n", Kind::Invalid},
    {"4", Kind::Invalid},
    {"top", Kind::Invalid},
    {"current-Color", Kind::Invalid},
    // Alpha last, both syntaxes, angles in every unit, the last name added
    {"#ff000080", Kind::NotOpaque, {255, 0, 0}},
    {"#f008", Kind::NotOpaque, {255, 0, 0}},
    {"#ff0000ff", Kind::Opaque, {255, 0, 0}},
    {"rebeccapurple", Kind::Opaque, {0x66, 0x33, 0x99}},
    {"rgb(255 128 0 / 100%)", Kind::Opaque, {255, 128, 0}},
    {"hsl(0.5turn 100% 50%)", Kind::Opaque, {0, 255, 255}},
    {"hsl(200grad 100% 50%)", Kind::Opaque, {0, 255, 255}},
    {"hsl(3.14159265rad 100% 50%)", Kind::Opaque, {0, 255, 255}},
    {"var(--page)", Kind::Unresolved},
    {"inherit", Kind::Unresolved},
    {"Canvas", Kind::Unresolved},
    {"rgb(from red r g b)", Kind::Unresolved},
    {"red blue", Kind::Invalid},
    {"rgb(1 2 3, 0.5)", Kind::Invalid},
    {"rgb(1, 2 3)", Kind::Invalid},
    {"hsl(120, 30, 50)", Kind::Invalid},
    {"hwb(120, 30%, 50%)", Kind::Invalid},
    {"rgb(1px 2 3)", Kind::Invalid},
    {"rgb(1 2 3", Kind::Opaque, {1, 2, 3}},
    {"\\72 ed", Kind::Opaque, {255, 0, 0}},
    {"#\\66 f0", Kind::Opaque, {255, 255, 0}},
};

// The values hold blanks and punctuation, which googletest does not take in a test name, so
// rowName makes one from the value and the row's place in the table. That place changes when a row
// is put in above.
INSTANTIATE_TEST_SUITE_P(WebPlatformTests, CssColourValue, testing::ValuesIn(rows),
                         [](const auto& row) { return rowName(row.param.value, row.index); });

} // namespace
} // namespace tintwell
