/*
 * Drives editors through user actions and checks what a colour picked from the screen leaves
 * behind. The table test runs two editors side by side, gives one the pick and the other three bar
 * moves, then compares them. The single tests cover a pick of the colour already there, the slots
 * a pick must leave alone, and the CSS text, which has to agree with the tag. Each editor is
 * loaded before any other call.
 */
#include "core/editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tintwell {
namespace {

struct PickRow {
    const char* name;
    // Runs once on each of the two editors, so it must act only on the one passed in; state kept
    // between calls could set them apart before the pick.
    std::function<void(Editor&)> before; // the user's actions before the pick
    // Must differ from the live colour that the earlier actions leave, because the test expects
    // the tag to change.
    Rgb picked;
};

class ColourPickTest : public testing::TestWithParam<PickRow> {};

// Goes through in-between colours: from 128,0,0 to 18,52,86 the bars stand at 18,0,0 and then
// 18,52,0.
void setBars(Editor& e, Rgb c)
{
    e.barChanged(Channel::Red, c.red);
    e.barChanged(Channel::Green, c.green);
    e.barChanged(Channel::Blue, c.blue);
}

// Everything the window shows, and the stored slots behind it.
void expectSameState(const Editor& picked, const Editor& set)
{
    const Controls& a = picked.controls();
    const Controls& b = set.controls();
    EXPECT_EQ(a.htmlCode, b.htmlCode);
    EXPECT_EQ(a.preview, b.preview);
    for (Channel c : {Channel::Red, Channel::Green, Channel::Blue}) {
        EXPECT_EQ(a.scroll(c).value, b.scroll(c).value);
        EXPECT_EQ(a.valueCaption(c), b.valueCaption(c));
    }
    for (Slot s : allSlots) {
        EXPECT_EQ(a.sample(s).back, b.sample(s).back) << "sample " << static_cast<int>(s);
        EXPECT_EQ(a.sample(s).fore, b.sample(s).fore) << "sample " << static_cast<int>(s);
        EXPECT_EQ(picked.storedSlot(s), set.storedSlot(s)) << "slot " << static_cast<int>(s);
    }
    EXPECT_EQ(a.selectedOption, b.selectedOption);
    EXPECT_FALSE(picked.swatchPending());
}

// A pick ends exactly where setting the three bars by hand ends.
TEST_P(ColourPickTest, EndsAsIfTheUserHadSetTheThreeBars)
{
    const PickRow& row = GetParam();
    Editor picked, set;
    picked.load();
    set.load();
    row.before(picked);
    row.before(set);
    // Read after the row's own actions, so that a different tag later is due to the pick and not
    // to them.
    const std::string tagBefore = picked.controls().htmlCode;

    const ChangeSet changes = picked.screenColourPicked(row.picked);
    setBars(set, row.picked);

    expectSameState(picked, set);
    // Two editors that both ignored the colour would still match each other, so the result is also
    // checked against the row.
    EXPECT_EQ(picked.liveColour(), row.picked);
    EXPECT_NE(picked.controls().htmlCode, tagBefore);
    EXPECT_TRUE(changes.contains(Control::HtmlCode));
    EXPECT_TRUE(changes.contains(Control::Preview));
}

INSTANTIATE_TEST_SUITE_P(
    Picks, ColourPickTest,
    testing::Values(
        PickRow{"BackgroundAtStartUp", [](Editor&) {}, {18, 52, 86}},
        PickRow{"OneChannelOnly", [](Editor&) {}, {128, 0, 1}},
        PickRow{"LinkColour", [](Editor& e) { e.optionClicked(Slot::Link); }, {255, 255, 255}},
        PickRow{"RightAfterASwatch", [](Editor& e) { e.swatchClicked(BasicColourIndex(8)); }, {1, 2, 3}},
        PickRow{"TextAfterEditingTheBackground",
                [](Editor& e) {
                    // Takes the background from 128,0,0 to 128,200,0, an edit that must survive
                    // both the move to the text and the pick made there.
                    e.barChanged(Channel::Green, 200);
                    e.sampleClicked(Slot::Text);
                },
                {0, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ColourPick, TheLiveColourAgainChangesNothing)
{
    Editor e;
    e.load();
    const std::string tag = e.controls().htmlCode;
    // 128,0,0 is the background the editor starts with and is editing, so the pick has nothing to
    // report.
    EXPECT_TRUE(e.screenColourPicked({128, 0, 0}).empty());
    EXPECT_EQ(e.controls().htmlCode, tag);
}

TEST(ColourPick, TheOtherSlotsKeepTheirColours)
{
    Editor e;
    e.load();
    e.optionClicked(Slot::VisitedLink);
    e.screenColourPicked({10, 20, 30});
    // Moves off the visited link so that its colour is read back as a stored slot and no longer as
    // the live one.
    e.optionClicked(Slot::Background);
    EXPECT_EQ(e.storedSlot(Slot::VisitedLink), (Rgb{10, 20, 30}));
    EXPECT_EQ(e.controls().htmlCode,
              R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#0A141E" alink="#FF00FF">)");
}

TEST(CssRules, FollowTheTagsColoursAndDigitCase)
{
    Editor e;
    e.load();
    // Letters in every channel make the digit case visible; #008080 reads the same either way.
    e.screenColourPicked({0xAB, 0xCD, 0xEF});
    e.caseOptionClicked(CaseOption::HexNumbersUppercase, false);
    e.caseOptionClicked(CaseOption::HtmlCodeUppercase, true); // the CSS words stay lower case
    EXPECT_EQ(e.controls().htmlCode,
              R"(<BODY BGCOLOR="#abcdef" TEXT="#008080" LINK="#00ffff" VLINK="#ffff00" ALINK="#ff00ff">)");
    EXPECT_EQ(e.cssRules(), "body { background-color: #abcdef; color: #008080; }\n"
                            "a:link { color: #00ffff; }\n"
                            "a:visited { color: #ffff00; }\n"
                            "a:active { color: #ff00ff; }\n");
}

} // namespace
} // namespace tintwell
