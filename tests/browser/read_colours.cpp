// Test-only: reads each file named as Tintwell opens a page and prints one line
// for it: the file, then the five page colours as #rrggbb, or "-" where the
// reading leaves that colour as it is.
#include "core/offer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    for (int n = 1; n < argc; ++n) {
        tintwell::Offer offer;
        offer.kind = tintwell::Offer::Kind::Open;
        offer.files = {argv[n]};
        const tintwell::OfferReading file = tintwell::readOffer(offer);
        const tintwell::ColourReading& reading = file.reading;
        if (file.refused()) {
            std::fprintf(stderr, "%s: not read: %s\n", argv[n], file.reason.c_str());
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
