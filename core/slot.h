#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace tintwell {

// The five page colours, numbered as in the tag's attribute order.
enum class Slot : std::uint8_t { Background = 1, Text, Link, VisitedLink, ActiveLink };

inline constexpr std::array<Slot, 5> allSlots{Slot::Background, Slot::Text, Slot::Link,
                                              Slot::VisitedLink, Slot::ActiveLink};

// Refuses a value cast in from outside 1 to 5; for a call that must do so
// before it changes anything.
constexpr void requireValidSlot(Slot slot)
{
    const auto number = static_cast<unsigned>(slot);
    if (number < 1 || number > 5)
        throw std::out_of_range("slot number must be 1 to 5");
}

// Zero-based position of a slot in per-slot arrays. A value cast in from
// outside 1 to 5 is refused here rather than indexing past an array.
constexpr std::size_t slotIndex(Slot slot)
{
    requireValidSlot(slot);
    return static_cast<std::size_t>(slot) - 1;
}

constexpr Slot slotFromNumber(int number)
{
    if (number < 1 || number > 5)
        throw std::out_of_range("slot number must be 1 to 5");
    return static_cast<Slot>(number);
}

enum class Channel : std::uint8_t { Red, Green, Blue };

inline constexpr std::array<Channel, 3> allChannels{Channel::Red, Channel::Green, Channel::Blue};

constexpr std::size_t channelIndex(Channel channel)
{
    const auto index = static_cast<std::size_t>(channel);
    if (index > 2)
        throw std::out_of_range("channel must be red, green or blue");
    return index;
}

// The two letter-case check boxes.
enum class CaseOption : std::uint8_t {
    HtmlCodeUppercase,   // the tag's words
    HexNumbersUppercase, // the letters of the colour codes
};

inline constexpr std::array<CaseOption, 2> allCaseOptions{CaseOption::HtmlCodeUppercase,
                                                          CaseOption::HexNumbersUppercase};

constexpr std::size_t caseOptionIndex(CaseOption option)
{
    const auto index = static_cast<std::size_t>(option);
    if (index > 1)
        throw std::out_of_range("unknown letter-case option");
    return index;
}

} // namespace tintwell
