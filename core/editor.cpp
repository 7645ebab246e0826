/*
 * Keeps five page colours and the three bars that edit one of them in step with the tag, captions,
 * preview and sample lines, and records undo steps. A user action clears the change set, runs its
 * handler and returns the controls it altered. A bar that moves refreshes synchronously, so one
 * action may refresh several times and the last refresh stands. The edited colour lives on the
 * bars, and its entry in slots_ may lag until a slot is chosen. load() comes first, since no slot
 * is edited before it.
 */
#include "core/editor.h"

#include "core/decimal_text.h"
#include "core/step_description.h"
#include "colour/hex_code.h"
#include "html/body_tag.h"
#include "html/css_rules.h"

namespace tintwell {
namespace {

// Copied whole into slots_, so the rows must stay in slotIndex order.
constexpr std::array<Rgb, 5> startUpColours{{
    {128, 0, 0},     // background
    {0, 128, 128},   // text
    {0, 255, 255},   // link
    {255, 255, 0},   // visited link
    {255, 0, 255},   // active link
}};


std::uint8_t channelOf(Rgb colour, Channel c)
{
    switch (c) {
    case Channel::Red: return colour.red;
    case Channel::Green: return colour.green;
    case Channel::Blue: return colour.blue;
    }
    // Reached only by a value that is none of the enumerators above.
    return 0;
}

} // namespace

// Leaves no option on and no slot edited; the tag text stays empty until the first refresh.
Editor::Editor()
{
    // Room for the tag from the start, so that rewriting it never allocates.
    controls_.htmlCode.reserve(bodyTagLength);
}

ChangeSet Editor::load()
{
    // The run is closed before the history is cleared, because closing may record a step that must
    // go too.
    endBarRun();
    history_.clear();
    return userAction([&] {
        initDefaults();
        initBasicColours();
        // Needed when no bar moved in initDefaults: on a reload with the bars already at 128, 0,
        // 0, the reset slots would otherwise not reach the tag.
        refreshAll();
    });
}

ChangeSet Editor::barChanged(Channel channel, int value)
{
    // A drag opened by barPressed on this channel is kept; a change on another bar closes it and
    // starts a plain run.
    if (!barRun_ || barRun_->channel != channel)
        barPressedOrRun(channel, false);
    // Taken before the bar moves and only once per run, so undo goes back to where the run began.
    if (!barRun_->before)
        barRun_->before = snapshot();
    const ChangeSet changes = userAction([&] {
        setScroll(channel, value);
    });
    if (!changes.empty())
        barRun_->changed = true;
    return changes;
}

// Closes the open run, if there is one. A thumb pressed and released without moving has no earlier
// snapshot and leaves no step.
void Editor::endBarRun()
{
    if (!barRun_)
        return;
    if (barRun_->changed && barRun_->before) {
        const EditorSnapshot after = snapshot();
        if (isStep(*barRun_->before, after))
            history_.record(*barRun_->before, after);
    }
    // Dropped even when nothing was recorded, so the next bar change starts with a fresh earlier
    // state.
    barRun_.reset();
}

bool Editor::runChanged() const
{
    if (!barRun_ || !barRun_->changed || !barRun_->before)
        return false;
    // A bar away from its starting value settles the answer without building a snapshot.
    for (Channel c : allChannels)
        if (controls_.scroll(c).value != barRun_->before->bars[channelIndex(c)])
            return true;
    // Bars can return while the display does not: after swatch 7 they hold 195 and the preview
    // 192, and stepping to 196 and back leaves the preview at 195. So the whole states are
    // compared.
    return isStep(*barRun_->before, snapshot());
}

void Editor::barPressedOrRun(Channel channel, bool dragging)
{
    // Recording comes first, since the assignment below overwrites the old run and its snapshot.
    endBarRun();
    barRun_ = BarRun{channel, dragging, false, std::nullopt};
}

void Editor::barPressed(Channel channel) { barPressedOrRun(channel, true); }

// Does nothing if another action has already closed the drag, or if the open run on this bar is
// not a drag.
void Editor::barReleased(Channel channel)
{
    if (barRun_ && barRun_->channel == channel && barRun_->dragging)
        endBarRun();
}

void Editor::barRunEnded()
{
    // A drag stays open here and is closed by its release or by another action.
    if (barRun_ && !barRun_->dragging)
        endBarRun();
}

ChangeSet Editor::optionClicked(Slot slot)
{
    requireValidSlot(slot);
    endBarRun();
    // Choosing a slot is not an undo step of its own, but snapshots hold the chosen slot, so a
    // later undo may switch back to another one.
    return userAction([&] {
        if (controls_.selectedOption != slot) {
            controls_.selectedOption = slot;
            changes_.add(Control::OptionButtons);
        }
        // Runs even when the option was already on, which saves the bars into that slot.
        onOptionClick(slot);
    });
}

ChangeSet Editor::sampleClicked(Slot slot)
{
    requireValidSlot(slot);
    endBarRun();
    return userAction([&] {
        chooseSample(slot);
    });
}

ChangeSet Editor::swatchClicked(BasicColourIndex index)
{
    return step([&] {
        swatchPending_ = true;
        pendingSwatch_ = index;
        refreshAll();
    });
}

ChangeSet Editor::caseOptionClicked(CaseOption option, bool checked)
{
    return step([&] {
        setCaseOption(option, checked);
    });
}

ChangeSet Editor::screenColourPicked(Rgb colour)
{
    return step([&] {
        setBars(colour);
    });
}

std::string Editor::cssRules() const
{
    // Uses the inputs of the last written tag, so the rules and the tag text agree.
    return buildCssRules(lastTagInputs_.colours, lastTagInputs_.digits);
}

// Not undoable: snapshots leave the vision out, so undo and redo keep the current choice. Marking
// all five lines also makes userAction simulate each of them again, which is needed because their
// seen colours still belong to the earlier vision.
ChangeSet Editor::visionChosen(Vision vision)
{
    endBarRun();
    return userAction([&] {
        if (controls_.vision == vision)
            return;
        controls_.vision = vision;
        changes_.add(Control::ViewMenu);
        changes_.add(Control::SampleCaption);
        // Every line is repainted, and its description follows even where
        // the simulated colour happens to stay the same.
        for (Slot s : allSlots)
            changes_.add(sampleControl(s));
    });
}

ChangeSet Editor::nearestReadableChosen(ReadableGoal goal)
{
    return step([&] {
        applyNearestReadable(goal);
    });
}

ChangeSet Editor::sampleNearestReadableChosen(Slot slot, ReadableGoal goal)
{
    requireValidSlot(slot);
    return step([&] {
        chooseSample(slot);
        applyNearestReadable(goal);
    });
}

ChangeSet Editor::coloursRead(const ColourReading& reading)
{
    // Before load() no slot is edited, so there is none to take the reading's one colour and
    // nothing happens.
    return step([&] {
        if (editSlot_)
            takeColours(reading.appliedTo(pageColours(), slotIndex(*editSlot_)));
    });
}

ChangeSet Editor::sampleColoursRead(Slot slot, const ColourReading& reading)
{
    requireValidSlot(slot);
    return step([&] {
        // Comes before pageColours(), so that the bars already stand for this slot when the
        // reading is applied.
        chooseSample(slot);
        takeColours(reading.appliedTo(pageColours(), slotIndex(slot)));
    });
}

ChangeSet Editor::undo() { return travel(&UndoHistory::nextUndo, &UndoStep::before, &UndoHistory::stepBack); }

ChangeSet Editor::redo() { return travel(&UndoHistory::nextRedo, &UndoStep::after, &UndoHistory::stepForward); }

// The member pointers pick the direction: undo restores the step's earlier state and redo its
// later one. Returns an empty change set when there is no step that way.
ChangeSet Editor::travel(const UndoStep* (UndoHistory::*next)() const, EditorSnapshot UndoStep::*side,
                         void (UndoHistory::*move)())
{
    endBarRun(); // a run still open is the newest step
    const UndoStep* step = (history_.*next)();
    if (!step)
        return {};
    // Restores before the history moves, while the step pointer still names the entry being used.
    const ChangeSet changes = userAction([&] { restore(step->*side); });
    (history_.*move)();
    return changes;
}

std::string Editor::undoDescription() const
{
    // Describes an open run as if it ended now, without closing it, so that asking for the menu
    // text does not split the run.
    if (runChanged())
        return describeStep({*barRun_->before, snapshot()});
    const UndoStep* last = history_.nextUndo();
    return last ? describeStep(*last) : std::string();
}

std::string Editor::redoDescription() const
{
    // An open run that changed something hides the redo entry, in line with canRedo().
    const UndoStep* next = canRedo() ? history_.nextRedo() : nullptr;
    return next ? describeStep(*next) : std::string();
}

ReadableColour Editor::nearestReadable(Slot slot, ReadableGoal goal) const
{
    // The qualified name is required, since the member function hides the free one.
    return tintwell::nearestReadable(pageColours(), slotIndex(slot), goal);
}

Rgb Editor::liveColour() const
{
    auto channel = [this](Channel c) {
        // The cast loses nothing: setScroll clamps to 0 to 255, and restore brings back only
        // values taken from the bars.
        return static_cast<std::uint8_t>(controls_.scroll(c).value);
    };
    return {channel(Channel::Red), channel(Channel::Green), channel(Channel::Blue)};
}

PageColours Editor::pageColours() const
{
    // The stored entry of the edited slot may be out of date, so the bars replace it in the copy.
    PageColours colours = slots_;
    if (editSlot_)
        colours[slotIndex(*editSlot_)] = liveColour();
    return colours;
}

void Editor::initDefaults()
{
    setCaseOption(CaseOption::HtmlCodeUppercase, false);
    // On the first load this box changes and triggers a refresh while no slot is edited; the empty
    // checks on editSlot_ make that work.
    setCaseOption(CaseOption::HexNumbersUppercase, true);
    selectOption(Slot::Background);
    shownSlot_ = Slot::Background;
    editSlot_ = Slot::Background;
    // Must follow selectOption, which saves the bars into the slot being left. On a reload with
    // Text edited, that save would otherwise overwrite Text's start-up colour.
    slots_ = startUpColours;
    const Rgb background = slots_[0];
    for (Slot s : allSlots) {
        setSampleBack(s, background);
        setSampleFore(s, slots_[slotIndex(s)]);
    }
    // On the first load only red moves, from 0 to 128, because green and blue are already 0.
    loadSlotToScrolls();
}

void Editor::initBasicColours()
{
    controls_.swatches = basicColoursShown;
    changes_.add(Control::Swatches);
}

void Editor::loadSlotToScrolls()
{
    if (!editSlot_)
        return;
    // One stored colour is read up front and then put on the bars, with a refresh after each bar
    // that moves.
    const Rgb stored = slots_[slotIndex(*editSlot_)];
    for (Channel c : allChannels)
        setScroll(c, channelOf(stored, c));
}

void Editor::saveScrollsToSlot()
{
    // Empty only until the first slot has been shown, when the bars belong to no slot yet.
    if (!shownSlot_)
        return;
    slots_[slotIndex(*shownSlot_)] = liveColour();
}

void Editor::switchToSlot(Slot slot)
{
    // Saving must see the new EditSlot but the old ShownSlot, so that the live
    // colour lands in the slot being left.
    editSlot_ = slot;
    // If the slot is already the shown one, this stores the bars and the load after it moves
    // nothing.
    saveScrollsToSlot();
    loadSlotToScrolls();
    shownSlot_ = slot;
}

void Editor::chooseSample(Slot slot)
{
    // Selecting another option switches to its slot by itself.
    if (controls_.selectedOption == slot)
        switchToSlot(slot);
    else
        selectOption(slot);
}

void Editor::applyNearestReadable(ReadableGoal goal)
{
    if (!editSlot_)
        return;
    const ReadableColour readable = nearestReadable(*editSlot_, goal);
    // Any other outcome leaves the bars alone, so no step comes of it.
    if (readable.outcome != Readability::Suggested)
        return;
    setBars(readable.colour);
}

// If the bars already hold the colour, none moves and there is no refresh, so a palette colour on
// display stays.
void Editor::setBars(Rgb colour)
{
    // Each bar that moves clears any pending pick and runs a normal refresh,
    // exactly as a user's move would; the last one leaves the end state.
    for (Channel c : allChannels)
        setScroll(c, channelOf(colour, c));
}

// Needs an edited slot: coloursRead checks for one and sampleColoursRead chooses one first.
void Editor::takeColours(const PageColours& next)
{
    // The lines of colours that change show them; the others keep what they
    // show, a swatch's palette colour included. The edited colour goes onto
    // the bars, whose refresh writes the tag; otherwise the tag is written
    // here for the others.
    const PageColours now = pageColours();
    if (next == now)
        return;
    // The edited slot is skipped in slots_ because its colour belongs on the bars; it is stored
    // when a slot is next chosen.
    const Slot edited = *editSlot_;
    for (Slot s : allSlots)
        if (s != edited)
            slots_[slotIndex(s)] = next[slotIndex(s)];
    const std::size_t background = slotIndex(Slot::Background);
    if (edited != Slot::Background && next[background] != now[background])
        for (Slot s : allSlots)
            setSampleBack(s, next[background]);
    for (Slot s : {Slot::Text, Slot::Link, Slot::VisitedLink, Slot::ActiveLink})
        if (s != edited && next[slotIndex(s)] != now[slotIndex(s)])
            setSampleFore(s, next[slotIndex(s)]);
    // The colours differ, so at least one bar moves and its refresh writes the tag with the slots
    // stored above.
    if (next[slotIndex(edited)] != now[slotIndex(edited)])
        setBars(next[slotIndex(edited)]);
    else
        buildBodyTag();
}

EditorSnapshot Editor::snapshot() const
{
    EditorSnapshot state;
    state.stored = slots_;
    state.editSlot = editSlot_;
    state.shownSlot = shownSlot_;
    state.swatchPending = swatchPending_;
    state.pendingSwatch = pendingSwatch_;
    for (Channel c : allChannels)
        state.bars[channelIndex(c)] = controls_.scroll(c).value;
    state.selectedOption = controls_.selectedOption;
    state.caseBoxes = controls_.caseBoxes;
    // These views point into the static decimal table, so a snapshot can keep them for as long as
    // it lives.
    state.valueCaptions = controls_.valueCaptions;
    state.preview = controls_.preview;
    state.samples = controls_.samples;
    // The inputs are enough to rebuild the tag, so its text is not copied into each snapshot.
    state.tag = lastTagInputs_;
    return state;
}

void Editor::restore(const EditorSnapshot& state)
{
    // Straight into the controls, reporting each that changes, and through
    // none of the handlers: the state brought back is already the end state.
    slots_ = state.stored;
    editSlot_ = state.editSlot;
    shownSlot_ = state.shownSlot;
    swatchPending_ = state.swatchPending;
    pendingSwatch_ = state.pendingSwatch;
    for (Channel c : allChannels) {
        int& value = controls_.scrolls[channelIndex(c)].value;
        if (value != state.bars[channelIndex(c)]) {
            value = state.bars[channelIndex(c)];
            changes_.add(scrollControl(c));
        }
        if (controls_.valueCaption(c) != state.valueCaptions[channelIndex(c)]) {
            controls_.valueCaptions[channelIndex(c)] = state.valueCaptions[channelIndex(c)];
            changes_.add(valueControl(c));
        }
    }
    if (controls_.selectedOption != state.selectedOption) {
        controls_.selectedOption = state.selectedOption;
        changes_.add(Control::OptionButtons);
    }
    for (CaseOption o : allCaseOptions) {
        if (controls_.checked(o) != state.caseBoxes[caseOptionIndex(o)]) {
            controls_.caseBoxes[caseOptionIndex(o)] = state.caseBoxes[caseOptionIndex(o)];
            changes_.add(caseControl(o));
        }
    }
    setPreview(state.preview);
    for (Slot s : allSlots) {
        setSampleBack(s, state.samples[slotIndex(s)].back);
        setSampleFore(s, state.samples[slotIndex(s)].fore);
    }
    // Equal inputs mean the text is already right, so neither the tag nor its change is written.
    if (!(state.tag == lastTagInputs_))
        writeTag(state.tag);
}

void Editor::writeTag(const TagInputs& inputs)
{
    const BodyTag tag = tintwell::buildBodyTag(inputs.colours, inputs.words, inputs.digits);
    // Other colours or another case always give another tag, so comparing the
    // few input bytes tells whether the text changed without comparing it.
    if (controls_.htmlCode.empty() || !(inputs == lastTagInputs_))
        changes_.add(Control::HtmlCode);
    // Reuses the room reserved in the constructor.
    controls_.htmlCode.assign(tag.text());
    // Updated last, since the test above compares with the previous inputs.
    lastTagInputs_ = inputs;
}

void Editor::refreshAll()
{
    if (swatchPending_)
        swatchRefresh();
    else
        normalRefresh();
}

void Editor::normalRefresh()
{
    const Rgb live = liveColour();
    setPreview(live);
    for (Channel c : allChannels)
        setValueCaption(c, channelOf(live, c));
    buildBodyTag();
    refreshSampleWindow();
}

void Editor::buildBodyTag()
{
    auto caseOf = [this](CaseOption o) {
        return controls_.checked(o) ? LetterCase::Upper : LetterCase::Lower;
    };
    writeTag({pageColours(), caseOf(CaseOption::HtmlCodeUppercase), caseOf(CaseOption::HexNumbersUppercase)});
}

void Editor::refreshSampleWindow()
{
    if (!editSlot_)
        return;
    const Rgb live = liveColour();
    if (*editSlot_ == Slot::Background) {
        setSampleBack(Slot::Background, live);
        // The page colour lies behind these lines too. Their own colours come from slots_ again,
        // so Text left showing 192 after swatch 7 now shows its stored 195.
        for (Slot s : {Slot::Text, Slot::Link, Slot::VisitedLink, Slot::ActiveLink}) {
            setSampleBack(s, live);
            setSampleFore(s, slots_[slotIndex(s)]);
        }
    } else {
        setSampleFore(*editSlot_, live);
    }
}

// Puts the bar colour on the bars, then shows the palette colour over it. With swatch 7 the bars,
// captions and tag end at 195, while the preview and the chosen sample end at 192.
void Editor::swatchRefresh()
{
    const Rgb row = basicColoursOnBars[static_cast<std::size_t>(pendingSwatch_.value())];
    for (Channel c : allChannels)
        setValueCaption(c, channelOf(row, c));
    // Each bar that moves runs a normal refresh from inside this one.
    for (Channel c : allChannels)
        setScroll(c, channelOf(row, c));

    // After those refreshes, so that the palette colour is what stays shown.
    const Rgb shown = basicColoursShown[static_cast<std::size_t>(pendingSwatch_.value())];
    setPreview(shown);
    if (controls_.selectedOption == Slot::Background) {
        for (Slot s : allSlots)
            setSampleBack(s, shown);
    } else if (controls_.selectedOption) {
        setSampleFore(*controls_.selectedOption, shown);
    }
    // Moving a bar has cleared this already, but if the bars held the colour before the click none
    // moved, and the flag would remain set.
    swatchPending_ = false;
}

void Editor::onScrollChange()
{
    // Cleared first, so that refreshAll takes the normal path; otherwise a bar moved by
    // swatchRefresh would enter swatchRefresh again.
    swatchPending_ = false;
    refreshAll();
}

void Editor::onOptionClick(Slot slot) { switchToSlot(slot); }

void Editor::onCaseOptionClick() { refreshAll(); }

// Clamps, so 300 becomes 255. An unchanged value returns without a report or refresh.
void Editor::setScroll(Channel channel, int value)
{
    ScrollBarModel& bar = controls_.scrolls[channelIndex(channel)];
    const int clamped = bar.clamped(value);
    if (bar.value == clamped)
        return;
    // Stored before the handler runs, because the refresh reads the colour back from the bars.
    bar.value = clamped;
    changes_.add(scrollControl(channel));
    onScrollChange();
}

void Editor::setCaseOption(CaseOption option, bool checked)
{
    bool& box = controls_.caseBoxes[caseOptionIndex(option)];
    if (box == checked)
        return;
    box = checked;
    changes_.add(caseControl(option));
    onCaseOptionClick();
}

// Does nothing for the option already on, unlike optionClicked, which runs the handler regardless.
void Editor::selectOption(Slot slot)
{
    if (controls_.selectedOption == slot)
        return;
    controls_.selectedOption = slot;
    changes_.add(Control::OptionButtons);
    onOptionClick(slot);
}

void Editor::setValueCaption(Channel channel, std::uint8_t value)
{
    std::string_view& caption = controls_.valueCaptions[channelIndex(channel)];
    const std::string_view text = decimalText(value);
    // Compares the characters, so an equal number reports no change.
    if (caption == text)
        return;
    caption = text;
    changes_.add(valueControl(channel));
}

void Editor::setPreview(Rgb colour)
{
    if (controls_.preview == colour)
        return;
    controls_.preview = colour;
    changes_.add(Control::Preview);
}

void Editor::setSampleBack(Slot slot, Rgb colour) { setSampleColour(slot, &SampleLabelModel::back, colour); }

void Editor::setSampleFore(Slot slot, Rgb colour) { setSampleColour(slot, &SampleLabelModel::fore, colour); }

// Both sides of a line share one control, so a change to either reports the whole line.
void Editor::setSampleColour(Slot slot, Rgb SampleLabelModel::*side, Rgb colour)
{
    Rgb& shown = controls_.samples[slotIndex(slot)].*side;
    if (shown == colour)
        return;
    shown = colour;
    changes_.add(sampleControl(slot));
}

// Runs after the action, when the change set is complete. Unmarked lines keep their seen colours,
// which still hold because neither their real colours nor the vision changed.
void Editor::simulateChangedSamples()
{
    for (Slot s : allSlots) {
        if (!changes_.contains(sampleControl(s)))
            continue;
        const SampleLabelModel& real = controls_.samples[slotIndex(s)];
        controls_.seenSamples[slotIndex(s)] = {simulateVision(controls_.vision, real.back),
                                               simulateVision(controls_.vision, real.fore)};
    }
}


} // namespace tintwell
