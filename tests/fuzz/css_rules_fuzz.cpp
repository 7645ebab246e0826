// The CSS cascade on any bytes, as a style sheet and as a style attribute.
#include "fuzz_check.h"

#include "html/css_cascade.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tintwell;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CssCascade cascade;
    // The same bytes go into one cascade both ways, so a winner may come from either, and one
    // range check covers both.
    cascade.addStyleSheet(text);
    cascade.addInlineStyle(text);
    for (const CssWinner& winner : cascade.winners()) {
        // Without a winner there is no colour or declaration to check.
        if (!winner.found)
            continue;
        fuzz::require(winner.colour.kind != CssColour::Kind::Invalid, "an invalid value never wins");
        fuzz::require(winner.declaration.data() >= text.data() &&
                          winner.declaration.data() + winner.declaration.size() <= text.data() + text.size(),
                      "a winner is a view into the text");
    }
    // The same bytes also go through the general colour reader, whose notes must match what it
    // sets.
    fuzz::checkReading(readColourText(text));
    return 0;
}
