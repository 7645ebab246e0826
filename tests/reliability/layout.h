#pragma once

// Where the layout puts things, in pixels of the client area below the menu bar.

#include "support/geometry.h"

namespace tintwell::reliability::layout {

using testsupport::Point;
using testsupport::Rect;

constexpr int clientWidth = 417;
constexpr int clientHeight = 449;
constexpr Point preview{60, 208};           // Picture17's middle
constexpr Point sampleBackground{24, 366};  // txt0, left of every sample line
constexpr Point htmlCode{100, 313};         // txtHTMLCode
// PictureN, N = 1..16, seven to a row.
constexpr Point swatch(int n) { return {8 + 8 + 32 * ((n - 1) % 7) + 12, 8 + 16 + 32 * ((n - 1) / 7) + 12}; }
// The middle of the five option buttons' indicators, background first.
constexpr Point option(int slot) { return {270, 32 + 24 * slot}; }
// Inside the boxes of "HTML Code in Uppercase" and "HEX Numbers in Uppercase".
constexpr Rect checkBoxInside[2] = {{26, 283, 10, 10}, {218, 283, 10, 10}};
// "Got It!" relative to the About window's corner: a 2 px border, a frame at
// (8, 0), the button at (88, 232, 81, 25) in the frame.
constexpr Point gotIt{2 + 8 + 88 + 40, 2 + 232 + 12};
constexpr int aboutWidth = 269;
constexpr int aboutHeight = 275;

} // namespace tintwell::reliability::layout
