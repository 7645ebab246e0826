#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tintwell {

namespace detail {
struct DecimalEntry {
    std::array<char, 3> digits{};
    std::uint8_t length = 0;
};

constexpr std::array<DecimalEntry, 256> makeDecimalTable()
{
    std::array<DecimalEntry, 256> table{};
    for (int v = 0; v < 256; ++v) {
        DecimalEntry& e = table[static_cast<std::size_t>(v)];
        if (v >= 100)
            e.digits[e.length++] = static_cast<char>('0' + v / 100);
        if (v >= 10)
            e.digits[e.length++] = static_cast<char>('0' + v / 10 % 10);
        e.digits[e.length++] = static_cast<char>('0' + v % 10);
    }
    return table;
}

inline constexpr std::array<DecimalEntry, 256> decimalTable = makeDecimalTable();
} // namespace detail

// "0" to "255" with no sign, padding or leading zero; a view of a static
// table, so captions are set on every bar step without formatting anything.
constexpr std::string_view decimalText(std::uint8_t value)
{
    const detail::DecimalEntry& e = detail::decimalTable[value];
    return {e.digits.data(), e.length};
}

} // namespace tintwell
