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
#include "core/editor_snapshot.h"
#include "core/slot.h"
#include "core/undo_history.h"
#include "colour/readable.h"
#include "colour/rgb.h"
#include "html/colour_reading.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tintwell {


class Editor {
public:
    Editor();

    // The editor's part of the main window's load handling: start-up colours,
    // swatches and the first tag.
    ChangeSet load();

    // One call per user action. Each returns what it changed.
    // An arrow, the track, a key, a wheel turn, or each thumb position of a
    // drag: the displays follow the thumb.
    ChangeSet barChanged(Channel channel, int value);
    // The thumb is held and let go: the whole drag between is one undo step.
    void barPressed(Channel channel);
    void barReleased(Channel channel);
    // Bar changes that are not a drag are one undo step as long as they come
    // one after the other on the same bar. Any other call of the editor ends
    // such a run, and so does this one: the window calls it when the bar
    // loses the keyboard focus.
    void barRunEnded();
    ChangeSet optionClicked(Slot slot);
    ChangeSet sampleClicked(Slot slot);
    ChangeSet swatchClicked(BasicColourIndex index);
    ChangeSet caseOptionClicked(CaseOption option, bool checked);
    // A colour taken from the screen: onto the three bars, as if the user had set them.
    ChangeSet screenColourPicked(Rgb colour);
    // View menu: the sample window seen as a reader with that vision sees it.
    ChangeSet visionChosen(Vision vision);
    // Edit > Nearest Readable Color: the edited colour moved to the suggestion.
    ChangeSet nearestReadableChosen(ReadableGoal goal);
    // The same from a sample line's context menu: that line is chosen first,
    // as a click on it would.
    ChangeSet sampleNearestReadableChosen(Slot slot, ReadableGoal goal);
    // Colours read from a paste, a drop or a file: the page colours it names,
    // and its one colour for the colour being edited. One undo step.
    ChangeSet coloursRead(const ColourReading& reading);
    // A colour or text dropped on a sample line: that line is chosen, and
    // the reading's one colour is for it.
    ChangeSet sampleColoursRead(Slot slot, const ColourReading& reading);

    // Edit > Undo and Redo: the whole editor as it was before, or after, a step.
    ChangeSet undo();
    ChangeSet redo();
    bool canUndo() const { return runChanged() || history_.nextUndo() != nullptr; }
    bool canRedo() const { return !runChanged() && history_.nextRedo() != nullptr; }
    // What the next Undo or Redo changes, for its entry ("text color #008080 → #52B5B5").
    std::string undoDescription() const;
    std::string redoDescription() const;
    // How many steps Undo can take back, an open run of bar steps included.
    std::size_t undoSteps() const { return history_.undoCount() + (runChanged() ? 1 : 0); }

    const Controls& controls() const { return controls_; }

    // The colours the tag holds, as CSS rules, hex digits in the tag's case.
    std::string cssRules() const;

    // The editor state.
    Rgb storedSlot(Slot slot) const { return slots_[slotIndex(slot)]; }
    std::optional<Slot> editSlot() const { return editSlot_; }
    std::optional<Slot> shownSlot() const { return shownSlot_; }
    // A swatch was clicked and the refresh has yet to put it on the bars.
    bool swatchPending() const { return swatchPending_; }
    BasicColourIndex pendingSwatch() const { return pendingSwatch_; }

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
    // The refresh after a swatch click: the swatch's colour onto the bars.
    void swatchRefresh();
    void buildBodyTag();
    void refreshSampleWindow();

    void switchToSlot(Slot slot);
    void chooseSample(Slot slot);
    void applyNearestReadable(ReadableGoal goal);
    void setBars(Rgb colour);
    void takeColours(const PageColours& next);

    EditorSnapshot snapshot() const;
    void restore(const EditorSnapshot& state);
    // Undo or Redo: the snapshot on `side` of the step `next` names, then `move`.
    ChangeSet travel(const UndoStep* (UndoHistory::*next)() const, EditorSnapshot UndoStep::*side,
                     void (UndoHistory::*move)());
    void writeTag(const TagInputs& inputs);
    // Ends an open drag or run of bar steps, recording it as one step; each
    // user action but a bar step on that bar does.
    void endBarRun();
    void barPressedOrRun(Channel channel, bool dragging);
    // Whether the open run would be a step if it ended now. Cheap while the
    // bars are off where it began, which is nearly always.
    bool runChanged() const;
    // Runs one user action that is an undo step of its own.
    template <typename Action>
    ChangeSet step(Action&& action)
    {
        endBarRun();
        const EditorSnapshot before = snapshot();
        ChangeSet changes = userAction(std::forward<Action>(action));
        const EditorSnapshot after = snapshot();
        if (isStep(before, after))
            history_.record(before, after);
        return changes;
    }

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
    bool swatchPending_ = false;
    BasicColourIndex pendingSwatch_{0};

    Controls controls_;
    ChangeSet changes_;
    TagInputs lastTagInputs_;

    // Its step is recorded when it ends, so that a bar step costs no more
    // than the refresh: the state before is taken once, at its first step.
    struct BarRun {
        Channel channel;
        bool dragging = false;
        bool changed = false;
        std::optional<EditorSnapshot> before;
    };
    std::optional<BarRun> barRun_;
    UndoHistory history_;
};

} // namespace tintwell
