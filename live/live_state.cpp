/*
 * Writes page colours as text for the browser, either one slot as a CSS var() with its fallback or
 * all five as JSON, using the same names and uppercase hex in both.
 */
#include "live/live_state.h"

#include "colour/hex_code.h"

namespace tintwell {

// `slot` must be below 5, as the array lookup is unchecked.
std::string liveValue(std::size_t slot, Rgb colour)
{
    std::string value = "var(";
    value += liveVariables[slot];
    value += ", ";
    value += hexCode(colour, LetterCase::Upper).text();
    value += ')';
    return value;
}

std::string liveState(const PageColours& colours, const std::array<bool, 5>& attributeSlots)
{
    // Every name and value is ours and plain ASCII: nothing to escape.
    std::string json = "{\"vars\":{";
    for (std::size_t slot = 0; slot < colours.size(); ++slot) {
        if (slot > 0)
            json += ',';
        json += '"';
        json += liveVariables[slot];
        json += "\":\"";
        json += hexCode(colours[slot], LetterCase::Upper).text();
        json += '"';
    }
    json += "},\"attrs\":{";
    // Slots can be skipped here, so the comma cannot depend on the slot number: with only 1 and 3
    // set, "text" gets none and "vlink" gets one.
    bool first = true;
    for (std::size_t slot = 0; slot < colours.size(); ++slot) {
        if (!attributeSlots[slot])
            continue;
        if (!first)
            json += ',';
        first = false;
        json += '"';
        json += bodyAttributes[slot];
        json += "\":\"";
        json += hexCode(colours[slot], LetterCase::Upper).text();
        json += '"';
    }
    json += "}}";
    return json;
}

} // namespace tintwell
