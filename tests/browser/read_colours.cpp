// Test-only: reads each file named as Tintwell opens a page and prints one line
// for it: the file, then the five page colours as #rrggbb, or "-" where the
// reading leaves that colour as it is.
#include "core/page_file.h"

#include <cstdio>

int main(int argc, char** argv)
{
    for (int n = 1; n < argc; ++n) {
        const tintwell::PageFile file = tintwell::readPageFile(argv[n]);
        const tintwell::ColourReading& reading = file.reading;
        if (!file.problem.empty()) {
            std::fprintf(stderr, "%s: not read: %s\n", argv[n], file.problem.c_str());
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
