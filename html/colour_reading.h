#pragma once

#include "colour/rgb.h"
#include "colour/hex_code.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell {

// What a text was read as; the first kind that fits wins.
enum class ReadKind : std::uint8_t {
    Nothing,    // no colour in it: nothing changes
    Page,       // a BODY tag or <style> elements: an HTML page or a piece of one
    CssRules,   // rules for body, a, a:link, a:visited, a:active
    OneColour,  // a single colour, for the colour being edited
};

// Where a colour was read from.
enum class ReadFrom : std::uint8_t {
    TagAttribute,   // bgcolor, text, link, vlink or alink, by HTML's legacy colour rules
    StyleRule,      // a CSS rule in a style sheet
    StyleAttribute, // the BODY tag's style attribute
    ColourValue,    // a CSS colour value on its own
    HexCode,        // a bare hex code, as design tools copy it
    XColor,         // application/x-color
};

// Why a colour named in the text leaves the colour as it is.
enum class LeftBecause : std::uint8_t {
    Nothing,      // not left: read
    EmptyValue,   // an empty attribute value
    Transparent,  // transparent, or a background shorthand that names no colour
    NotOpaque,    // a colour with alpha below 1
    CurrentColor, // currentcolor
    Unresolved,   // var(), calc(), inherit and the like, system colours, other colour spaces
};

struct ReadNote {
    std::optional<std::size_t> slot; // in page colour order; nothing for the colour being edited
    std::optional<Rgb> colour;       // the colour read; nothing when left as it is
    ReadFrom from = ReadFrom::TagAttribute;
    LeftBecause left = LeftBecause::Nothing;
    std::string source; // the text it was read from, printable and at most about 60 characters
};

struct ColourReading {
    ReadKind kind = ReadKind::Nothing;
    std::array<std::optional<Rgb>, 5> page{}; // in page colour order
    std::optional<Rgb> edited;                // for the colour being edited
    std::vector<ReadNote> notes;              // one for each colour the text names

    bool changesAnything() const;
    // The page colours after this reading, over `now`; the edited colour goes to slot `edited`.
    PageColours appliedTo(const PageColours& now, std::size_t editedSlot) const;
};

// Clipboard text, a dropped text or a file's bytes (as UTF-8): a BODY tag or a
// page with style sheets, CSS rules, or one colour, in that order.
ColourReading readColourText(std::string_view text);

// application/x-color: four native-endian 16-bit values, red, green, blue,
// alpha, as Qt and GTK send a colour. Any other length is no colour.
ColourReading readXColor(std::string_view bytes);

// English for the user and for logs: "background #0F0F0F, read from `fff`
// as a browser reads it", "visited link left as it is: `color: #ff000080`
// is not opaque".
std::string describe(const ReadNote& note);
std::string describe(const ColourReading& reading); // one line a note, or why nothing changes

} // namespace tintwell
