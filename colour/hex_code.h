#pragma once

#include "colour/rgb.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tintwell {

// Two hexadecimal digits, the more significant first, uppercase.
using TwoDigitHex = std::array<char, 2>;

constexpr TwoDigitHex twoDigitHex(std::uint8_t value)
{
    constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

// The six digits of a colour, red first, written at `out`; `digits` is the
// case of the letters A to F.
constexpr void writeHexDigits(Rgb colour, LetterCase digits, char* out)
{
    // Setting this bit lowercases 'A' to 'F' and leaves '0' to '9' as they are.
    constexpr char lowercaseBit = 0x20;
    static_assert(('A' | lowercaseBit) == 'a' && ('F' | lowercaseBit) == 'f' &&
                  ('0' | lowercaseBit) == '0' && ('9' | lowercaseBit) == '9');
    const char caseBit = digits == LetterCase::Upper ? 0 : lowercaseBit;
    for (const std::uint8_t channel : {colour.red, colour.green, colour.blue}) {
        const TwoDigitHex pair = twoDigitHex(channel);
        *out++ = static_cast<char>(pair[0] | caseBit);
        *out++ = static_cast<char>(pair[1] | caseBit);
    }
}

// "#RRGGBB" in a fixed buffer, so that writing a code never touches the heap.
class HexCode {
public:
    constexpr std::string_view text() const { return {chars_.data(), chars_.size()}; }
    friend constexpr bool operator==(const HexCode&, const HexCode&) = default;

private:
    friend constexpr HexCode hexCode(Rgb, LetterCase);
    std::array<char, 7> chars_{};
};

constexpr HexCode hexCode(Rgb colour, LetterCase digits)
{
    HexCode code;
    code.chars_[0] = '#';
    writeHexDigits(colour, digits, code.chars_.data() + 1);
    return code;
}

} // namespace tintwell
