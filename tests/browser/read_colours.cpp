// Test-only: reads each file named as Paste reads text and prints one line
// for it: the file, then the five page colours as #rrggbb, or "-" where the
// reading leaves that colour as it is.
#include "html/colour_reading.h"

#include <cstdio>

int main(int argc, char** argv)
{
    for (int n = 1; n < argc; ++n) {
        const tintwell::ColourReading reading = tintwell::readColourFile(argv[n]);
        if (reading.kind == tintwell::ReadKind::Unreadable || reading.kind == tintwell::ReadKind::TooLarge) {
            std::fprintf(stderr, "%s: not read\n", argv[n]);
            return 2;
        }
        std::printf("%s", argv[n]);
        for (const auto& colour : reading.page) {
            if (colour)
                std::printf(" #%02x%02x%02x", colour->red, colour->green, colour->blue);
            else
                std::printf(" -");
        }
        std::printf("\n");
    }
    return 0;
}
