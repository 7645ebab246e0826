#pragma once

// Where the layout puts things, in device-independent pixels (its twips / 15)
// relative to the client area below the menu bar, and where the window and the
// About window are on a 1024x768 screen. Every desktop test reads it from here.

#include "geometry.h"

namespace tintwell::testsupport::layout {

constexpr int px(int twips) { return twips / 15; }

inline constexpr int clientWidth = 417;
inline constexpr int clientHeight = 449;
inline constexpr int menuBarHeight = 19;
inline constexpr int clientLeft = 57; // 855 twips from the screen's corner
inline constexpr int clientTop = 70;  // 1050 twips

// The frames' corners, in twips.
inline constexpr Point basicColoursFrame{120, 120};
inline constexpr Point chooseColourFrame{120, 2280};
inline constexpr Point htmlCodeFrame{120, 3960};
inline constexpr Point typeFrame{3720, 120};
inline constexpr Point sampleFrame{120, 5040};

// The middle of a control given in twips inside its frame.
constexpr Point centreOf(Point frame, int left, int top, int width, int height)
{
    return {px(frame.x + left) + px(width) / 2, px(frame.y + top) + px(height) / 2};
}

// PictureN, N = 1..16, seven to a row, 25 pixels square.
constexpr Rect swatchRect(int n)
{
    return {px(basicColoursFrame.x + 120 + 480 * ((n - 1) % 7)), px(basicColoursFrame.y + 240 + 480 * ((n - 1) / 7)),
            px(375), px(375)};
}
constexpr Point swatch(int n)
{
    return centreOf(basicColoursFrame, 120 + 480 * ((n - 1) % 7), 240 + 480 * ((n - 1) / 7), 375, 375);
}
inline constexpr Rect lightRedSwatch = swatchRect(13);
// Picture17.
inline constexpr Point preview = centreOf(chooseColourFrame, 240, 360, 1095, 975);
// Picture17's colour, inside its 2-pixel sunken border.
inline constexpr Rect previewColour{px(chooseColourFrame.x + 240) + 2, px(chooseColourFrame.y + 360) + 2,
                                    px(1095) - 4, px(975) - 4};
// txt0, left of every line of sample text, so it shows the page background.
inline constexpr Point sampleBackground{px(sampleFrame.x + 120) + 8, px(sampleFrame.y + 240) + 14};
// txtHTMLCode.
inline constexpr Point htmlCode{px(htmlCodeFrame.x + 120) + 84, centreOf(htmlCodeFrame, 120, 600, 5775, 285).y};
// The middle of the five option buttons' indicators, background first.
constexpr Point option(int slot)
{
    return {px(typeFrame.x + 240) + 6, centreOf(typeFrame, 240, 240 + 360 * slot, 1935, 255).y};
}
// Inside the boxes of "HTML Code in Uppercase" and "HEX Numbers in Uppercase".
inline constexpr Rect checkBoxInside[2] = {{26, 283, 10, 10}, {218, 283, 10, 10}};

// What a click can land on, for random use: the red, green and blue bars
// (k = 0..2), the option buttons, the two case boxes, the tag's field, the
// preview and the sample window.
constexpr Rect barRect(int k) { return {152, 176 + 24 * k, 209, 17}; }
constexpr Rect optionRect(int slot) { return {258, 24 + 24 * slot, 140, 17}; }
inline constexpr Rect caseBoxRect[2] = {{24, 280, 177, 17}, {216, 280, 185, 17}};
inline constexpr Rect htmlCodeRect{16, 304, 385, 19};
inline constexpr Rect previewRect{px(chooseColourFrame.x + 240), px(chooseColourFrame.y + 360), px(1095), px(975)};
inline constexpr Rect sampleRect{16, 352, 385, 81};

// The green bar (HScroll2): its middle, inside the thumb while the value is 0
// (past the arrow button, within the thumb's width in any style we build
// with), on its right arrow, and on its track right of the thumb.
inline constexpr Point greenScrollCentre = centreOf(chooseColourFrame, 2160, 720, 3135, 255);
inline constexpr int greenScrollLeft = px(chooseColourFrame.x + 2160);
inline constexpr int greenScrollWidth = px(3135);
inline constexpr Point greenThumbAtZero{greenScrollLeft + 27, greenScrollCentre.y};
inline constexpr Point greenRightArrow{greenScrollLeft + greenScrollWidth - 6, greenScrollCentre.y};
inline constexpr Point greenTrackRightOfThumb{greenScrollLeft + 141, greenScrollCentre.y};

// The About window: its size, and its place on a 1024x768 screen, centred.
inline constexpr int aboutWidth = 269;
inline constexpr int aboutHeight = 275;
inline constexpr Point aboutOnSmallScreen{377, 246};
// Inside it, from its corner: a 2-pixel border, the frame at (8, 0), "Got It!"
// at (88, 232, 81, 25) in the frame, and the 200x100 logo in its picture box
// at (24, 16) with a 2-pixel line.
inline constexpr Point gotIt{2 + 8 + 88 + 40, 2 + 232 + 12};
inline constexpr Rect aboutLogo{2 + 8 + 24 + 2, 2 + 0 + 16 + 2, 200, 100};

} // namespace tintwell::testsupport::layout
