/*
 * Turns a legacy attribute value into a colour, strictest reading first: a name, then '#' with
 * three hex digits, then a lenient reading that makes some colour of whatever is left. That last
 * one works in place on a buffer of digits, which it pads, splits into three equal parts and
 * shortens to two digits each.
 */
#include "html/legacy_colour.h"

#include "html/named_colours.h"
#include "html/utf8.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tintwell {
namespace {

constexpr std::size_t mostCharacters = 128;

// The caller passes one or two digits, so the value stays within 255.
std::uint8_t channel(const char* digits, std::size_t length)
{
    int value = 0;
    for (std::size_t n = 0; n < length; ++n)
        value = value * 16 + hexValue(static_cast<unsigned char>(digits[n]));
    return static_cast<std::uint8_t>(value);
}

} // namespace

std::optional<Rgb> parseLegacyColour(std::string_view value)
{
    if (value.empty())
        return std::nullopt;
    value = trimAsciiWhitespace(value);
    if (equalsIgnoringAsciiCase(value, "transparent"))
        return std::nullopt;
    if (auto named = namedColour(value))
        return named;
    // Times 17 doubles a digit: "#a00" gives 10 * 17 = 170, which is AA. Without the '#', the
    // lenient reading below applies.
    if (value.size() == 4 && value[0] == '#' && isHexDigit(static_cast<unsigned char>(value[1])) &&
        isHexDigit(static_cast<unsigned char>(value[2])) && isHexDigit(static_cast<unsigned char>(value[3])))
        return Rgb{static_cast<std::uint8_t>(hexValue(static_cast<unsigned char>(value[1])) * 17),
                   static_cast<std::uint8_t>(hexValue(static_cast<unsigned char>(value[2])) * 17),
                   static_cast<std::uint8_t>(hexValue(static_cast<unsigned char>(value[3])) * 17)};

    // Characters outside the Basic Multilingual Plane count as "00"; the
    // first 128 characters stay; a leading '#' goes; every other character
    // that is no hex digit becomes "0".
    std::array<char, mostCharacters + 4> digits{};
    std::size_t length = 0;
    Utf8Decoder decoder(value);
    for (char32_t c = decoder.next(); c != Utf8Decoder::end && length < mostCharacters; c = decoder.next()) {
        if (c > 0xFFFF) {
            digits[length++] = '0';
            digits[length++] = '0';
        } else {
            digits[length++] = c == '#' ? '#' : isHexDigit(c) ? static_cast<char>(c) : '0';
        }
    }
    // A character that counts as "00" can take the length from 127 to 129.
    length = std::min(length, mostCharacters);
    char* start = digits.data();
    if (*start == '#') {
        ++start;
        --length;
    }
    for (std::size_t n = 0; n < length; ++n)
        if (start[n] == '#')
            start[n] = '0';
    // A value with no digits becomes "000", black.
    while (length == 0 || length % 3 != 0)
        start[length++] = '0';
    std::size_t size = length / 3;
    const char* parts[3] = {start, start + size, start + 2 * size};
    // Only the last eight digits of each part count.
    if (size > 8) {
        for (auto& part : parts)
            part += size - 8;
        size = 8;
    }
    // Leading zeros go only while all three parts have one, which keeps the parts in proportion.
    while (size > 2 && parts[0][0] == '0' && parts[1][0] == '0' && parts[2][0] == '0') {
        for (auto& part : parts)
            ++part;
        --size;
    }
    // "chucknorris" becomes "c00c00000000", parts c00c, 0000 and 0000, and so C0, 00 and 00.
    size = std::min<std::size_t>(size, 2);
    return Rgb{channel(parts[0], size), channel(parts[1], size), channel(parts[2], size)};
}

} // namespace tintwell
