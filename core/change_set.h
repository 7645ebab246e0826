#pragma once

#include "core/slot.h"

#include <cstdint>

namespace tintwell {

// The headless controls whose shown value can change; the window repaints
// exactly the ones a user action reports.
enum class Control : std::uint8_t {
    RedScroll,
    GreenScroll,
    BlueScroll,
    OptionButtons,    // which colour is edited
    TagWordsCase,     // "HTML Code in Uppercase"
    HexDigitsCase,    // "HEX Numbers in Uppercase"
    RedValue,
    GreenValue,
    BlueValue,
    Preview,          // the edited colour beside the swatches
    SampleBackground, // the sample window's page and the line on it
    SampleText,
    SampleLink,
    SampleVisitedLink,
    SampleActiveLink,
    Swatches,
    HtmlCode,         // the tag's text box
    ViewMenu,         // the checked entry of the View menu
    SampleCaption,    // the sample window's caption
};

// The controls of a channel, a slot and a case option, in the orders above.
constexpr Control scrollControl(Channel c)
{
    return static_cast<Control>(static_cast<unsigned>(Control::RedScroll) + channelIndex(c));
}
constexpr Control valueControl(Channel c)
{
    return static_cast<Control>(static_cast<unsigned>(Control::RedValue) + channelIndex(c));
}
constexpr Control sampleControl(Slot s)
{
    return static_cast<Control>(static_cast<unsigned>(Control::SampleBackground) + slotIndex(s));
}
constexpr Control caseControl(CaseOption o)
{
    return o == CaseOption::HtmlCodeUppercase ? Control::TagWordsCase : Control::HexDigitsCase;
}

class ChangeSet {
public:
    constexpr void add(Control control) { bits_ |= bit(control); }
    constexpr bool contains(Control control) const { return (bits_ & bit(control)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr void clear() { bits_ = 0; }
    friend constexpr bool operator==(ChangeSet, ChangeSet) = default;

private:
    static constexpr std::uint32_t bit(Control control)
    {
        return std::uint32_t{1} << static_cast<unsigned>(control);
    }
    std::uint32_t bits_ = 0;
};

} // namespace tintwell
