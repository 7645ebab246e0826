/*
 * Builds the sample page as one HTML string, each colour a custom property with the given colour
 * as fallback, so it shows its colours without a script and can be recoloured in place.
 */
#include "live/sample_page.h"

#include "live/live_state.h"

namespace tintwell {

std::string samplePage(const PageColours& colours)
{
    auto value = [&](std::size_t slot) { return liveValue(slot, colours[slot]); };
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Tintwell sample page</title>\n<style>\n";
    page += "body { background-color: " + value(0) + "; color: " + value(1) +
            "; font: 1.25rem/1.6 sans-serif; margin: 2rem; }\n";
    // Link, visited, active: the order in which a later state wins.
    page += "a:link { color: " + value(2) + "; }\n";
    // The link selectors weigh the same, so the last match wins: a visited link held down also
    // matches a:active and takes slot 4.
    page += "a:visited { color: " + value(3) + "; }\n";
    page += "a:active { color: " + value(4) + "; }\n";
    // The middle link has to use the name this page is served under, or it would not lead back
    // here.
    page += "</style>\n</head>\n<body>\n"
            "<p>Normal Text</p>\n"
            "<p><a href=\"never-visited.html\">Links to other pages</a></p>\n"
            "<p><a href=\"" + std::string(samplePageName) + "\">Links that you already have visited</a></p>\n"
            "<p><a href=\"never-visited-either.html\">Link color when you hold the mouse button down</a></p>\n"
            "<p><small>Hold the mouse button down on a link to see its active color.</small></p>\n"
            "</body>\n</html>\n";
    return page;
}

} // namespace tintwell
