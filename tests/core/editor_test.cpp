/*
 * Drives an Editor through the calls that its window's controls would make and compares what it
 * then shows and keeps with values worked out in the tests. The tests start from a loaded editor
 * or, in one case, an unloaded one, and act through bar, option, sample line, swatch, case box,
 * view and readability calls. A live colour sits on the bars and feeds the preview, the sample
 * lines and the tag, while the stored record of a slot is written when the user turns to a slot.
 * Several tests depend on that gap between live and stored, and on the gap between a swatch's
 * painted colour and the one it puts on the bars.
 */
#include "colour/contrast.h"
#include "core/editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tintwell {
namespace {

constexpr Rgb darkRed{128, 0, 0};
constexpr Rgb teal{0, 128, 128};
constexpr Rgb cyan{0, 255, 255};
constexpr Rgb yellow{255, 255, 0};
constexpr Rgb magenta{255, 0, 255};
// Indexed by slotIndex(): background, text, link, visited link, active link. expectedTag() writes
// its attributes in the same order, so an array in this order serves for both stored colours and
// tags.
constexpr std::array<Rgb, 5> startUp{darkRed, teal, cyan, yellow, magenta};

// Written independently of the tag builder, from the tag's documented form.
std::string expectedTag(const std::array<Rgb, 5>& c, bool upperWords = false, bool upperDigits = true)
{
    const std::size_t words = upperWords ? 1 : 0;
    const char* fmt = upperDigits ? "%02X%02X%02X" : "%02x%02x%02x";
    const char* names[2][5] = {{"<body bgcolor=", " text=", " link=", " vlink=", " alink="},
                               {"<BODY BGCOLOR=", " TEXT=", " LINK=", " VLINK=", " ALINK="}};
    std::string tag;
    for (std::size_t i = 0; i < 5; ++i) {
        // A channel is one byte, so each %02X gives exactly two digits: six digits and the
        // terminator take seven of the eight places.
        char six[8];
        std::snprintf(six, sizeof six, fmt, c[i].red, c[i].green, c[i].blue);
        tag += names[words][i];
        tag += "\"#";
        tag += six;
        tag += "\"";
    }
    return tag + ">";
}

Rgb bars(const Editor& e)
{
    // The cast keeps the low eight bits, so a bar that failed to clamp would read as a wrapped
    // value: 300 would come back as 44 and -4 as 252, and the comparison with 255 or 0 would still
    // fail.
    auto v = [&](Channel c) { return static_cast<std::uint8_t>(e.controls().scroll(c).value); };
    return {v(Channel::Red), v(Channel::Green), v(Channel::Blue)};
}

std::array<std::string, 3> captions(const Editor& e)
{
    // Copied into strings so that captions taken from one state can be compared after the editor
    // has moved on.
    return {std::string(e.controls().valueCaption(Channel::Red)),
            std::string(e.controls().valueCaption(Channel::Green)),
            std::string(e.controls().valueCaption(Channel::Blue))};
}

// Moves the live colour of the slot being edited, so the editor must be loaded first. The bars
// move one at a time and the editor passes through mixed colours: from 128,0,0 to 10,20,30 it
// shows 10,0,0, then 10,20,0, then the colour asked for.
void setBars(Editor& e, Rgb c)
{
    e.barChanged(Channel::Red, c.red);
    e.barChanged(Channel::Green, c.green);
    e.barChanged(Channel::Blue, c.blue);
}

// load() is what puts the start-up colours in place and makes the background the edited slot. A
// test that wants another slot has to click it first.
Editor started()
{
    Editor e;
    e.load();
    return e;
}

TEST(EditorStartUp, HoldsTheStartUpState)
{
    const Editor e = started();
    const Controls& c = e.controls();
    EXPECT_EQ(bars(e), darkRed);
    EXPECT_EQ(captions(e), (std::array<std::string, 3>{"128", "0", "0"}));
    EXPECT_EQ(c.preview, darkRed);
    EXPECT_FALSE(c.checked(CaseOption::HtmlCodeUppercase));
    EXPECT_TRUE(c.checked(CaseOption::HexNumbersUppercase));
    EXPECT_EQ(c.selectedOption, Slot::Background);
    EXPECT_EQ(e.editSlot(), Slot::Background);
    EXPECT_EQ(e.shownSlot(), Slot::Background);
    EXPECT_FALSE(e.swatchPending());
    // The five sample lines share one back colour, the page's background, and differ in their fore
    // colour. The background's own line has dark red for both.
    for (Slot s : allSlots) {
        EXPECT_EQ(e.storedSlot(s), startUp[slotIndex(s)]);
        EXPECT_EQ(c.sample(s).back, darkRed);
        EXPECT_EQ(c.sample(s).fore, startUp[slotIndex(s)]);
    }
    // Spelled out in full instead of calling expectedTag(), so the start-up tag is pinned without
    // help from the test's own builder. It shows the two case boxes at work: words in lower case,
    // hexadecimal digits in upper case.
    EXPECT_EQ(c.htmlCode,
              R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)");
    EXPECT_EQ(c.swatches, basicColoursShown);
}

// Construction alone chooses no slot and builds no tag. Both slot queries are optional for this
// reason, and a caller must be ready for nullopt until load() has run.
TEST(EditorStartUp, BeforeLoadNothingIsEditedAndAllIsZero)
{
    const Editor e;
    EXPECT_EQ(e.editSlot(), std::nullopt);
    EXPECT_EQ(e.shownSlot(), std::nullopt);
    EXPECT_EQ(e.controls().selectedOption, std::nullopt);
    EXPECT_TRUE(e.controls().htmlCode.empty());
    for (Slot s : allSlots)
        EXPECT_EQ(e.storedSlot(s), Rgb{});
}

TEST(EditorBars, ClampToTheBarRangeAndRefreshEverything)
{
    Editor e = started();
    // Red goes past the upper end and stops at 255. Green stands at 0 already, so -4 clamps to the
    // place where it was. Blue is in range and is taken as given.
    e.barChanged(Channel::Red, 300);
    e.barChanged(Channel::Green, -4);
    e.barChanged(Channel::Blue, 7);
    EXPECT_EQ(bars(e), (Rgb{255, 0, 7}));
    EXPECT_EQ(captions(e), (std::array<std::string, 3>{"255", "0", "7"}));
    EXPECT_EQ(e.controls().preview, (Rgb{255, 0, 7}));
    EXPECT_EQ(e.controls().htmlCode, expectedTag({Rgb{255, 0, 7}, teal, cyan, yellow, magenta}));
    // The stored record waits for a slot switch.
    EXPECT_EQ(e.storedSlot(Slot::Background), darkRed);
}

// A change set names the controls whose content differs after the call. With text on the bars,
// moving red from 0 to 1 turns 0,128,128 into 1,128,128: one bar and its caption, the preview, the
// tag and the text line, but none of the other lines.
TEST(EditorBars, ReportOnlyWhatABarStepChanged)
{
    Editor e = started();
    e.optionClicked(Slot::Text);
    const ChangeSet changes = e.barChanged(Channel::Red, 1);
    for (Control c : {Control::RedScroll, Control::RedValue, Control::Preview, Control::HtmlCode,
                      Control::SampleText})
        EXPECT_TRUE(changes.contains(c)) << static_cast<int>(c);
    // The background line belongs here because the text slot is being edited. Had the background
    // been on the bars, its colour would show behind the sample lines too.
    for (Control c : {Control::GreenScroll, Control::BlueScroll, Control::GreenValue,
                      Control::BlueValue, Control::SampleBackground, Control::SampleLink, Control::SampleVisitedLink,
                      Control::SampleActiveLink, Control::OptionButtons, Control::TagWordsCase, Control::HexDigitsCase,
                      Control::Swatches})
        EXPECT_FALSE(changes.contains(c)) << static_cast<int>(c);
    EXPECT_TRUE(e.barChanged(Channel::Red, 1).empty()) << "the same position is no change";
}

// The two ways a user can turn to a slot: its option button or its line in the sample window. Both
// must lead to the same state, so one test body serves both.
enum class SwitchBy { Option, SampleLine };

struct SwitchRow {
    Slot target;
    SwitchBy by;
};

class EditorSlotSwitch : public testing::TestWithParam<SwitchRow> {
protected:
    static ChangeSet switchTo(Editor& e, SwitchRow row)
    {
        return row.by == SwitchBy::Option ? e.optionClicked(row.target) : e.sampleClicked(row.target);
    }
};

// Edits the background to 10,20,30, turns to the row's slot and checks both halves of the switch.
// For the text row the background record becomes 10,20,30 and the bars then load teal, 0,128,128.
// The order matters: loading first would overwrite the live colour before it was stored.
TEST_P(EditorSlotSwitch, StoresTheLiveColourAndLoadsTheTarget)
{
    const SwitchRow row = GetParam();
    Editor e = started();
    const Rgb edited{10, 20, 30};
    setBars(e, edited);
    switchTo(e, row);

    std::array<Rgb, 5> expected = startUp;
    expected[0] = edited;
    // This must hold for the two background rows as well: clicking the slot that is already being
    // edited still stores its live colour.
    EXPECT_EQ(e.storedSlot(Slot::Background), edited);
    EXPECT_EQ(bars(e), expected[slotIndex(row.target)]);
    EXPECT_EQ(e.editSlot(), row.target);
    EXPECT_EQ(e.shownSlot(), row.target);
    EXPECT_EQ(e.controls().selectedOption, row.target);
    EXPECT_EQ(e.controls().preview, expected[slotIndex(row.target)]);
    // The switch leaves the tag's colours alone: the edited background is in it before and after,
    // now read from the record instead of the bars.
    EXPECT_EQ(e.controls().htmlCode, expectedTag(expected));
    // The page keeps the background it had while it was edited; txt0 has no
    // text, so its fore colour stays as start-up left it.
    for (Slot s : allSlots) {
        EXPECT_EQ(e.controls().sample(s).back, edited);
        EXPECT_EQ(e.controls().sample(s).fore, s == Slot::Background ? darkRed : expected[slotIndex(s)]);
    }

    // And turning back puts the edited colour, not the start-up one, on the bars.
    e.optionClicked(Slot::Background);
    EXPECT_EQ(bars(e), edited);
}

INSTANTIATE_TEST_SUITE_P(
    EachSlotEachWay, EditorSlotSwitch,
    testing::Values(SwitchRow{Slot::Background, SwitchBy::Option}, SwitchRow{Slot::Text, SwitchBy::Option},
                    SwitchRow{Slot::Link, SwitchBy::Option}, SwitchRow{Slot::VisitedLink, SwitchBy::Option},
                    SwitchRow{Slot::ActiveLink, SwitchBy::Option},
                    SwitchRow{Slot::Background, SwitchBy::SampleLine},
                    SwitchRow{Slot::Text, SwitchBy::SampleLine}, SwitchRow{Slot::Link, SwitchBy::SampleLine},
                    SwitchRow{Slot::VisitedLink, SwitchBy::SampleLine},
                    SwitchRow{Slot::ActiveLink, SwitchBy::SampleLine}),
    [](const auto& p) {
        // Test names must be unique within an instantiation. The prefix tells the two ways apart
        // and the slot's number tells the targets apart.
        return std::string(p.param.by == SwitchBy::Option ? "option_" : "sample_") +
               std::to_string(static_cast<int>(p.param.target));
    });

// A plain TEST may share the fixture's name, because the parameterised suite is registered as
// EachSlotEachWay/EditorSlotSwitch and the two never mix fixture classes.
TEST(EditorSlotSwitch, EditingOneLineRecoloursOnlyThatLine)
{
    Editor e = started();
    e.optionClicked(Slot::Link);
    // 1, 171 and 205 give 01ABCD, which exercises both the leading zero and the letter digits of
    // the tag.
    e.barChanged(Channel::Red, 1);
    e.barChanged(Channel::Green, 171);
    e.barChanged(Channel::Blue, 205);
    // No slot switch has happened yet, so the record still holds the start-up cyan although the
    // tag and the sample line show the new colour.
    EXPECT_EQ(e.storedSlot(Slot::Link), cyan);
    EXPECT_EQ(e.controls().htmlCode, expectedTag({darkRed, teal, Rgb{1, 171, 205}, yellow, magenta}));
    for (Slot s : allSlots) {
        EXPECT_EQ(e.controls().sample(s).back, darkRed);
        const Rgb expected = s == Slot::Link ? Rgb{1, 171, 205} : startUp[slotIndex(s)];
        EXPECT_EQ(e.controls().sample(s).fore, expected);
    }
}

TEST(EditorSlotSwitch, TheEditedSlotAgainOrAnEqualColourChangesNothing)
{
    Editor e = started();
    EXPECT_TRUE(e.optionClicked(Slot::Background).empty());
    EXPECT_TRUE(e.sampleClicked(Slot::Background).empty());

    setBars(e, teal); // the background now equals the stored text colour
    // The bars go from the background's 0,128,128 to the text's 0,128,128, so neither bars nor tag
    // have anything to report. The option buttons still do, and the background must be stored even
    // though nothing moved.
    const ChangeSet changes = e.optionClicked(Slot::Text);
    EXPECT_FALSE(changes.contains(Control::RedScroll));
    EXPECT_FALSE(changes.contains(Control::HtmlCode));
    EXPECT_TRUE(changes.contains(Control::OptionButtons));
    EXPECT_EQ(e.editSlot(), Slot::Text);
    EXPECT_EQ(e.storedSlot(Slot::Background), teal);
}

// One swatch pick and its two expected results. They are separate fields because a swatch may put
// one colour on the bars and paint another: index 7 sets the bars to 195,195,195 and paints
// 192,192,192.
struct PickRow {
    const char* name;
    Slot edited;
    int index;
    // The colour for the bars, their captions and the tag.
    Rgb onBars;
    // The colour for the preview and for the part of the sample window that the edited slot
    // governs.
    Rgb shown;
};

class EditorSwatchPick : public testing::TestWithParam<PickRow> {};

TEST_P(EditorSwatchPick, PutsTheRowOnTheBarsAndTheSwatchColourOnScreen)
{
    const PickRow row = GetParam();
    Editor e = started();
    e.optionClicked(row.edited);
    // The pick acts on the slot clicked just before, so the order of these two calls decides which
    // colour changes.
    e.swatchClicked(BasicColourIndex(row.index));

    std::array<Rgb, 5> tagColours = startUp;
    tagColours[slotIndex(row.edited)] = row.onBars;
    EXPECT_EQ(bars(e), row.onBars);
    const auto text = [](std::uint8_t v) { return std::to_string(v); };
    const std::array<std::string, 3> expectedCaptions{text(row.onBars.red), text(row.onBars.green),
                                                      text(row.onBars.blue)};
    EXPECT_EQ(captions(e), expectedCaptions);
    EXPECT_EQ(e.controls().htmlCode, expectedTag(tagColours));
    EXPECT_EQ(e.controls().preview, row.shown);
    // The pick has been applied by the time the call returns, so nothing is pending, yet
    // pendingSwatch() goes on naming the last index picked.
    EXPECT_FALSE(e.swatchPending());
    EXPECT_EQ(e.pendingSwatch(), BasicColourIndex(row.index));
    for (Slot s : allSlots) {
        const SampleLabelModel& sample = e.controls().sample(s);
        // A background pick repaints behind all five lines and leaves their text colours alone. A
        // pick for another slot changes the fore colour of that one line and leaves the page's
        // background dark red.
        if (row.edited == Slot::Background) {
            EXPECT_EQ(sample.back, row.shown);
            EXPECT_EQ(sample.fore, startUp[slotIndex(s)]);
        } else {
            EXPECT_EQ(sample.back, darkRed);
            EXPECT_EQ(sample.fore, s == row.edited ? row.shown : startUp[slotIndex(s)]);
        }
    }
    // Nothing is stored until the user turns to another slot.
    EXPECT_EQ(e.storedSlot(row.edited), startUp[slotIndex(row.edited)]);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EditorSwatchPick,
    testing::Values(
        PickRow{"background_red_already_there", Slot::Background, 4, {128, 0, 0}, {128, 0, 0}},
        PickRow{"background_black", Slot::Background, 0, {0, 0, 0}, {0, 0, 0}},
        PickRow{"background_light_grey_is_195_on_bars", Slot::Background, 7, {195, 195, 195}, {192, 192, 192}},
        PickRow{"text_white", Slot::Text, 15, {255, 255, 255}, {255, 255, 255}},
        PickRow{"link_blue", Slot::Link, 1, {0, 0, 128}, {0, 0, 128}},
        PickRow{"link_light_grey", Slot::Link, 7, {195, 195, 195}, {192, 192, 192}},
        PickRow{"visited_dark_yellow", Slot::VisitedLink, 6, {128, 128, 0}, {128, 128, 0}},
        PickRow{"active_yellow_changes_one_bar", Slot::ActiveLink, 14, {255, 255, 0}, {255, 255, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

// The second pick finds the bars at 195 already, so no bar moves and the tag stays. The painting
// must not depend on a bar moving, or the preview would keep the 195 that the case box's refresh
// gave it.
TEST(EditorSwatchPick, LightGreyTwiceRepaintsTheSwatchColourOnly)
{
    Editor e = started();
    e.swatchClicked(BasicColourIndex(7));
    e.caseOptionClicked(CaseOption::HexNumbersUppercase, false); // normal refresh: preview back to 195
    ASSERT_EQ(e.controls().preview, (Rgb{195, 195, 195}));
    const ChangeSet again = e.swatchClicked(BasicColourIndex(7));
    EXPECT_FALSE(again.contains(Control::RedScroll));
    EXPECT_FALSE(again.contains(Control::HtmlCode));
    EXPECT_TRUE(again.contains(Control::Preview));
    EXPECT_EQ(e.controls().preview, (Rgb{192, 192, 192}));
    EXPECT_EQ(e.controls().sample(Slot::Text).back, (Rgb{192, 192, 192}));
}

// The tag is rebuilt from the bars' 195, not the painted 192, and the two case boxes act
// independently: turning the words to upper case keeps the digits in lower case.
TEST(EditorSwatchPick, CaseTogglesAfterAPickRebuildTheTag)
{
    Editor e = started();
    e.optionClicked(Slot::Text);
    e.swatchClicked(BasicColourIndex(7));
    const std::array<Rgb, 5> colours{darkRed, Rgb{195, 195, 195}, cyan, yellow, magenta};
    e.caseOptionClicked(CaseOption::HexNumbersUppercase, false);
    EXPECT_EQ(e.controls().htmlCode, expectedTag(colours, false, false));
    e.caseOptionClicked(CaseOption::HtmlCodeUppercase, true);
    EXPECT_EQ(e.controls().htmlCode, expectedTag(colours, true, false));
    // 195 is 12 * 16 + 3, hence c3. The painted 192 would have given c0.
    EXPECT_NE(e.controls().htmlCode.find("TEXT=\"#c3c3c3\""), std::string::npos);
}

TEST(EditorSwatchPick, ADragAfterAPickFollowsTheBarAgain)
{
    Editor e = started();
    e.swatchClicked(BasicColourIndex(7));
    // One step of green is enough to end the swatch's painting: red and blue return to the bars'
    // 195 instead of staying at the painted 192.
    e.barChanged(Channel::Green, 196);
    EXPECT_EQ(e.controls().preview, (Rgb{195, 196, 195}));
    for (Slot s : allSlots)
        EXPECT_EQ(e.controls().sample(s).back, (Rgb{195, 196, 195}));
}

TEST(EditorSwatchPick, APickedColourComesBackAfterASlotRoundTrip)
{
    Editor e = started();
    e.optionClicked(Slot::Text);
    e.swatchClicked(BasicColourIndex(10));
    // Leaving the text slot is what stores the picked green. Coming back then loads 0,255,0 from
    // the record instead of the start-up teal.
    e.optionClicked(Slot::Background);
    e.optionClicked(Slot::Text);
    EXPECT_EQ(bars(e), (Rgb{0, 255, 0}));
}

TEST(EditorArguments, OutOfRangeSlotsAndIndicesAreRefused)
{
    Editor e = started();
    // 0 and 6 lie just outside the slot numbers at either end. The casts are needed because the
    // enum has no names for such values.
    EXPECT_THROW(e.optionClicked(static_cast<Slot>(0)), std::out_of_range);
    EXPECT_THROW(e.sampleClicked(static_cast<Slot>(6)), std::out_of_range);
    // The index type checks its own range, 0 to 15, when it is built, so a bad index is stopped
    // before any editor call could receive it.
    EXPECT_THROW(BasicColourIndex(16), std::out_of_range);
    EXPECT_THROW(BasicColourIndex(-1), std::out_of_range);
    EXPECT_THROW(e.barChanged(static_cast<Channel>(3), 5), std::out_of_range);
    EXPECT_EQ(e.controls().htmlCode, expectedTag(startUp)) << "a refused call changes nothing";
}

// Under a simulation the sample window is painted as that reader sees it
// (colours from the independently computed simulation table); every other
// control keeps the real colours.
TEST(EditorVision, PaintsOnlyTheSampleWindowAsTheReaderSeesIt)
{
    Editor e = started();
    // Kept from before the view changes, to show below that the tag still holds the real colours.
    const std::string tag = e.controls().htmlCode;
    const ChangeSet changes = e.visionChosen(Vision::Deuteranopia);
    for (Control c : {Control::ViewMenu, Control::SampleCaption, Control::SampleBackground, Control::SampleText, Control::SampleLink,
                      Control::SampleVisitedLink, Control::SampleActiveLink})
        EXPECT_TRUE(changes.contains(c)) << static_cast<int>(c);
    for (Control c : {Control::RedScroll, Control::RedValue, Control::Preview, Control::HtmlCode,
                      Control::Swatches, Control::OptionButtons})
        EXPECT_FALSE(changes.contains(c)) << static_cast<int>(c);

    const Controls& c = e.controls();
    EXPECT_EQ(c.vision, Vision::Deuteranopia);
    // The simulated forms of dark red, teal, cyan, yellow and magenta, in slotIndex() order. The
    // first is the page's background and so is expected behind each line.
    const std::array<Rgb, 5> seen{Rgb{0x50, 0x46, 0x00}, Rgb{0x67, 0x6E, 0x81}, Rgb{0xD0, 0xDD, 0xFF},
                                  Rgb{0xFF, 0xFA, 0x31}, Rgb{0x68, 0x9B, 0xFA}};
    for (Slot s : allSlots) {
        EXPECT_EQ(c.shownSample(s).back, seen[0]);
        if (s != Slot::Background) {
            EXPECT_EQ(c.shownSample(s).fore, seen[slotIndex(s)]);
        }
        // sample() keeps the real colour and shownSample() gives the one painted. Edits and the
        // tag work from the real one, so a simulation must never leak into it.
        EXPECT_EQ(c.sample(s).back, darkRed);
    }
    EXPECT_EQ(c.preview, darkRed);
    EXPECT_EQ(c.htmlCode, tag);
    EXPECT_EQ(c.swatches, basicColoursShown);
    EXPECT_TRUE(e.visionChosen(Vision::Deuteranopia).empty()) << "the same view again";
}

TEST(EditorVision, ARefreshWhileSimulatingPaintsTheSimulatedColour)
{
    Editor e = started();
    e.visionChosen(Vision::Deuteranopia);
    // The real background becomes 255,0,0 and the window paints A39000 in its place. A refresh has
    // to simulate again, not just copy the new colour across.
    e.swatchClicked(BasicColourIndex(12)); // light red onto the background
    EXPECT_EQ(e.controls().shownSample(Slot::Text).back, (Rgb{0xA3, 0x90, 0x00}));
    EXPECT_EQ(e.controls().sample(Slot::Text).back, (Rgb{255, 0, 0}));
    EXPECT_EQ(e.controls().preview, (Rgb{255, 0, 0}));
    EXPECT_EQ(e.controls().htmlCode, expectedTag({Rgb{255, 0, 0}, teal, cyan, yellow, magenta}));

    e.optionClicked(Slot::Link);
    e.barChanged(Channel::Red, 255); // link 00FFFF -> FFFFFF, white to every reader
    EXPECT_EQ(e.controls().shownSample(Slot::Link).fore, (Rgb{255, 255, 255}));
    // The text is still painted as it was for the dark red page, since a colour's simulated form
    // does not depend on the background behind it.
    EXPECT_EQ(e.controls().shownSample(Slot::Text).fore, (Rgb{0x67, 0x6E, 0x81}));
}

TEST(EditorVision, NormalVisionBringsBackWhatWasPainted)
{
    // Light grey shows 192 though the bars hold 195: a simulation and back
    // must not repaint the page from the bars.
    Editor e = started();
    e.swatchClicked(BasicColourIndex(7));
    e.visionChosen(Vision::Achromatopsia);
    // Equal channels are already grey, so 192,192,192 comes through unchanged, while magenta on
    // the next line turns into a grey of 0x91 in each channel.
    EXPECT_EQ(e.controls().shownSample(Slot::Background).back, (Rgb{192, 192, 192}));
    EXPECT_EQ(e.controls().shownSample(Slot::ActiveLink).fore, (Rgb{0x91, 0x91, 0x91}));
    e.visionChosen(Vision::Normal);
    for (Slot s : allSlots) {
        // 192 must return here. Repainting from the bars would give the 195 that is checked after
        // the loop.
        EXPECT_EQ(e.controls().shownSample(s).back, (Rgb{192, 192, 192}));
        const Rgb fore = startUp[slotIndex(s)]; // txt0 keeps the fore colour start-up gave it
        EXPECT_EQ(e.controls().shownSample(s).fore, fore);
    }
    EXPECT_EQ(bars(e), (Rgb{195, 195, 195}));
}

// The controls a user sees, to compare two ways of reaching one state.
void expectSameDisplays(const Editor& a, const Editor& b)
{
    // Covers the real colours and the slots, not the view or the simulated colours, so it suits
    // two editors that are both at normal vision.
    EXPECT_EQ(bars(a), bars(b));
    EXPECT_EQ(captions(a), captions(b));
    EXPECT_EQ(a.controls().preview, b.controls().preview);
    EXPECT_EQ(a.controls().htmlCode, b.controls().htmlCode);
    EXPECT_EQ(a.controls().selectedOption, b.controls().selectedOption);
    for (Slot s : allSlots) {
        EXPECT_EQ(a.controls().sample(s).back, b.controls().sample(s).back);
        EXPECT_EQ(a.controls().sample(s).fore, b.controls().sample(s).fore);
        EXPECT_EQ(a.storedSlot(s), b.storedSlot(s));
    }
    EXPECT_EQ(a.editSlot(), b.editSlot());
    EXPECT_EQ(a.shownSlot(), b.shownSlot());
    EXPECT_FALSE(a.swatchPending());
}

TEST(EditorNearestReadable, MovesTheBarsAsTheUserWould)
{
    Editor e = started();
    e.optionClicked(Slot::Text);
    // The text goes from 0,128,128 to 82,181,181, so each of the three bars moves and has to be
    // reported.
    const ChangeSet changes = e.nearestReadableChosen(ReadableGoal::AA);
    const Rgb suggested{0x52, 0xB5, 0xB5}; // teal on maroon, 2.29:1 -> 4.50:1
    EXPECT_EQ(bars(e), suggested);
    for (Control c : {Control::RedScroll, Control::GreenScroll, Control::BlueScroll, Control::RedValue,
                      Control::Preview, Control::HtmlCode, Control::SampleText})
        EXPECT_TRUE(changes.contains(c)) << static_cast<int>(c);
    EXPECT_EQ(e.controls().htmlCode, expectedTag({darkRed, suggested, cyan, yellow, magenta}));
    EXPECT_EQ(e.storedSlot(Slot::Text), teal) << "stored only when the user turns to another slot";

    // The same colour reached by moving the bars one by one must leave no trace of the route
    // taken, neither on screen nor in the records.
    Editor byHand = started();
    byHand.optionClicked(Slot::Text);
    setBars(byHand, suggested);
    expectSameDisplays(e, byHand);
}

TEST(EditorNearestReadable, LeavesNoPickPending)
{
    // After light grey the preview shows 192; the suggestion is what the bars hold.
    Editor e = started();
    e.optionClicked(Slot::Text);
    e.swatchClicked(BasicColourIndex(7));
    // Guards the rest of the test: with any other outcome the next call would change nothing, and
    // the checks after it would say nothing about a suggestion.
    ASSERT_EQ(e.nearestReadable(Slot::Text, ReadableGoal::AAA).outcome, Readability::Suggested);
    e.nearestReadableChosen(ReadableGoal::AAA);
    EXPECT_FALSE(e.swatchPending());
    // Before the suggestion the preview showed 192 over bars at 195. Equality here means the
    // screen was repainted from the bars.
    EXPECT_EQ(e.controls().preview, bars(e));
    EXPECT_EQ(e.controls().sample(Slot::Text).fore, bars(e));
    EXPECT_GE(contrastRatio(bars(e), darkRed), 7.0);
}

TEST(EditorNearestReadable, DoesNothingWhenMetOrOutOfReach)
{
    Editor e = started();
    // The start-up page: no background lets teal text and the light links all reach 4.5:1.
    EXPECT_EQ(e.nearestReadable(Slot::Background, ReadableGoal::AA).outcome, Readability::Unreachable);
    EXPECT_TRUE(e.nearestReadableChosen(ReadableGoal::AA).empty());
    e.optionClicked(Slot::Link);
    // Cyan on dark red meets the stricter goal as it stands. Like an unreachable goal, this gives
    // an empty change set and leaves the tag alone.
    EXPECT_EQ(e.nearestReadable(Slot::Link, ReadableGoal::AAA).outcome, Readability::AlreadyMet);
    EXPECT_TRUE(e.nearestReadableChosen(ReadableGoal::AAA).empty());
    EXPECT_EQ(e.controls().htmlCode, expectedTag(startUp));
}

TEST(EditorNearestReadable, FromALinesMenuTheLineIsChosenFirst)
{
    Editor e = started();
    setBars(e, Rgb{0x80, 0x00, 0x01}); // a live background not yet stored
    // Choosing the line first stores the live background, so the suggestion is measured against
    // 800001 and not against the older 800000 in the record.
    const ChangeSet changes = e.sampleNearestReadableChosen(Slot::ActiveLink, ReadableGoal::AA);
    EXPECT_TRUE(changes.contains(Control::OptionButtons));
    EXPECT_EQ(e.editSlot(), Slot::ActiveLink);
    EXPECT_EQ(e.controls().selectedOption, Slot::ActiveLink);
    EXPECT_EQ(e.storedSlot(Slot::Background), (Rgb{0x80, 0x00, 0x01}));
    EXPECT_GE(contrastRatio(bars(e), Rgb{0x80, 0x00, 0x01}), 4.5);

    Editor stepwise = started();
    setBars(stepwise, Rgb{0x80, 0x00, 0x01});
    // The one call must equal these two in this order. Asked for before the click, the suggestion
    // would apply to the background instead of the line.
    stepwise.sampleClicked(Slot::ActiveLink);
    stepwise.nearestReadableChosen(ReadableGoal::AA);
    expectSameDisplays(e, stepwise);

    EXPECT_THROW(e.sampleNearestReadableChosen(static_cast<Slot>(6), ReadableGoal::AA), std::out_of_range);
}

} // namespace
} // namespace tintwell
