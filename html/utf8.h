/*
 * Decodes UTF-8 bytes to code points, encodes code points as UTF-8, and tests and compares ASCII
 * characters independently of the locale. The decoder allocates nothing: next() is called until it
 * gives end, and ill-formed bytes come out as U+FFFD on the way. The helpers that ignore case
 * change only A to Z, so bytes from 0x80 up compare as they are.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tintwell {

// Code points from bytes as the Encoding standard's UTF-8 decoder gives them:
// each maximal ill-formed subpart becomes one U+FFFD, as in a browser.
class Utf8Decoder {
public:
    static constexpr char32_t replacement = 0xFFFD;
    // Lies beyond 0x10FFFF, so no decoded character equals it, and a NUL byte gives 0 rather than
    // the end.
    static constexpr char32_t end = 0xFFFFFFFF;

    explicit constexpr Utf8Decoder(std::string_view bytes) : bytes_(bytes) {}

    constexpr char32_t next()
    {
        if (at_ >= bytes_.size())
            return end;
        const auto lead = static_cast<unsigned char>(bytes_[at_++]);
        if (lead < 0x80)
            return lead;
        int needed = 0;
        char32_t point = 0;
        unsigned char lower = 0x80, upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
            // would be a surrogate.
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
            needed = 2;
            point = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would
            // pass U+10FFFF.
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
            needed = 3;
            point = lead & 0x07u;
        } else {
            return replacement;
        }
        for (int n = 0; n < needed; ++n) {
            if (at_ >= bytes_.size())
                return replacement;
            const auto byte = static_cast<unsigned char>(bytes_[at_]);
            if (byte < lower || byte > upper)
                return replacement; // the byte starts the next code point
            // The narrowed limits hold for the second byte only.
            lower = 0x80;
            upper = 0xBF;
            // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            point = point << 6 | (byte & 0x3Fu);
            ++at_;
        }
        return point;
    }

    constexpr std::size_t position() const { return at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Appends the UTF-8 bytes of one code point (taken as it is: callers replace
// what is no character).
inline void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr bool isAsciiWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr bool isHexDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr int hexValue(char32_t c)
{
    // Expects a hex digit. Setting bit 0x20 makes a letter lower case, so 'F' and 'f' both give
    // 15.
    return c <= '9' ? static_cast<int>(c - '0') : static_cast<int>((c | 0x20) - 'a' + 10);
}

// lowerWord must already be lower case, since only text is lowered: a capital in it matches
// nothing.
constexpr bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerWord)
{
    if (text.size() != lowerWord.size())
        return false;
    for (std::size_t n = 0; n < text.size(); ++n)
        if (asciiLower(text[n]) != lowerWord[n])
            return false;
    return true;
}

constexpr std::string_view trimAsciiWhitespace(std::string_view text)
{
    while (!text.empty() && isAsciiWhitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiWhitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace tintwell
