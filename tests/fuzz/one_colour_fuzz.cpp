// One CSS colour value, the background shorthand and application/x-color on
// any bytes; a value reads the same with blanks and comments around it.
#include "fuzz_check.h"

#include "html/css_colour.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tintwell;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CssColour colour = parseCssColour(text);
    // Not after a backslash, a comment opener or an open comment: there the blank would be part of the value.
    if (text.find('\\') == std::string_view::npos && text.find("/*") == std::string_view::npos &&
        (text.empty() || text.back() != '/')) {
        const std::string padded = "/**/ " + std::string(text) + " /**/";
        fuzz::require(parseCssColour(padded) == colour, "blanks and comments around a value change nothing");
    }
    (void)parseBackgroundColour(text);
    fuzz::checkReading(readColourText(text));
    const ColourReading dropped = readXColor(text);
    fuzz::require((size == 8) == (dropped.kind == ReadKind::OneColour), "eight bytes or no colour");
    fuzz::checkReading(dropped);
    return 0;
}
