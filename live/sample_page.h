#pragma once

#include "colour/rgb.h"

#include <string>
#include <string_view>

namespace tintwell {

// The name the sample page is served under when no page is opened.
inline constexpr std::string_view samplePageName = "sample.html";

// The sample window's lines as a page in the given colours, served live:
// a link to a page never visited, one to itself, which the browser counts
// as visited, and a line that says how to see the active colour.
std::string samplePage(const PageColours& colours);

} // namespace tintwell
