// The page reader (BODY tags, their attributes, <style> elements) on any
// bytes, through each block reader and tag by tag.
#include "fuzz_check.h"

#include "html/page_scan.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tintwell;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PageParts parts = scanPage(text);
    std::size_t styleBytes = 0;
    for (std::string_view sheet : parts.styleSheets) {
        // Each sheet must lie within the input buffer, since the parts hold views and not copies.
        fuzz::require(sheet.data() >= text.data() && sheet.data() + sheet.size() <= text.data() + text.size(),
                      "style sheets are views into the page");
        styleBytes += sheet.size();
    }
    // Separate pieces of the page cannot add up to more than the page, so a larger sum proves an
    // overlap.
    fuzz::require(styleBytes <= size, "style sheets do not overlap");
    // The reading without a block reader is the reference for those that can run on this machine.
    for (BlockReader reader : {BlockReader::Ssse3, BlockReader::Avx2, BlockReader::Avx512})
        if (blockReaderRunsHere(reader))
            fuzz::require(scanPageWith(reader, text) == scanPageWith(std::nullopt, text),
                          "every block reader reads the page as tag by tag");
    // Decoding may lengthen a value, but to no more than three bytes for each byte of the page: 10
    // bytes allow 30.
    for (const auto& value : parts.colourAttributes)
        fuzz::require(!value || value->size() <= 3 * size, "decoded attributes stay within the page's size");
    const ColourReading reading = readColourText(text);
    // This holds one way only: a reading may be a page without either of them.
    fuzz::require(reading.kind == ReadKind::Page || !(parts.bodyTag || parts.styleElement),
                  "a BODY tag or a style element makes it a page");
    fuzz::checkReading(reading);
    return 0;
}
