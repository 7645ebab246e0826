#pragma once

// How data moves through Tintwell:
//   user event on a widget -> one Editor call (barChanged, optionClicked, ...)
//   -> the editor's handlers and refresh update its state and its headless
//      Controls, reporting program-made control changes to their own handlers
//      synchronously, as a toolkit would
//   -> the call returns a ChangeSet -> the window mirrors those controls only
//   -> Edit > Copy HTML Code puts Controls::htmlCode on the clipboard.
// No widget ever decides a colour.

#include "core/basic_colours.h"
#include "core/change_set.h"
#include "core/controls.h"
#include "colour/readable.h"
#include "core/slot.h"
#include "colour/rgb.h"
#include "colour/rgb.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell {


class Editor {
public:
    Editor();

    // The editor's part of the main window's load handling: start-up colours,
    // swatches and the first tag.
    ChangeSet load();

    // One call per user action. Each returns what it changed.
    // An arrow, the track, a key, or each thumb position of a drag: the
    // displays follow the thumb.
    ChangeSet barChanged(Channel channel, int value);
    ChangeSet optionClicked(Slot slot);
    ChangeSet sampleClicked(Slot slot);
    ChangeSet swatchClicked(BasicColourIndex index);
    ChangeSet caseOptionClicked(CaseOption option, bool checked);
    // A colour taken from the screen: onto the three bars, as if the user had set them.
    ChangeSet colourPicked(Rgb colour);
    // View menu: the sample window seen as a reader with that vision sees it.
    ChangeSet visionChosen(Vision vision);
    // Edit > Nearest Readable Color: the edited colour moved to the suggestion.
    ChangeSet nearestReadableChosen(ReadableGoal goal);
    // The same from a sample line's context menu: that line is chosen first,
    // as a click on it would.
    ChangeSet sampleNearestReadableChosen(Slot slot, ReadableGoal goal);

    const Controls& controls() const { return controls_; }

    // The colours the tag holds, as CSS rules, hex digits in the tag's case.
    std::string cssRules() const;

    // The editor state.
    Rgb storedSlot(Slot slot) const { return slots_[slotIndex(slot)]; }
    std::optional<Slot> editSlot() const { return editSlot_; }
    std::optional<Slot> shownSlot() const { return shownSlot_; }
    bool pickedFlag() const { return pickedFlag_; }
    BasicColourIndex pickedIndex() const { return pickedIndex_; }

    // The colour on the three bars: the edited slot's working colour.
    Rgb liveColour() const;
    // Each slot's current colour: the edited one from the bars, the others stored.
    PageColours pageColours() const;
    // What Nearest Readable Color would do for a slot of the page as it is now.
    ReadableColour nearestReadable(Slot slot, ReadableGoal goal) const;

private:
    void initDefaults();
    void initBasicColours();
    void loadSlotToScrolls();
    void saveScrollsToSlot();
    void refreshAll();
    void normalRefresh();
    void pickedRefresh();
    void buildBodyTag();
    void refreshSampleWindow();

    void switchToSlot(Slot slot);
    void chooseSample(Slot slot);
    void applyNearestReadable(ReadableGoal goal);
    void setBars(Rgb colour);

    // Handlers, run for user events and for the program's own control changes.
    void onScrollChange();
    void onOptionClick(Slot slot);
    void onCaseOptionClick();

    // Program-made control changes; each reports itself like a user's change.
    void setScroll(Channel channel, int value);
    void setCaseOption(CaseOption option, bool checked);
    void selectOption(Slot slot);

    // Writes to output-only controls, recorded in the change set.
    void setValueCaption(Channel channel, std::uint8_t value);
    void setPreview(Rgb colour);
    void setSampleBack(Slot slot, Rgb colour);
    void setSampleFore(Slot slot, Rgb colour);
    void setSampleColour(Slot slot, Rgb SampleLabelModel::*side, Rgb colour);
    void simulateChangedSamples();

    // Runs one user action and returns what it changed.
    template <typename Action>
    ChangeSet userAction(Action&& action)
    {
        changes_.clear();
        action();
        // Once per action rather than per colour written: normal vision, the
        // usual case, costs the refresh one test.
        if (controls_.vision != Vision::Normal)
            simulateChangedSamples();
        return changes_;
    }

    std::array<Rgb, 5> slots_{};
    std::optional<Slot> editSlot_;
    std::optional<Slot> shownSlot_;
    bool pickedFlag_ = false;
    BasicColourIndex pickedIndex_{0};

    struct TagInputs {
        PageColours colours{};
        LetterCase words = LetterCase::Lower;
        LetterCase digits = LetterCase::Lower;
        friend bool operator==(const TagInputs&, const TagInputs&) = default;
    };

    Controls controls_;
    ChangeSet changes_;
    TagInputs lastTagInputs_;
};

} // namespace tintwell
