/*
 * Builds the CSS by appending fixed fragments and hex codes in the index order of the colours,
 * with appendColour writing each code.
 */
#include "html/css_rules.h"

#include "colour/hex_code.h"

namespace tintwell {
namespace {

void appendColour(std::string& out, Rgb colour, LetterCase digits)
{
    out += hexCode(colour, digits).text();
}

} // namespace

std::string buildCssRules(const PageColours& colours, LetterCase digits)
{
    std::string css;
    // The fixed fragments take 103 characters, which leaves 57 for the five codes.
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
