#pragma once

#include <cstdint>

namespace tintwell {

// The headless controls whose shown value can change; the window repaints
// exactly the ones a user action reports.
enum class Control : std::uint8_t {
    RedScroll,
    GreenScroll,
    BlueScroll,
    OptionButtons,
    Check1,
    Check2,
    RedValue,
    GreenValue,
    BlueValue,
    Picture17,
    Txt0,
    Txt1,
    Txt2,
    Txt3,
    Txt4,
    Swatches,
    HtmlCode,
    ViewMenu, // the checked entry of the View menu
    Frame5,   // the sample window's caption
};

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
