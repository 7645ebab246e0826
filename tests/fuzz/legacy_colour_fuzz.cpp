// HTML's legacy colour rules on any bytes; leading and trailing blanks never
// change a value that is not empty.
#include "fuzz_check.h"

#include "html/legacy_colour.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tintwell;
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const auto colour = parseLegacyColour(value);
    if (!value.empty()) {
        const std::string padded = " \t" + std::string(value) + "\n ";
        fuzz::require(parseLegacyColour(padded) == colour, "blanks around a value change nothing");
    }
    return 0;
}
