#pragma once

#include "core/basic_colours.h"
#include "core/controls.h"
#include "core/slot.h"
#include "colour/rgb.h"

#include <array>
#include <optional>
#include <string_view>

namespace tintwell {

// What the tag is written from: comparing these few bytes tells whether its
// text changed without comparing the text.
struct TagInputs {
    PageColours colours{};
    LetterCase words = LetterCase::Lower;
    LetterCase digits = LetterCase::Lower;
    friend bool operator==(const TagInputs&, const TagInputs&) = default;
};

// Everything an undo brings back: the editor's own state and every control
// it drives, except the View (not a step) and what is derived from it. The
// tag's text is written again from `tag` rather than kept, so that a step
// costs no allocation and a thousand of them stay small.
struct EditorSnapshot {
    PageColours stored{};
    std::optional<Slot> editSlot;
    std::optional<Slot> shownSlot;
    bool swatchPending = false;
    BasicColourIndex pendingSwatch{0};
    std::array<int, 3> bars{};
    std::optional<Slot> selectedOption;
    std::array<bool, 2> caseBoxes{};
    std::array<std::string_view, 3> valueCaptions{};
    Rgb preview;
    std::array<SampleLabelModel, 5> samples{};
    TagInputs tag;

    friend bool operator==(const EditorSnapshot&, const EditorSnapshot&) = default;
};

// Whether an action from `before` to `after` is a step. A pending swatch pick
// alone is not: a swatch of the colour the bars already hold, or a drag that
// ends where it began after one, changes nothing the user sees.
inline bool isStep(const EditorSnapshot& before, const EditorSnapshot& after)
{
    EditorSnapshot samePending = after;
    samePending.swatchPending = before.swatchPending;
    samePending.pendingSwatch = before.pendingSwatch;
    return !(samePending == before);
}

} // namespace tintwell
