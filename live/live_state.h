#pragma once

// What every tab showing the page is told on each change: the five colours,
// as the custom properties that the served page's places read, and as the
// BODY tag attributes that no custom property can reach.

#include "colour/rgb.h"

#include <array>
#include <string>
#include <string_view>

namespace tintwell {

// The custom property each page colour is served through, in page colour order.
inline constexpr std::array<std::string_view, 5> liveVariables{
    "--tintwell-bg", "--tintwell-text", "--tintwell-link", "--tintwell-vlink", "--tintwell-alink"};

// The BODY tag attribute of each page colour, in page colour order.
inline constexpr std::array<std::string_view, 5> bodyAttributes{"bgcolor", "text", "link", "vlink", "alink"};

// A CSS value that the live script can change and that shows `colour` until it does.
std::string liveValue(std::size_t slot, Rgb colour);

// The state as the live script reads it: {"vars":{...},"attrs":{...}}. The
// attributes named in `attributeSlots` (true for a slot that a BODY tag
// attribute decides) are set too.
std::string liveState(const PageColours& colours, const std::array<bool, 5>& attributeSlots);

} // namespace tintwell
