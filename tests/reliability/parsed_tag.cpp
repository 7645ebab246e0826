/*
 * Turns a tag's text into five colours plus its letter case, and compares colours seen on the
 * screen with expected ones. Parsing checks length, then form, then case; the first failure
 * returns nothing and gives its reason. The comparisons keep no state and need no earlier parse.
 */
#include "parsed_tag.h"

#include "colour/vision.h"

#include <cstdint>
#include <regex>

namespace tintwell::reliability {

std::optional<ParsedTag> parseTag(const std::string& tag, std::string* why)
{
    auto refuse = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (tag.size() != 86)
        return refuse(std::to_string(tag.size()) + " characters");
    static const std::regex form(
        R"re(^<(body|BODY) (bgcolor|BGCOLOR)="#([0-9A-Fa-f]{6})" (text|TEXT)="#([0-9A-Fa-f]{6})" )re"
        R"re((link|LINK)="#([0-9A-Fa-f]{6})" (vlink|VLINK)="#([0-9A-Fa-f]{6})" )re"
        R"re((alink|ALINK)="#([0-9A-Fa-f]{6})">$)re");
    std::smatch m;
    if (!std::regex_match(tag, m, form))
        return refuse("not of the tag's form");
    ParsedTag parsed;
    parsed.upperWords = m[1] == "BODY";
    bool lowerHex = false, upperHex = false;
    for (std::size_t i = 0; i < 5; ++i) {
        // Group 1 is the opening word, so pairs start at 2: i = 4 reads groups 10 and 11.
        const std::string word = m[2 + 2 * i], digits = m[3 + 2 * i];
        if ((word[0] >= 'A' && word[0] <= 'Z') != parsed.upperWords)
            return refuse("words in mixed case");
        for (char c : digits) {
            lowerHex |= c >= 'a' && c <= 'f';
            upperHex |= c >= 'A' && c <= 'F';
        }
        auto channel = [&](std::size_t k) {
            // The pattern admitted only hex digits, so stoi cannot throw; "C3" gives 195.
            return static_cast<std::uint8_t>(std::stoi(digits.substr(2 * k, 2), nullptr, 16));
        };
        parsed.colours[i] = {channel(0), channel(1), channel(2)};
    }
    if (lowerHex && upperHex)
        return refuse("hex letters in mixed case");
    if (lowerHex || upperHex)
        parsed.upperHex = upperHex;
    return parsed;
}

bool shows(Rgb seen, Rgb colour)
{
    // One-way: 192 seen passes for 195, but 195 seen fails for 192.
    return seen == colour || (colour == Rgb{195, 195, 195} && seen == Rgb{192, 192, 192});
}

bool showsToSomeReader(Rgb seen, Rgb colour)
{
    const Rgb shownGrey{192, 192, 192};
    // Other colours are simply tried twice.
    for (const Rgb painted : {colour, colour == Rgb{195, 195, 195} ? shownGrey : colour})
        for (Vision vision : allVisions)
            if (seen == simulateVision(vision, painted))
                return true;
    return false;
}

} // namespace tintwell::reliability
