#include "html/css_rules.h"

namespace tintwell {
namespace {

void appendColour(std::string& out, Rgb colour, LetterCase digits)
{
    // Setting this bit lowercases 'A' to 'F' and leaves '0' to '9' as they are.
    const char caseBit = digits == LetterCase::Upper ? 0 : 0x20;
    out += '#';
    for (std::uint8_t channel : {colour.red, colour.green, colour.blue})
        for (char digit : twoDigitHex(channel))
            out += static_cast<char>(digit | caseBit);
}

} // namespace

std::string buildCssRules(const PageColours& colours, LetterCase digits)
{
    std::string css;
    css.reserve(160);
    css += "body { background-color: ";
    appendColour(css, colours[0], digits);
    css += "; color: ";
    appendColour(css, colours[1], digits);
    css += "; }\na:link { color: ";
    appendColour(css, colours[2], digits);
    css += "; }\na:visited { color: ";
    appendColour(css, colours[3], digits);
    css += "; }\na:active { color: ";
    appendColour(css, colours[4], digits);
    css += "; }\n";
    return css;
}

} // namespace tintwell
