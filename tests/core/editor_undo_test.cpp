// Undo and redo: which user actions are one step, and that a step's undo
// brings back every control and the editor's state exactly.
#include "core/editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tintwell {
namespace {

// std::to_string prints a channel as a number, where streaming the byte itself would print a
// character.
std::string text(Rgb c)
{
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Every value the editor shows or keeps, in one string, so that two states
// compare as a whole and a difference reads at once.
std::string stateOf(const Editor& e)
{
    const Controls& c = e.controls();
    std::string out;
    for (Channel ch : allChannels)
        out += "bar " + std::to_string(c.scroll(ch).value) + " caption " + std::string(c.valueCaption(ch)) + "; ";
    // slotIndex() runs from 0 to 4, so 9 can stand for no slot without being mistaken for one.
    out += "preview " + text(c.preview) + "; option " +
           std::to_string(c.selectedOption ? slotIndex(*c.selectedOption) : 9) + "; ";
    out += std::string("checks ") + (c.checked(CaseOption::HtmlCodeUppercase) ? "1" : "0") +
           (c.checked(CaseOption::HexNumbersUppercase) ? "1" : "0") + "; ";
    // The simulated colours are added only while a simulation is on. The stored record is included
    // next to the painted colours because an undo could restore one and miss the other.
    for (Slot s : allSlots) {
        out += "line " + text(c.sample(s).back) + "/" + text(c.sample(s).fore);
        if (c.vision != Vision::Normal)
            out += " seen " + text(c.seenSample(s).back) + "/" + text(c.seenSample(s).fore);
        out += " stored " + text(e.storedSlot(s)) + "; ";
    }
    // The edited slot, the shown slot and the pending flag are not all visible on screen, yet
    // later clicks depend on them, so an undo has to restore them too.
    out += "edit " + std::to_string(e.editSlot() ? slotIndex(*e.editSlot()) : 9) + " shown " +
           std::to_string(e.shownSlot() ? slotIndex(*e.shownSlot()) : 9) + " picked " +
           std::to_string(e.swatchPending()) + "; " + c.htmlCode;
    return out;
}

// Loading is not itself an undoable step, so counts in these tests start at zero. The unnamed
// namespace keeps this function apart from its namesake in editor_test.cpp.
Editor started()
{
    Editor e;
    e.load();
    return e;
}

ColourReading reading(std::string_view text) { return readColourText(text); }

// One row of the undo test. The action has to change something and make exactly one step. The
// set-up may make steps of its own, since the test counts from where it ended.
struct StepRow {
    const char* name;
    std::function<void(Editor&)> setUp; // runs before, and is not the step
    std::function<void(Editor&)> action;
};

// Sends bar moves with no press or release around them, as arrow keys do. Consecutive moves on one
// bar join into a single run, which stays open until something ends it.
void keySteps(Editor& e, Channel c, std::initializer_list<int> values)
{
    for (int v : values)
        e.barChanged(c, v);
}

const StepRow stepRows[] = {
    {"Swatch", [](Editor& e) { e.optionClicked(Slot::Text); },
     [](Editor& e) { e.swatchClicked(BasicColourIndex(12)); }},
    {"LightGreySwatchOverAnotherPick", [](Editor& e) { e.swatchClicked(BasicColourIndex(3)); },
     [](Editor& e) { e.swatchClicked(BasicColourIndex(7)); }},
    {"CaseBox", [](Editor&) {}, [](Editor& e) { e.caseOptionClicked(CaseOption::HexNumbersUppercase, false); }},
    {"WordsCaseBox", [](Editor&) {}, [](Editor& e) { e.caseOptionClicked(CaseOption::HtmlCodeUppercase, true); }},
    {"PickedColour", [](Editor& e) { e.optionClicked(Slot::Link); },
     [](Editor& e) { e.screenColourPicked(Rgb{1, 2, 3}); }},
    {"NearestReadable", [](Editor& e) { e.optionClicked(Slot::Text); },
     [](Editor& e) { e.nearestReadableChosen(ReadableGoal::AA); }},
    {"NearestReadableFromALine", [](Editor&) {},
     [](Editor& e) { e.sampleNearestReadableChosen(Slot::ActiveLink, ReadableGoal::AA); }},
    {"DragFromPressToRelease", [](Editor&) {},
     [](Editor& e) {
         // Press and release bracket the moves, so four positions make one step, and undoing it
         // takes green from 60 straight back to 0 without stopping at 90, 40 or 10.
         e.barPressed(Channel::Green);
         keySteps(e, Channel::Green, {10, 40, 90, 60});
         e.barReleased(Channel::Green);
     }},
    {"RunOfKeyStepsOnOneBar", [](Editor&) {}, [](Editor& e) { keySteps(e, Channel::Blue, {1, 2, 3, 4, 5}); }},
    {"PasteOfATag", [](Editor& e) { e.optionClicked(Slot::Link); },
     [](Editor& e) { e.coloursRead(reading(R"(<body bgcolor="fff" text=black link=#123456>)")); }},
    {"PasteAfterALightGreyPick", [](Editor& e) { e.swatchClicked(BasicColourIndex(7)); },
     [](Editor& e) { e.coloursRead(reading("a:visited { color: #ABCDEF }")); }},
    {"PasteOfOneColour", [](Editor& e) { e.optionClicked(Slot::VisitedLink); },
     [](Editor& e) { e.coloursRead(reading("rgb(10, 20, 30)")); }},
    {"DropOnALine", [](Editor&) {},
     [](Editor& e) { e.sampleColoursRead(Slot::Text, reading("#FF8000")); }},
    {"PasteWhileSimulatingVision", [](Editor& e) { e.visionChosen(Vision::Deuteranopia); },
     [](Editor& e) { e.coloursRead(reading("body { background: #102030; color: #FEDCBA }")); }},
};

class EditorUndoStep : public testing::TestWithParam<StepRow> {};

// Takes the whole state before and after the action, then expects undo and redo to land on exactly
// those two strings. A control that an undo forgot to repaint shows up as a difference in the
// text.
TEST_P(EditorUndoStep, UndoBringsBackTheStateBeforeAndRedoTheStateAfter)
{
    Editor e = started();
    GetParam().setUp(e);
    const std::string before = stateOf(e);
    const std::size_t steps = e.undoSteps();
    GetParam().action(e);
    const std::string after = stateOf(e);
    // Both checks stop the test when they fail: with no step made, undo() would take back the
    // set-up's step or nothing, and the comparisons below would mislead.
    ASSERT_NE(after, before) << "the action changes something";
    ASSERT_EQ(e.undoSteps(), steps + 1) << "one step";

    EXPECT_FALSE(e.undo().empty());
    EXPECT_EQ(stateOf(e), before);
    EXPECT_TRUE(e.canRedo());
    EXPECT_FALSE(e.redo().empty());
    EXPECT_EQ(stateOf(e), after);
    // One step was undone and redone, so nothing is left to redo.
    EXPECT_FALSE(e.canRedo());
}

INSTANTIATE_TEST_SUITE_P(Actions, EditorUndoStep, testing::ValuesIn(stepRows),
                         [](const auto& row) { return std::string(row.param.name); });

// These calls change what is being edited or how it is shown, not the page's colours or its case
// settings, so they leave nothing to undo.
TEST(EditorUndo, ChoosingAColourAndTheViewAreNoSteps)
{
    Editor e = started();
    e.optionClicked(Slot::Text);
    e.sampleClicked(Slot::Link);
    e.visionChosen(Vision::Protanopia);
    EXPECT_FALSE(e.canUndo());
}

TEST(EditorUndo, UndoBringsBackTheEditedColourOfThatTime)
{
    Editor e = started();
    e.optionClicked(Slot::Text);
    const std::string before = stateOf(e);
    e.swatchClicked(BasicColourIndex(15));
    e.optionClicked(Slot::Background); // not a step, but undo goes back past it
    // The single undo must both return the text from white to teal and put the text slot back on
    // the bars, although the slot switch was never recorded.
    e.undo();
    EXPECT_EQ(stateOf(e), before);
    EXPECT_EQ(e.editSlot(), Slot::Text);
}

TEST(EditorUndo, AStepThatEndsWhereItBeganIsNone)
{
    Editor e = started();
    e.barPressed(Channel::Red);
    // Red starts at 128 and ends there after 200 and 5. A step is judged by its two ends, not by
    // the moves between them.
    keySteps(e, Channel::Red, {200, 5, 128});
    e.barReleased(Channel::Red);
    EXPECT_FALSE(e.canUndo()) << "a drag back to its start";
    keySteps(e, Channel::Green, {1, 0});
    // Closes the run that went from 0 to 1 and back, so its two ends can be compared. Without this
    // call the run could still grow.
    e.barRunEnded();
    EXPECT_FALSE(e.canUndo()) << "a key run back to its start";
    e.caseOptionClicked(CaseOption::HexNumbersUppercase, true); // already on
    e.screenColourPicked(Rgb{128, 0, 0});                       // already there
    EXPECT_FALSE(e.canUndo());
}

TEST(EditorUndo, ARunEndsAtAnotherBarAnotherControlOrWhenTheBarLosesFocus)
{
    Editor e = started();
    keySteps(e, Channel::Red, {120, 121});
    keySteps(e, Channel::Green, {3, 4});   // another bar
    e.optionClicked(Slot::Text);           // another control
    keySteps(e, Channel::Green, {9});
    e.barRunEnded();                       // focus left the bar
    keySteps(e, Channel::Green, {10, 11});
    // The four steps are red to 121, the background's green to 4, the text's green to 9, and the
    // text's green to 11. The first undo therefore gives 9 and the second gives 128.
    EXPECT_EQ(e.undoSteps(), 4u);
    e.undo();
    EXPECT_EQ(e.controls().scroll(Channel::Green).value, 9);
    e.undo();
    EXPECT_EQ(e.controls().scroll(Channel::Green).value, 128) << "teal's green";
}

TEST(EditorUndo, ANewStepClearsWhatCouldBeRedone)
{
    Editor e = started();
    e.swatchClicked(BasicColourIndex(1));
    e.swatchClicked(BasicColourIndex(2));
    e.undo();
    ASSERT_TRUE(e.canRedo());
    keySteps(e, Channel::Red, {7});
    EXPECT_FALSE(e.canRedo());
    // Two picks less one undone leave one step, and the bar move makes two. The second pick is
    // gone for good, because redoing it would start from a state that no longer exists.
    EXPECT_EQ(e.undoSteps(), 2u);
}

TEST(EditorUndo, KeepsTheNewestThousandSteps)
{
    Editor e = started();
    const std::string startUp = stateOf(e);
    // Successive colours always differ, so each pick counts as a step: 255,0,7 is followed by
    // 0,1,7 when the first channel wraps round. A repeated colour would be no step and would spoil
    // the count.
    for (int n = 0; n < 1000; ++n)
        e.screenColourPicked(Rgb{static_cast<std::uint8_t>(n % 256), static_cast<std::uint8_t>(n / 256), 7});
    EXPECT_EQ(e.undoSteps(), 1000u);
    while (e.canUndo())
        e.undo();
    EXPECT_EQ(stateOf(e), startUp);

    e.screenColourPicked(Rgb{9, 9, 9}); // the 1001st: the oldest goes
    // With the pick above these make 1001 steps. The step from start-up to 9,9,9 is the one
    // dropped, so undoing everything stops at 9,9,9 and cannot reach the start-up colours.
    for (int n = 0; n < 1000; ++n)
        e.screenColourPicked(Rgb{static_cast<std::uint8_t>(n % 256), 1, 1});
    EXPECT_EQ(e.undoSteps(), 1000u);
    while (e.canUndo())
        e.undo();
    EXPECT_EQ(e.controls().preview, (Rgb{9, 9, 9}));
}

TEST(EditorUndo, EntriesNameTheChange)
{
    Editor e = started();
    e.optionClicked(Slot::Text);
    e.nearestReadableChosen(ReadableGoal::AA);
    EXPECT_EQ(e.undoDescription(), "text color #008080 \u2192 #52B5B5");
    e.caseOptionClicked(CaseOption::HtmlCodeUppercase, true);
    EXPECT_EQ(e.undoDescription(), "HTML Code in Uppercase on");
    e.coloursRead(reading("<body bgcolor=white link=red>"));
    // A paste is one entry however many slots it changes. It lists those that changed with their
    // old and new colours, so the text colour, absent from the pasted tag, is absent here too.
    EXPECT_EQ(e.undoDescription(), "background #800000 \u2192 #FFFFFF, link color #00FFFF \u2192 #FF0000");
    e.undo();
    // An undone entry keeps its wording and moves to the redo side, and the case box's entry is
    // next to undo again.
    EXPECT_EQ(e.redoDescription(), "background #800000 \u2192 #FFFFFF, link color #00FFFF \u2192 #FF0000");
    EXPECT_EQ(e.undoDescription(), "HTML Code in Uppercase on");
}

TEST(EditorPaste, TextWithNoColourChangesNothing)
{
    Editor e = started();
    const std::string before = stateOf(e);
    // The length 4 is given because the text begins with a zero byte, at which a plain C string
    // would end and leave nothing to read.
    for (std::string_view junk : {std::string_view("hello"), std::string_view("\0\xff\xfe<", 4),
                                  std::string_view("<body bgcolor=")}) {
        EXPECT_TRUE(e.coloursRead(reading(junk)).empty());
        // The same junk goes through both readers, since pasted text and dropped colour data reach
        // the editor by different functions but must be equally harmless.
        EXPECT_TRUE(e.coloursRead(readXColor(junk)).empty());
    }
    EXPECT_EQ(stateOf(e), before);
    EXPECT_FALSE(e.canUndo());
}

TEST(EditorPaste, TheBarsLoadTheEditedColourAndEveryChangedLineFollows)
{
    Editor e = started();
    e.optionClicked(Slot::Link);
    e.coloursRead(reading("body { background-color: #0F0F0F; color: #EEEEEE } a:link { color: #3366FF }"));
    const Controls& c = e.controls();
    // The link slot is being edited, so the bars and the preview take the pasted link colour and
    // not the background, although the paste names that first.
    EXPECT_EQ(c.preview, (Rgb{0x33, 0x66, 0xFF}));
    EXPECT_EQ(c.scroll(Channel::Blue).value, 0xFF);
    for (Slot s : allSlots)
        EXPECT_EQ(c.sample(s).back, (Rgb{15, 15, 15}));
    EXPECT_EQ(c.sample(Slot::Text).fore, (Rgb{0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(c.sample(Slot::VisitedLink).fore, (Rgb{255, 255, 0})) << "left as it was";
    // An active link that was never visited is a:link too.
    EXPECT_EQ(c.sample(Slot::ActiveLink).fore, (Rgb{0x33, 0x66, 0xFF}));
    EXPECT_EQ(c.htmlCode,
              R"(<body bgcolor="#0F0F0F" text="#EEEEEE" link="#3366FF" vlink="#FFFF00" alink="#3366FF">)");
}

TEST(EditorPaste, ADropOnALineChoosesItAndSetsItsColour)
{
    Editor e = started();
    // The length is given because the data holds zero bytes, which would cut a plain C string
    // short after two. The line is chosen before the colour is set, so the colour goes to the
    // active link and not to the background that was on the bars.
    e.sampleColoursRead(Slot::ActiveLink, readXColor(std::string_view("\xff\xff\x00\x00\x00\x00\xff\xff", 8)));
    EXPECT_EQ(e.editSlot(), Slot::ActiveLink);
    EXPECT_EQ(e.controls().sample(Slot::ActiveLink).fore, (Rgb{255, 0, 0}));
    EXPECT_EQ(e.controls().sample(Slot::Background).back, (Rgb{128, 0, 0}));
}

} // namespace
} // namespace tintwell
